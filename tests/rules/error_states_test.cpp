/*
 * Checks how the validation mark of a row follows the review of its errors: it drops to 0 when the
 * last open error is accepted or resolved, and goes back to 1 when one is reopened. The fixture
 * builds one parcel and the error tables, a test plants error rows for it, calls the update
 * function with the new value, and reads the mark back by SQL. The update functions for the mark
 * leave the error row alone, so a test that goes on with the same errors writes the new value
 * itself. The last test covers the function that fills the review fields of the error row.
 */
#include "morvath/rules/error_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/rules/validation_error_tables.h"
#include "morvath/rules/validation_status.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath::AttributeRuleUtil {
namespace {

/// Parcel 1, with the status field, and the error tables, in which each test plants the errors
/// that the validation of parcel 1 found.
class ErrorStates : public testing::Test {
 protected:
  // The parcel is inserted before the status field exists, so its mark is set explicitly at the
  // end: 1, as after a validation that found errors. Each test then watches whether it falls to 0.
  void SetUp() override {
    InsertRow(parcels_, {{u"Height", Variant(1.0)}});
    ASSERT_OK(AddValidationStatusDomain(workspace_.As<IWorkspaceDomains>()));
    ASSERT_OK(AddValidationStatusField(IClassPtr(parcels_), qeltARTValidation));
    ASSERT_OK(CreateValidationErrorTables(workspace_.Features(), false));
    ASSERT_OK(workspace_.Features()->OpenTable(u"KIV_ValidationObjectErrors", &objectErrors_));
    ASSERT_OK(workspace_.Features()->OpenTable(u"KIV_ValidationPointErrors", &pointErrors_));
    SetStatus(1);
  }

  /// An error of parcel 1 in `errors`, open unless the values say otherwise. It names the parcel's
  /// global id when one is given, and else the null GUID, as an error of a class without them.
  IRowPtr PlantError(ITable* errors, TextView rule, Variant status = Variant(6),
                     Variant exception = Variant(int16_t{0}), Variant globalId = Variant()) {
    // Object id 1 is the parcel that SetUp inserted. The errors refer to it by class id and object
    // id, and status 6 with phase 2 is the state of an error that nobody has reviewed.
    const int64_t id = InsertRow(
        errors, {{u"FeatureClassID", Variant(ValueOf(IObjectClassPtr(parcels_),
                                                     &IObjectClass::get_ObjectClassID, -1))},
                 {u"FeatureObjectID", Variant(int32_t{1})},
                 {u"RuleName", Variant(rule)},
                 {u"IsException", exception},
                 {u"ErrorStatus", status},
                 {u"ErrorPhase", Variant(2)}});
    // The global id is written by SQL after the insert, and the row is fetched after that, so the
    // row handed back already carries it.
    if (!globalId.IsNullOrEmpty()) {
      workspace_.PlainSql("UPDATE " + ToUtf8(NameOf(IDatasetPtr(errors))) +
                          " SET FeatureGlobalID = '" + ToUtf8(globalId.AsString()) +
                          "' WHERE ObjectID = " + std::to_string(id));
    }
    IRowPtr row;
    EXPECT_OK(errors->GetRow(id, &row));
    return row;
  }

  /// What a review does after asking: it writes the new value on the error row.
  static void Write(IRow* error, TextView field, const Variant& value) {
    ASSERT_OK(PutValueNamed(error, field, value));
    ASSERT_OK(error->Store());
  }

  // Read by SQL from the table itself, so a test sees what was stored and not a value kept in some
  // row object.
  std::string Status() const {
    return workspace_.PlainSql("SELECT VALIDATIONSTATUS FROM Parcels WHERE OBJECTID = 1");
  }
  // No WHERE clause is needed while the table holds a single parcel; with a second one this would
  // mark both.
  void SetStatus(int32_t code) const {
    workspace_.PlainSql("UPDATE Parcels SET VALIDATIONSTATUS = " + std::to_string(code));
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  // Built from the workspace above it, so it must stay declared after it.
  ITablePtr parcels_ = workspace_.CreateTable(
      u"Parcels",
      {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
       MakeField(u"Height", qeltFieldTypeDouble)},
      kObjectClass);
  ITablePtr objectErrors_, pointErrors_;
};

TEST_F(ErrorStates, AnExceptionClearsTheMarkOnlyWhenNoOtherErrorIsOpen) {
  const IRowPtr first = PlantError(objectErrors_, u"High");
  const IRowPtr second = PlantError(objectErrors_, u"Wide");

  EXPECT_OK(UpdateValidationStatusIsException(workspace_, first, 1, false));
  EXPECT_EQ(Status(), "1");  // the second error is still open
  // The next calls read this row to see what is still open, so the accepted value has to be stored
  // before they run.
  Write(first, u"IsException", Variant(int16_t{1}));
  // Accepted already: any value but 0 is an exception.
  EXPECT_EQ(UpdateValidationStatusIsException(workspace_, first, -1, false), S_FALSE);

  // The first error is an exception by now, which makes the second the last open one, and the mark
  // falls.
  EXPECT_OK(UpdateValidationStatusIsException(workspace_, second, 1, false));
  EXPECT_EQ(Status(), "0");
  Write(second, u"IsException", Variant(int16_t{1}));

  // Taking either back raises the mark again, whatever the other says.
  EXPECT_OK(UpdateValidationStatusIsException(workspace_, first, 0, false));
  EXPECT_EQ(Status(), "1");
  Write(first, u"IsException", Variant(int16_t{0}));
  // The second error is still an exception, so accepting the first again leaves nothing open and
  // the mark falls once more.
  EXPECT_OK(UpdateValidationStatusIsException(workspace_, first, 1, false));
  EXPECT_EQ(Status(), "0");
}

TEST_F(ErrorStates, OpenErrorsAreThoseNeitherAcceptedNorAcceptable) {
  // Each case resolves a first error and looks at what a second one does to the mark. A second
  // error counts as open with status 6 or with none, and stops counting with status 4 or as an
  // exception. One in the point table keeps the mark at 1 just when the call asks for all tables.
  const struct {
    const char* other;  // what the second error of the row is
    Variant status, exception;
    bool allTables;
    const char* after;  // the row's status once the first error is resolved
  } cases[] = {
      {"open", Variant(6), Variant(int16_t{0}), false, "1"},
      {"open without status", Variant(), Variant(int16_t{0}), false, "1"},
      {"acceptable", Variant(4), Variant(int16_t{0}), false, "0"},
      {"an exception", Variant(6), Variant(int16_t{1}), false, "0"},
      {"open in the point table, not asked", Variant(6), Variant(int16_t{0}), false, "0"},
      {"open in the point table, asked", Variant(6), Variant(int16_t{0}), true, "1"},
  };
  for (const auto& [other, status, exception, allTables, after] : cases) {
    // Errors and mark are reset for each case, since a leftover open error would hold the mark at
    // 1 in the cases that expect 0.
    ASSERT_OK(objectErrors_->DeleteSearchedRows(nullptr));
    ASSERT_OK(pointErrors_->DeleteSearchedRows(nullptr));
    SetStatus(1);
    const IRowPtr first = PlantError(objectErrors_, u"High");
    // The word "point" in the case's label decides which table gets the second error, so rewording
    // a label can move the error.
    const bool inPointTable = std::string(other).find("point") != std::string::npos;
    PlantError(inPointTable ? pointErrors_ : objectErrors_, u"Wide", status, exception);
    EXPECT_OK(UpdateValidationStatusIsResolved(workspace_, first, 1, allTables)) << other;
    EXPECT_EQ(Status(), after) << other;
  }
}

// Errors that name the parcel's global id are found through the index on it; one written before
// the class had global ids names none, and still counts.
TEST_F(ErrorStates, FindsTheOtherErrorsOfARowByItsGlobalId) {
  // Taken as the database writes it, because PlantError puts the same text back into an UPDATE
  // statement.
  const Variant parcel(FromUtf8(workspace_.PlainSql("SELECT GlobalID FROM Parcels")));
  const struct {
    const char* other;
    Variant status, exception, globalId;
    bool inPointTable;
    const char* after;
  } cases[] = {
      {"open", Variant(6), Variant(int16_t{0}), parcel, false, "1"},
      {"open, from before the global ids", Variant(6), Variant(int16_t{0}), Variant(), false, "1"},
      {"an exception", Variant(6), Variant(int16_t{1}), parcel, false, "0"},
      {"acceptable", Variant(4), Variant(int16_t{0}), parcel, false, "0"},
      {"open in the point table", Variant(), Variant(int16_t{0}), parcel, true, "1"},
  };
  for (const auto& [other, status, exception, globalId, inPointTable, after] : cases) {
    ASSERT_OK(objectErrors_->DeleteSearchedRows(nullptr));
    ASSERT_OK(pointErrors_->DeleteSearchedRows(nullptr));
    SetStatus(1);
    // The error under review names the global id in each case; what varies is whether the other
    // one does, and in which table it lies.
    const IRowPtr first =
        PlantError(objectErrors_, u"High", Variant(6), Variant(int16_t{0}), parcel);
    PlantError(inPointTable ? pointErrors_ : objectErrors_, u"Wide", status, exception, globalId);
    // All tables are asked here, so the open error in the point table keeps the mark at 1.
    EXPECT_OK(UpdateValidationStatusIsException(workspace_, first, 1, true)) << other;
    EXPECT_EQ(Status(), after) << other;
  }
}

TEST_F(ErrorStates, AResolutionThatChangesNothingOrARowThatIsGoneIsNoChange) {
  const IRowPtr error = PlantError(objectErrors_, u"High");
  EXPECT_EQ(UpdateValidationStatusIsResolved(workspace_, error, 0, false), S_FALSE);  // 6 and 2
  // Status 4 with phase 6 is the resolved state, so resolving the error again changes nothing and
  // gives S_FALSE.
  Write(error, u"ErrorStatus", Variant(4));
  Write(error, u"ErrorPhase", Variant(6));
  EXPECT_EQ(UpdateValidationStatusIsResolved(workspace_, error, 1, false), S_FALSE);

  // The error is resolved at this point, so reopening it would be a change; S_FALSE now comes from
  // the missing parcel alone.
  ASSERT_OK(parcels_->DeleteSearchedRows(nullptr));
  EXPECT_EQ(UpdateValidationStatusIsResolved(workspace_, error, 0, false), S_FALSE);
  EXPECT_EQ(UpdateValidationStatusIsException(nullptr, error, 1, false), E_INVALIDARG);
  EXPECT_EQ(UpdateValidationStatusIsException(workspace_, nullptr, 1, false), E_INVALIDARG);
}

TEST_F(ErrorStates, AReviewOfADataQualityErrorFillsWhatTheCallerLeft) {
  ASSERT_OK(CreateValidationErrorTables(workspace_.Features(), true));  // with the review dates
  const IRowPtr error = PlantError(objectErrors_, u"High");
  const IFieldsPtr fields = ObjectOf(error, &IRow::get_Fields);
  // Maps each field's name to its position, which is how the update function finds the fields it
  // is to fill.
  ErrorFieldIndexes indexes;
  for (int32_t i = 0; i < ValueOf(fields, &IFields::get_FieldCount, 0); ++i) {
    IFieldPtr field;
    ASSERT_OK(fields->get_Field(i, &field));
    indexes.emplace(NameOf(field), i);
  }
  // The key is in lower case while the field is CorrectionNotes. The function still takes the note
  // as given and leaves the field empty, so the names match without regard to case.
  const ErrorFieldValues given = {{String(u"correctionnotes"), Variant(u"Moved the pipe")}};
  ASSERT_OK(UpdateDataVettorErrorIsResolved(error, given, indexes, true));
  const auto read = [&](TextView name) { return ValueNamed(error, name); };
  EXPECT_EQ(read(u"ErrorStatus").AsInt32(), 4);
  EXPECT_EQ(read(u"ErrorPhase").AsInt32(), 6);
  EXPECT_TRUE(IsNullOrEmpty(read(u"CorrectionNotes")));  // the caller writes its own
  EXPECT_EQ(read(u"VerificationNotes").AsString(), u"Verified");
  EXPECT_FALSE(read(u"CorrectionTechnician").AsString().empty());
  // One review fills both roles, so the two technicians are the same name; its text depends on the
  // machine and is just required not to be empty.
  EXPECT_EQ(read(u"VerificationTechnician").AsString(), read(u"CorrectionTechnician").AsString());
  EXPECT_FALSE(IsNullOrEmpty(read(u"CorrectionDate")));
  EXPECT_FALSE(IsNullOrEmpty(read(u"VerificationDate")));

  // Nothing is given this time, so the correction note gets its default text, and the verification
  // note replaces the "Verified" of the step before.
  ASSERT_OK(UpdateDataVettorErrorIsException(error, {}, indexes, true));
  EXPECT_EQ(read(u"ErrorStatus").AsInt32(), 9);
  EXPECT_EQ(read(u"CorrectionNotes").AsString(), u"This is an exception");
  EXPECT_EQ(read(u"VerificationNotes").AsString(), u"Exception is verified");

  ASSERT_OK(PutValueNamed(error, u"CorrectionNotes", Variant(u"kept")));
  // Taking the exception back restores status 6 and phase 2 but leaves the notes as they are,
  // which the changed text "kept" makes visible.
  ASSERT_OK(UpdateDataVettorErrorIsException(error, {}, indexes, false));  // taken back
  EXPECT_EQ(read(u"ErrorStatus").AsInt32(), 6);
  EXPECT_EQ(read(u"ErrorPhase").AsInt32(), 2);
  EXPECT_EQ(read(u"CorrectionNotes").AsString(), u"kept");
}

}  // namespace
}  // namespace morvath::AttributeRuleUtil
