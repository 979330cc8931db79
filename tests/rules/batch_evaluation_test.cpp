#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/batch_rule_evaluation.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/editing/class_events.h"
#include "morvath/model/editing/table_write.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/connections.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/format.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/object_listener.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

struct RuleSpec {
  TextView name;
  qeltAttributeRuleType type = qeltARTValidation;
  TextView script;
  TextView field;
};

IGPAttributeRulePtr MakeBatchRule(const RuleSpec& spec) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(spec.name);
  rule->put_Type(spec.type);
  rule->put_Batch(VARIANT_TRUE);
  rule->put_ScriptExpression(spec.script);
  rule->put_FieldName(spec.field);
  if (spec.type != qeltARTValidation) return rule;
  rule->put_Severity(3);
  rule->put_ErrorNumber(5);
  rule->put_ErrorMessage(u"Too high");
  return rule;
}

/// A polygon class with 64-bit ids whose shape field is not called "Shape", with editor tracking,
/// and one square parcel a unit wide at x = 0, 10, 20, ... for each height.
class BatchEvaluation : public testing::Test {
 protected:
  void SetUp() override {
    IFeatureClassPtr parcels;
    ASSERT_OK(workspace_.Features()->CreateFeatureClass(
        u"Parcels",
        MakeFields({MakeOIDField(u"OBJECTID", 8), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Height", qeltFieldTypeDouble),
                    MakeField(u"Label", qeltFieldTypeString, {.length = 4}),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeField(u"Kind", qeltFieldTypeSmallInteger),
                    MakeGeometryField(u"Outline", qeltGeometryPolygon, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Outline", {}, &parcels));
    parcels_ = ITablePtr(parcels);
    ASSERT_OK(IClassSchemaEdit4Ptr(parcels_)->put_EditorFieldName(u"Editor"));
    for (size_t i = 0; i < heights_.size(); ++i) {
      IFeaturePtr feature;
      ASSERT_OK(parcels->CreateFeature(&feature));
      ASSERT_OK(PutValueNamed(feature, u"Height", Variant(heights_[i])));
      const double x = 10.0 * static_cast<double>(i);
      ASSERT_OK(feature->putref_Shape(MakeBox({x, 0, x + 1, 1}, reference_)));
      ASSERT_OK(feature->Store());
    }
  }

  int32_t Add(const RuleSpec& spec, int32_t subtype = -1) {
    const IGPAttributeRulePtr rule = MakeBatchRule(spec);
    rule->put_SubtypeCode(subtype);
    int32_t id = -1;
    EXPECT_EQ(IAttributeRulesPtr(parcels_)->AddAttributeRule(rule, &id), S_OK) << ToUtf8(spec.name);
    return id;
  }

  struct Run {
    HRESULT result = E_FAIL;
    int32_t errors = -1;
    ResolvedErrors resolved;
    std::set<GUID> visited;
  };
  Run Evaluate(qeltAttributeRuleType type, IEnvelope* extent = nullptr,
               const KnownErrorCounts& known = {}) {
    Run run;
    StatusUpdates updates;
    run.result = IAttributeRulesCppPtr(parcels_)->EvaluateBatchAttributeRulesInClass(
        type, extent, nullptr, VARIANT_FALSE, known, run.resolved, updates, run.visited,
        &run.errors);
    return run;
  }

  std::string Sql(const std::string& sql) const { return workspace_.PlainSql(sql); }
  std::string Statuses() const {
    return Sql("SELECT VALIDATIONSTATUS FROM Parcels ORDER BY OBJECTID");
  }
  std::string Errors() const {
    return Sql(
        "SELECT FeatureObjectID, RuleName, ErrorNumber, ErrorMessage, IsException FROM "
        "KIV_ValidationPolygonErrors ORDER BY FeatureObjectID, RuleName");
  }
  void MarkAllForValidation() const {
    Sql("UPDATE Parcels SET VALIDATIONSTATUS = 2 + (VALIDATIONSTATUS & 5)");
  }
  std::string ClassId() const {
    return std::to_string(ValueOf(IObjectClassPtr(parcels_), &IObjectClass::get_ObjectClassID, -1));
  }
  /// An error row for each row of `sources`, a query of (FeatureClassID, FeatureObjectID,
  /// FeatureGlobalID, RuleName), copied from the first stored error.
  void PlantErrors(const std::string& sources) const {
    Sql("INSERT INTO KIV_ValidationPolygonErrors (FeatureClassID, FeatureObjectID, "
        "FeatureGlobalID, ErrorNumber, ErrorMessage, RuleType, RuleName, RuleID, IsException, "
        "CREATIONDATE, CREATOR, LASTUPDATE, UPDATEDBY, GlobalID) SELECT s.c, s.o, s.g, 5, "
        "'Planted', 2, s.r, 0, 0, e.CREATIONDATE, e.CREATOR, e.LASTUPDATE, e.UPDATEDBY, "
        "printf('{%08X-%04X-4000-8000-%012X}', s.o, s.c, random() & 0xFFFFFFFFFFFF) FROM (" +
        sources + ") s, (SELECT * FROM KIV_ValidationPolygonErrors LIMIT 1) e");
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  std::vector<double> heights_ = {1, 20, 3, 40, 5};
  ITablePtr parcels_;
};

TEST_F(BatchEvaluation, RecordsEachErrorOnceAndTellsWhichNoLongerHold) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  EXPECT_EQ(Statuses(), "2\n2\n2\n2\n2");

  Run first = Evaluate(qeltARTValidation);
  ASSERT_OK(first.result);
  EXPECT_EQ(first.errors, 2);
  EXPECT_EQ(first.visited.size(), 5u);
  EXPECT_EQ(Errors(), "2|Low|5|Too high|0\n4|Low|5|Too high|0");
  EXPECT_EQ(Statuses(), "0\n1\n0\n1\n0");
  // The error's shape is the feature's, in the error table's reference, with Z and M.
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM KIV_ValidationPolygonErrors WHERE Shape IS NOT NULL"), "2");
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM KIV_ValidationPolygonErrors e JOIN Parcels p ON "
                "e.FeatureGlobalID = p.GlobalID"),
            "2");

  // Nothing is required any more, so nothing is visited.
  Run idle = Evaluate(qeltARTValidation, nullptr, {{GUID{}, 7}});
  EXPECT_EQ(idle.visited.size(), 0u);
  EXPECT_EQ(idle.errors, 7);  // the caller's known errors count

  // Again over every row: the stored errors are found, not written twice.
  MarkAllForValidation();
  Sql("UPDATE Parcels SET Height = 2 WHERE OBJECTID = 2");
  Run second = Evaluate(qeltARTValidation);
  ASSERT_OK(second.result);
  EXPECT_EQ(second.errors, 1);
  EXPECT_EQ(Errors(), "2|Low|5|Too high|0\n4|Low|5|Too high|0");
  EXPECT_EQ(Statuses(), "0\n0\n0\n1\n0");
  const std::string fixed = Sql("SELECT GlobalID FROM Parcels WHERE OBJECTID = 2");
  ASSERT_EQ(second.resolved.size(), 1u);
  EXPECT_EQ(ToUtf8(second.resolved[0].second), fixed);

  // A calculation batch without calculation rules still settles the flags of the rows it visits.
  Sql("UPDATE Parcels SET VALIDATIONSTATUS = VALIDATIONSTATUS | 4");
  Run calculation = Evaluate(qeltARTCalculation);
  ASSERT_OK(calculation.result);
  EXPECT_EQ(calculation.visited.size(), 5u);
  EXPECT_EQ(Statuses(), "2\n2\n2\n3\n2");
}

// Each way of writing a row of a class with a validation rule marks the row as needing validation
// again, in a class opened afresh too, whose rules are not read yet; without the rule the rows keep
// the status they are written with. A buffer of the class that another class without rules
// inserts is marked by the rules of the buffer's class.
TEST_F(BatchEvaluation, EachWayOfWritingMarksTheRowForTheRulesOfItsClass) {
  const auto writeEach = [&](ITable* parcels) {
    Sql("UPDATE Parcels SET VALIDATIONSTATUS = 0");
    const auto change = [&](int64_t oid) {
      IRowPtr row;
      Must(parcels->GetRow(oid, &row));
      Must(PutValueNamed(row, u"Height", Variant(9.0)));
      Must(row->Store());
    };
    change(1);
    ICursorPtr cursor;
    Must(parcels->Update(MakeQueryFilter(u"OBJECTID = 2"), VARIANT_FALSE, &cursor));
    IRowPtr row;
    Must(cursor->NextRow(&row));
    Must(PutValueNamed(row, u"Height", Variant(9.0)));
    Must(cursor->UpdateRow(row));
    cursor = nullptr;
    const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
    Must(edit->StartEditing(VARIANT_FALSE));
    change(3);
    Must(edit->StopEditing(VARIANT_TRUE));
    return Statuses();
  };
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  parcels_ = nullptr;
  workspace_.Reopen();
  ITablePtr parcels = workspace_.OpenTable(u"Parcels");
  EXPECT_EQ(writeEach(parcels), "2\n2\n2\n0\n0");

  IFieldsPtr fields;
  ASSERT_OK(CloneObject(ObjectOf(parcels, &ITable::get_Fields), &fields));
  IFeatureClassPtr copies;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(u"Copies", fields, nullptr, nullptr,
                                                      qeltFTSimple, u"Outline", {}, &copies));
  IRowBufferPtr buffer;
  ASSERT_OK(parcels->CreateRowBuffer(&buffer));
  ICursorPtr inserting;
  ASSERT_OK(ITablePtr(copies)->Insert(VARIANT_FALSE, &inserting));
  Variant id;
  ASSERT_OK(inserting->InsertRow(buffer, &id));
  EXPECT_EQ(Sql("SELECT VALIDATIONSTATUS FROM Copies"), "2");

  ASSERT_OK(IAttributeRulesPtr(parcels)->DeleteAttributeRule(u"Low"));
  EXPECT_EQ(writeEach(parcels), "0\n0\n0\n0\n0");
}

// A write of a row that carries only some of its fields marks it all the same: the update cursor
// fetches the status field too, since storage writes only the fields that its rows carry.
TEST_F(BatchEvaluation, AWriteOfSomeFieldsMarksTheRowForTheRulesOfItsClass) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  Sql("UPDATE Parcels SET VALIDATIONSTATUS = 0");
  {
    ICursorPtr cursor;
    ASSERT_OK(
        parcels_->Update(MakeQueryFilter(u"OBJECTID = 2", u"Height"), VARIANT_FALSE, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Height", Variant(9.0)));
    ASSERT_OK(cursor->UpdateRow(row));
  }
  IRowBufferPtr buffer;
  ASSERT_OK(parcels_->CreateRowBuffer(&buffer));
  ASSERT_OK(PutValueNamed(buffer, u"Height", Variant(8.0)));
  ASSERT_OK(parcels_->UpdateSearchedRows(MakeQueryFilter(u"OBJECTID = 3", u"Height"), buffer));
  {
    ICursorPtr cursor;
    ASSERT_OK(parcels_->Search(MakeQueryFilter(u"OBJECTID = 4", u"OBJECTID, Height"), VARIANT_FALSE,
                               &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Height", Variant(7.0)));
    ASSERT_OK(row->Store());
  }
  EXPECT_EQ(Sql("SELECT Height || ':' || VALIDATIONSTATUS FROM Parcels ORDER BY OBJECTID"),
            "1.0:0\n9.0:2\n8.0:2\n7.0:2\n5.0:0");
}

TEST_F(BatchEvaluation, AnExceptionNoLongerCountsAndAChangedErrorIsRewritten) {
  const int32_t id = Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  // The domain of the flag stores true as 1.
  Sql("UPDATE KIV_ValidationPolygonErrors SET IsException = 1 WHERE FeatureObjectID = 4");
  MarkAllForValidation();
  Run run = Evaluate(qeltARTValidation);
  ASSERT_OK(run.result);
  EXPECT_EQ(run.errors, 1);
  EXPECT_EQ(Statuses(), "0\n1\n0\n0\n0");
  // Row 4 had errors, and its rule fails again: the accepted error still holds.
  EXPECT_TRUE(run.resolved.empty());

  IGPAttributeRulePtr changed =
      MakeBatchRule({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  changed->put_ErrorMessage(u"Far too high");
  changed->put_EvaluationOrder(1);
  ASSERT_OK(IAttributeRulesPtr(parcels_)->AlterAttributeRule(changed));
  MarkAllForValidation();
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  EXPECT_EQ(Errors(), "2|Low|5|Far too high|0\n4|Low|5|Far too high|1");

  // Disabling keeps the exception; deleting the rule takes every error of it.
  ASSERT_OK(IAttributeRulesPtr(parcels_)->DisableAttributeRule(u"Low"));
  EXPECT_EQ(Errors(), "4|Low|5|Far too high|1");
  ASSERT_OK(IAttributeRulesPtr(parcels_)->DeleteAttributeRule(u"Low"));
  EXPECT_EQ(
      Sql("SELECT COUNT(*) FROM KIV_ValidationPolygonErrors WHERE RuleID = " + std::to_string(id)),
      "0");
}

TEST_F(BatchEvaluation, SkipsARuleOfAnotherSubtype) {
  const ISubtypesPtr subtypes(parcels_);
  ASSERT_OK(subtypes->put_SubtypeFieldName(u"Kind"));
  ASSERT_OK(subtypes->AddSubtype(1, u"Residential"));
  ASSERT_OK(subtypes->AddSubtype(2, u"Commercial"));
  Sql("UPDATE Parcels SET Kind = CASE OBJECTID WHEN 2 THEN 2 ELSE 1 END");
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  const int32_t mid = Add({u"Mid", qeltARTValidation, u"return $feature.Height < 30"}, 1);

  Run first = Evaluate(qeltARTValidation);
  ASSERT_OK(first.result);
  EXPECT_EQ(first.errors, 3);  // "Mid" passes over parcel 2, which is commercial
  EXPECT_EQ(Errors(), "2|Low|5|Too high|0\n4|Low|5|Too high|0\n4|Mid|5|Too high|0");
  EXPECT_TRUE(first.resolved.empty());

  // Parcel 4 turns commercial: "Mid" no longer applies to it, and its error there is listed as
  // gone, while "Low" still fails.
  Sql("UPDATE Parcels SET Kind = 2 WHERE OBJECTID = 4");
  MarkAllForValidation();
  Run second = Evaluate(qeltARTValidation);
  ASSERT_OK(second.result);
  EXPECT_EQ(second.errors, 2);
  EXPECT_EQ(Statuses(), "0\n1\n0\n1\n0");
  const std::string parcel4 = Sql("SELECT GlobalID FROM Parcels WHERE OBJECTID = 4");
  EXPECT_TRUE(std::ranges::any_of(second.resolved, [&](const auto& pair) {
    return pair.first == mid && ToUtf8(pair.second) == parcel4;
  }));
  for (const auto& [rule, globalId] : second.resolved) EXPECT_EQ(rule, mid);
}

TEST_F(BatchEvaluation, FollowsTheExtentOnTheClassesOwnShapeField) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  IEnvelopePtr extent = CreateObject<IEnvelope>(kEnvelopeClass);
  ASSERT_OK(extent->PutCoords(-1, -1, 15, 2));
  ASSERT_OK(extent->putref_SpatialReference(reference_));
  Run run = Evaluate(qeltARTValidation, extent);
  ASSERT_OK(run.result);
  EXPECT_EQ(run.visited.size(), 2u);
  EXPECT_EQ(run.errors, 1);
  EXPECT_EQ(Statuses(), "0\n1\n2\n2\n2");
}

TEST_F(BatchEvaluation, CalculationWritesAndFailingScriptsBecomeErrors) {
  Add({u"Tag", qeltARTCalculation, u"return 'h' + $feature.Height", u"Label"});
  Add({u"Broken", qeltARTValidation, u"return $feature.NoSuchField.Length > 1"});
  EXPECT_EQ(Statuses(), "6\n6\n6\n6\n6");

  Run calculation = Evaluate(qeltARTCalculation);
  ASSERT_OK(calculation.result);
  EXPECT_EQ(Sql("SELECT Label FROM Parcels ORDER BY OBJECTID"), "h1\nh20\nh3\nh40\nh5");
  EXPECT_EQ(Statuses(), "2\n2\n2\n2\n2");

  Run validation = Evaluate(qeltARTValidation);
  ASSERT_OK(validation.result);
  EXPECT_EQ(validation.errors, 5);
  const std::string message =
      Sql("SELECT ErrorMessage FROM KIV_ValidationPolygonErrors WHERE FeatureObjectID = 1");
  EXPECT_EQ(message.rfind("Too high, Tamzo error: ", 0), 0u) << message;
  EXPECT_NE(message.find(", Script line: "), std::string::npos) << message;

  // A text longer than its field is written, and ends the batch.
  Sql("UPDATE Parcels SET Height = 12345, VALIDATIONSTATUS = 4 WHERE OBJECTID = 1");
  EXPECT_EQ(Evaluate(qeltARTCalculation).result, kErrorFieldValueTooLong);
}

TEST_F(BatchEvaluation, DeletingAFeatureOrTheClassTakesItsErrors) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  IRowPtr row;
  ASSERT_OK(parcels_->GetRow(2, &row));
  ASSERT_OK(row->Delete());
  EXPECT_EQ(Errors(), "4|Low|5|Too high|0");
  ASSERT_OK(IDatasetPtr(parcels_)->Delete());
  EXPECT_EQ(Errors(), "");
}

TEST_F(BatchEvaluation, ASearchedDeleteInAWorkspaceOpenedAgainTakesTheErrors) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  parcels_ = nullptr;
  workspace_.Reopen();
  const ITablePtr parcels = workspace_.OpenTable(u"Parcels");
  ASSERT_OK(parcels->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 2")));
  EXPECT_EQ(Errors(), "4|Low|5|Too high|0");
}

// A searched delete that storage refuses after it took the rows' errors leaves them, and within an
// edit session that can't edit the class, the operations undone for a redo: both went back with it,
// whether the session edits the error table, whose deletes then wait, or can't edit it either. The
// stores that wait in another class are no part of the deletion, and stay to be written. So does a
// truncation whose errors storage refuses to take after it took the rows.
TEST_F(BatchEvaluation, ARefusedSearchedDeleteOrTruncationLeavesTheErrorsAndWhatASessionUndid) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  // A unique index of its own keeps a class out of the session.
  const auto keepOut = [](ITable* table, std::initializer_list<TextView> names) {
    const IFieldsPtr fields = ObjectOf(table, &ITable::get_Fields);
    std::vector<IFieldPtr> indexed;
    for (const TextView name : names) indexed.push_back(FieldNamed(fields, name));
    ASSERT_OK(table->AddIndex(MakeIndex(u"Unique", indexed, true)));
  };
  keepOut(parcels_, {u"Height"});
  const struct {
    const char* write;
    const char* refusal;  // when the trigger that refuses it runs
    std::function<HRESULT()> refused;
  } writes[] = {
      {"searched delete", "BEFORE DELETE ON Parcels WHEN old.OBJECTID = 4",
       [&] { return parcels_->DeleteSearchedRows(MakeQueryFilter(u"Height > 10")); }},
      {"truncation", "BEFORE DELETE ON KIV_ValidationPolygonErrors",
       [&] { return ITableWrite2Ptr(parcels_)->Truncate(); }},
  };
  const ITablePtr notes = workspace_.CreateTable(
      u"Notes", {MakeOIDField(u"OBJECTID"), MakeField(u"Value", qeltFieldTypeInteger)},
      kObjectClass);
  InsertRow(notes, {{u"Value", 10}});
  const auto edit = workspace_.As<IWorkspaceEdit>();
  for (const bool errorsEdited : {true, false}) {
    if (!errorsEdited) {
      keepOut(workspace_.OpenTable(u"KIV_ValidationPolygonErrors"),
              {u"FeatureObjectID", u"RuleName"});
    }
    for (const auto& [write, refusal, refused] : writes) {
      SCOPED_TRACE(std::string(write) + (errorsEdited ? ", errors edited" : ", errors not edited"));
      Sql(std::string("CREATE TRIGGER refuse ") + refusal +
          " BEGIN SELECT RAISE(ABORT, 'no'); END");
      Sql("UPDATE Notes SET Value = 10");
      ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
      ASSERT_OK(edit->StartEditOperation());
      IRowPtr note;
      ASSERT_OK(notes->GetRow(1, &note));
      ASSERT_OK(PutValueNamed(note, u"Value", 11));
      ASSERT_OK(note->Store());
      ASSERT_OK(edit->StopEditOperation());
      ASSERT_OK(edit->UndoEditOperation());

      EXPECT_FALSE(Succeeded(refused()));
      TakeErrorText();
      EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::HasRedos));
      EXPECT_OK(edit->RedoEditOperation());
      // A store that waits in another class when the deletion is refused is still written.
      ASSERT_OK(edit->StartEditOperation());
      ASSERT_OK(PutValueNamed(note, u"Value", 12));
      ASSERT_OK(note->Store());
      EXPECT_FALSE(Succeeded(refused()));
      TakeErrorText();
      ASSERT_OK(edit->StopEditOperation());
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      EXPECT_EQ(Sql("SELECT OBJECTID || ':' || Value FROM Notes"), "1:12");
      EXPECT_EQ(ValueNamed(note, u"Value"), Variant(12));
      EXPECT_EQ(Sql("SELECT group_concat(OBJECTID) FROM (SELECT OBJECTID FROM Parcels ORDER BY 1)"),
                "1,2,3,4,5");
      EXPECT_EQ(Errors(), "2|Low|5|Too high|0\n4|Low|5|Too high|0");
      Sql("DROP TRIGGER refuse");
    }
  }
}

TEST_F(BatchEvaluation, TruncatingTheClassTakesItsErrors) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  ASSERT_OK(ITableWrite2Ptr(parcels_)->Truncate());
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM Parcels"), "0");
  EXPECT_EQ(Errors(), "");
}

TEST_F(BatchEvaluation, RefusesAnIdThatTheErrorTableCanNotHold) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  Sql("INSERT INTO Parcels (OBJECTID, GlobalID, Height, VALIDATIONSTATUS) VALUES (3000000000, "
      "'{6B29FC40-CA47-1067-B31D-00DD010662DA}', 50, 2)");
  Sql("UPDATE Parcels SET VALIDATIONSTATUS = 0 WHERE OBJECTID < 3000000000");
  EXPECT_EQ(Evaluate(qeltARTValidation).result, kErrorObjectIdOverflow);
  EXPECT_EQ(Errors(), "");
}

/// Each way of deleting rows, a rule or the class takes exactly its own errors: those of the
/// deleted rows or rule, exceptions too, and none of another class's rows of the same object id.
struct ErrorDeletion {
  const char* name;
  std::function<void(ITable* parcels)> remove;
  const char* errorsLeft;
};

class DeletingErrors : public BatchEvaluation, public testing::WithParamInterface<ErrorDeletion> {};

TEST_P(DeletingErrors, TakesTheErrorsOfTheDeletedRowsOnly) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  Add({u"Small", qeltARTValidation, u"return $feature.Height < 30"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  Sql("UPDATE KIV_ValidationPolygonErrors SET IsException = 1 WHERE RuleName = 'Small'");
  // Another class's error on a row of the same object id.
  PlantErrors("SELECT " + ClassId() +
              " + 100 c, 4 o, '{6B29FC40-CA47-1067-B31D-00DD010662DA}' g, "
              "'Other' r");
  ASSERT_EQ(Errors(),
            "2|Low|5|Too high|0\n4|Low|5|Too high|0\n4|Other|5|Planted|0\n4|Small|5|Too high|1");
  GetParam().remove(parcels_);
  EXPECT_EQ(Errors(), GetParam().errorsLeft);
}

void DeleteSearched(ITable* parcels, TextView where) {
  ASSERT_OK(parcels->DeleteSearchedRows(MakeQueryFilter(where)));
}

const ErrorDeletion kErrorDeletions[] = {
    {"RowDelete",
     [](ITable* parcels) {
       IRowPtr row;
       ASSERT_OK(parcels->GetRow(4, &row));
       ASSERT_OK(row->Delete());
     },
     "2|Low|5|Too high|0\n4|Other|5|Planted|0"},
    {"CursorDelete",
     [](ITable* parcels) {
       ICursorPtr cursor;
       ASSERT_OK(parcels->Update(MakeQueryFilter(u"OBJECTID >= 3"), VARIANT_FALSE, &cursor));
       IRowPtr row;
       while (cursor->NextRow(&row) == S_OK) ASSERT_OK(cursor->DeleteRow());
     },
     "2|Low|5|Too high|0\n4|Other|5|Planted|0"},
    {"SearchedDeleteOfOne", [](ITable* parcels) { DeleteSearched(parcels, u"OBJECTID = 4"); },
     "2|Low|5|Too high|0\n4|Other|5|Planted|0"},
    {"SearchedDeleteOfSeveral", [](ITable* parcels) { DeleteSearched(parcels, u"Height > 10"); },
     "4|Other|5|Planted|0"},
    {"DeleteRule",
     [](ITable* parcels) { ASSERT_OK(IAttributeRulesPtr(parcels)->DeleteAttributeRule(u"Small")); },
     "2|Low|5|Too high|0\n4|Low|5|Too high|0\n4|Other|5|Planted|0"},
    {"Truncate", [](ITable* parcels) { ASSERT_OK(ITableWrite2Ptr(parcels)->Truncate()); },
     "4|Other|5|Planted|0"},
    {"DeleteClass", [](ITable* parcels) { ASSERT_OK(IDatasetPtr(parcels)->Delete()); },
     "4|Other|5|Planted|0"},
};

INSTANTIATE_TEST_SUITE_P(Ways, DeletingErrors, testing::ValuesIn(kErrorDeletions),
                         [](const auto& info) { return std::string(info.param.name); });

// A deletion that storage refuses leaves the row, and with it its errors, whichever way it is made,
// within the caller's transaction or not: the errors go with the row or not at all.
TEST_F(BatchEvaluation, ARowThatStorageRefusesToDeleteKeepsItsErrors) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  const std::string errors = Errors();
  ASSERT_EQ(errors, "2|Low|5|Too high|0\n4|Low|5|Too high|0");
  Sql("CREATE TRIGGER Kept BEFORE DELETE ON Parcels WHEN OLD.OBJECTID = 4 BEGIN "
      "SELECT RAISE(ABORT, 'kept'); END; "
      "CREATE TABLE ErrorsBefore AS SELECT * FROM KIV_ValidationPolygonErrors");
  const auto fetched = [&](IRowPtr& row) { return parcels_->GetRow(4, &row); };
  const struct {
    const char* name;
    std::function<HRESULT()> remove;
  } ways[] = {
      {"row",
       [&] {
         IRowPtr row;
         RETURN_IF_FAILED(fetched(row));
         return row->Delete();
       }},
      {"class",
       [&] {
         IRowPtr row;
         RETURN_IF_FAILED(fetched(row));
         return ITableWritePtr(parcels_)->RemoveRow(row);
       }},
      {"cursor",
       [&] {
         ICursorPtr cursor;
         RETURN_IF_FAILED(
             parcels_->Update(MakeQueryFilter(u"OBJECTID = 4"), VARIANT_FALSE, &cursor));
         IRowPtr row;
         RETURN_IF_FAILED(cursor->NextRow(&row));
         return cursor->DeleteRow();
       }},
      {"search", [&] { return parcels_->DeleteSearchedRows(MakeQueryFilter(u"OBJECTID = 4")); }},
  };
  const ITransactionsPtr transactions = workspace_.As<ITransactions>();
  for (const bool inTransaction : {false, true}) {
    for (const auto& [name, remove] : ways) {
      SCOPED_TRACE(std::string(name) + (inTransaction ? ", in a transaction" : ""));
      Sql("DELETE FROM KIV_ValidationPolygonErrors; "
          "INSERT INTO KIV_ValidationPolygonErrors SELECT * FROM ErrorsBefore");
      if (inTransaction) {
        ASSERT_OK(transactions->StartTransaction());
      }
      EXPECT_FALSE(Succeeded(remove()));
      if (inTransaction) {
        ASSERT_OK(transactions->CommitTransaction());
      }
      EXPECT_EQ(Sql("SELECT count(*) FROM Parcels WHERE OBJECTID = 4"), "1");
      EXPECT_EQ(Errors(), errors);
    }
  }
}

// An update cursor whose deletions take no errors asks again at the next: a validation rule added
// while the cursor is open, and run, records errors for rows 2 and 4, which the cursor's refused
// deletion of row 4 then leaves.
TEST_F(BatchEvaluation, AnUpdateCursorsDeletionsFollowTheRulesAddedWhileItIsOpen) {
  // A rule on edits, which records no errors.
  const IGPAttributeRulePtr onEdits =
      MakeBatchRule({u"Same", qeltARTCalculation, u"return $feature.Height", u"Height"});
  onEdits->put_Batch(VARIANT_FALSE);
  onEdits->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE);
  int32_t ruleId = -1;
  ASSERT_OK(IAttributeRulesPtr(parcels_)->AddAttributeRule(onEdits, &ruleId));
  Sql("CREATE TRIGGER Kept BEFORE DELETE ON Parcels WHEN OLD.OBJECTID = 4 BEGIN "
      "SELECT RAISE(ABORT, 'kept'); END");
  ICursorPtr cursor;
  ASSERT_OK(parcels_->Update(MakeQueryFilter(u"OBJECTID IN (1, 4)"), VARIANT_FALSE, &cursor));
  IRowPtr row;
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_OK(cursor->DeleteRow());
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  const std::string errors = Errors();
  ASSERT_EQ(errors, "2|Low|5|Too high|0\n4|Low|5|Too high|0");
  ASSERT_OK(cursor->NextRow(&row));
  EXPECT_FALSE(Succeeded(cursor->DeleteRow()));
  TakeErrorText();
  cursor = nullptr;
  EXPECT_EQ(Sql("SELECT group_concat(OBJECTID) FROM Parcels WHERE OBJECTID IN (1, 4)"), "4");
  EXPECT_EQ(Errors(), errors);
}

// An update cursor's deletion of its last row, while writes are deferred, is made at once with
// them, as a step of theirs. A rule on the row's deletion updates a note, of a class in update
// mode, and a listener of the note's change logs it, whose insert begins a step of the workspace
// within the cursor's own. That step goes with the deletion: kept, it commits nothing before the
// deletion has been made, which stands with its errors gone, and the call says so; refused, as the
// listener refuses the deletion of row 2, it takes back the note, the log and the deletion, which
// keeps its errors. Either way the deferred writes wait for their flush.
TEST_F(BatchEvaluation, AListenersStepWithinAnUpdateCursorsLastDeletionGoesWithTheDeletion) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  ASSERT_EQ(Errors(), "2|Low|5|Too high|0\n4|Low|5|Too high|0");
  const auto noteFields = [] {
    return std::vector<IFieldPtr>{MakeOIDField(u"OBJECTID"),
                                  MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                                  MakeField(u"Note", qeltFieldTypeString)};
  };
  const ITablePtr notes = workspace_.CreateTable(u"Notes", noteFields(), kObjectClass);
  const ITablePtr log = workspace_.CreateTable(u"Log", noteFields(), kObjectClass);
  InsertRow(notes, {{u"Note", Variant(u"none")}});
  // A rule on the parcels' deletions, whose edit reaches another class, only storage evaluates.
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(u"Noting");
  rule->put_Type(qeltARTCalculation);
  rule->put_FieldName(u"Label");
  rule->put_ScriptExpression(
      u"return {'result': $feature.Label, 'edit': [{'className': 'Notes', 'updates': "
      u"[{'objectID': 1, 'attributes': {'Note': 'gone ' + $feature.OBJECTID}}]}]}");
  rule->put_ExcludeFromClientEvaluation(VARIANT_TRUE);
  rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_FALSE);
  rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_FALSE);
  rule->put_TriggeringEvent(qeltARTEDelete, VARIANT_TRUE);
  int32_t ruleId = -1;
  ASSERT_OK(IAttributeRulesPtr(parcels_)->AddAttributeRule(rule, &ruleId));
  const auto listener = MakeObject<ObjectListener>();
  listener->onChange = [&](IObject* note) {
    const String text = ValueNamed(IRowPtr(note), u"Note").AsString();
    IRowPtr logged;
    RETURN_IF_FAILED(log->CreateRow(&logged));
    RETURN_IF_FAILED(PutValueNamed(logged, u"Note", Variant(u"noted " + text)));
    RETURN_IF_FAILED(logged->Store());
    return text == u"gone 2" ? E_ACCESSDENIED : S_OK;
  };
  ASSERT_OK(listener->ListenTo(notes));
  Sql("CREATE TABLE ErrorsBefore AS SELECT * FROM KIV_ValidationPolygonErrors");
  const struct {
    int64_t id;
    bool kept;
  } cases[] = {{2, false}, {4, true}};
  for (const auto& [id, kept] : cases) {
    SCOPED_TRACE(id);
    Sql("DELETE FROM KIV_ValidationPolygonErrors; "
        "INSERT INTO KIV_ValidationPolygonErrors SELECT * FROM ErrorsBefore; "
        "UPDATE Notes SET Note = 'none'; DELETE FROM Log");
    ASSERT_OK(ITableUpdatePtr(notes)->StartUpdating());
    // A row of the log, without a note, waits with the writes that the cursor defers.
    ICursorPtr deferred = InsertBuffered(log);
    ICursorPtr cursor;
    ASSERT_OK(
        parcels_->Update(MakeQueryFilter(Format(u"OBJECTID = %lld", id)), VARIANT_FALSE, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    const HRESULT deleted = cursor->DeleteRow();
    EXPECT_EQ(Succeeded(deleted), kept);
    if (!kept) TakeErrorText();
    cursor = nullptr;
    ASSERT_OK(deferred->Flush());
    deferred = nullptr;
    ASSERT_OK(ITableUpdatePtr(notes)->StopUpdating());
    EXPECT_EQ(Sql("SELECT group_concat(OBJECTID) FROM Parcels WHERE OBJECTID IN (2, 4)"),
              kept ? "2" : "2,4");
    EXPECT_EQ(Sql("SELECT group_concat(FeatureObjectID) FROM KIV_ValidationPolygonErrors"),
              kept ? "2" : "2,4");
    EXPECT_EQ(Sql("SELECT Note FROM Notes"), kept ? "gone 4" : "none");
    EXPECT_EQ(Sql("SELECT group_concat(ifnull(Note, '-'), ', ') FROM "
                  "(SELECT Note FROM Log ORDER BY Note)"),
              kept ? "-, noted gone 4" : "-");
  }
}

// The same deletion with no writes deferred is made whole at once; where readers of another
// connection keep its commit from the file, it fails, and is taken back with the errors: no later
// commit stores it.
TEST_F(BatchEvaluation, AnUpdateCursorsLastDeletionWhoseCommitFailsKeepsTheRowAndItsErrors) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  const std::string errors = Errors();
  ASSERT_EQ(errors, "2|Low|5|Too high|0\n4|Low|5|Too high|0");
  parcels_ = nullptr;
  workspace_.Close();
  const IWorkspacePtr ours = workspace_.OpenAnother(0);
  ASSERT_OK(ours->ExecuteSQL(u"PRAGMA journal_mode = DELETE"));
  ITablePtr parcels;
  ASSERT_OK(IFeatureWorkspacePtr(ours)->OpenTable(u"Parcels", &parcels));
  {
    const std::shared_ptr<void> read = workspace_.HoldPlainRead();
    ICursorPtr cursor;
    ASSERT_OK(parcels->Update(MakeQueryFilter(u"OBJECTID = 4"), VARIANT_FALSE, &cursor));
    IRowPtr row;
    ASSERT_OK(cursor->NextRow(&row));
    EXPECT_FALSE(Succeeded(cursor->DeleteRow()));
  }
  // A write of the same connection, committed at once.
  IRowPtr row;
  ASSERT_OK(parcels->GetRow(1, &row));
  ASSERT_OK(PutValueNamed(row, u"Height", Variant(2.0)));
  ASSERT_OK(row->Store());
  EXPECT_EQ(Sql("SELECT group_concat(OBJECTID) FROM (SELECT OBJECTID FROM Parcels ORDER BY 1)"),
            "1,2,3,4,5");
  EXPECT_EQ(Errors(), errors);
}

// A deletion that waits to be written keeps the row's errors until it is: in update mode the flush
// deletes them with the row, whole or not at all, and a stop whose flush storage refuses drops the
// deletion and leaves the row with its errors; in an edit session the refused deletion waits on,
// and the session's abort leaves both. Row 2, which storage lets go, goes with its errors.
TEST_F(BatchEvaluation, AWaitingDeletionThatStorageRefusesLeavesTheRowItsErrors) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  ASSERT_EQ(Errors(), "2|Low|5|Too high|0\n4|Low|5|Too high|0");
  Sql("CREATE TRIGGER Kept BEFORE DELETE ON Parcels WHEN OLD.OBJECTID = 4 BEGIN "
      "SELECT RAISE(ABORT, 'kept'); END; "
      "CREATE TABLE ParcelsBefore AS SELECT * FROM Parcels; "
      "CREATE TABLE ErrorsBefore AS SELECT * FROM KIV_ValidationPolygonErrors");
  const ITableUpdatePtr update(parcels_);
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  const auto remove = [&](int64_t id) {
    IRowPtr row;
    RETURN_IF_FAILED(parcels_->GetRow(id, &row));
    return row->Delete();
  };
  for (const bool session : {false, true}) {
    for (const int64_t id : {2, 4}) {
      SCOPED_TRACE(std::string(session ? "session, row " : "update mode, row ") +
                   std::to_string(id));
      Sql("INSERT INTO Parcels SELECT * FROM ParcelsBefore WHERE OBJECTID NOT IN "
          "(SELECT OBJECTID FROM Parcels); DELETE FROM KIV_ValidationPolygonErrors; "
          "INSERT INTO KIV_ValidationPolygonErrors SELECT * FROM ErrorsBefore");
      const bool refused = id == 4;
      if (session) {
        ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
        ASSERT_OK(edit->StartEditOperation());
        ASSERT_OK(remove(id));
        EXPECT_EQ(Succeeded(edit->StopEditOperation()), !refused);
        if (refused) {
          ASSERT_OK(edit->AbortEditOperation());
        }
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      } else {
        ASSERT_OK(update->StartUpdating());
        ASSERT_OK(remove(id));
        EXPECT_EQ(Succeeded(update->StopUpdating()), !refused);
      }
      TakeErrorText();
      EXPECT_EQ(Sql("SELECT group_concat(OBJECTID) FROM Parcels WHERE OBJECTID IN (2, 4)"),
                refused ? "2,4" : "4");
      EXPECT_EQ(Sql("SELECT group_concat(FeatureObjectID) FROM KIV_ValidationPolygonErrors"),
                refused ? "2,4" : "4");
    }
  }
}

TEST_F(BatchEvaluation, ARowWithoutAGlobalIdLosesItsErrorsByItsObjectId) {
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  Sql("INSERT INTO Parcels (OBJECTID, Height, VALIDATIONSTATUS) VALUES (8, 50, 0), (9, 60, 0)");
  PlantErrors("SELECT " + ClassId() +
              " c, OBJECTID o, '{00000000-0000-4000-8000-000000000000}' g, "
              "'Planted' r FROM Parcels WHERE OBJECTID > 7");
  IRowPtr row;
  ASSERT_OK(parcels_->GetRow(8, &row));
  ASSERT_OK(row->Delete());
  EXPECT_EQ(Errors(), "2|Low|5|Too high|0\n4|Low|5|Too high|0\n9|Planted|5|Planted|0");
  DeleteSearched(parcels_, u"OBJECTID IN (4, 9)");
  EXPECT_EQ(Errors(), "2|Low|5|Too high|0");
}

// Deleting a row finds its errors through the error table's index: the time it takes does not
// grow with the errors of other rows.
TEST_F(BatchEvaluation, DeletingRowsOneByOneDoesNotSearchEveryError) {
  using Clock = std::chrono::steady_clock;
  Add({u"Low", qeltARTValidation, u"return $feature.Height < 10"});
  ASSERT_OK(Evaluate(qeltARTValidation).result);
  Sql("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 22099) "
      "INSERT INTO Parcels (OBJECTID, GlobalID, Height, VALIDATIONSTATUS) SELECT i, "
      "printf('{%08X-0000-4000-8000-000000000000}', i), 1, 0 FROM n");
  const auto plantFor = [&](int first, int last) {
    PlantErrors("SELECT " + ClassId() + " c, OBJECTID o, GlobalID g, 'Planted' r FROM Parcels " +
                "WHERE OBJECTID BETWEEN " + std::to_string(first) + " AND " + std::to_string(last));
  };
  // In one transaction, so that the time is that of the deletes and not of the commits.
  const auto transactions = workspace_.As<ITransactions>();
  // A third of the rows each by the row, through an update cursor and by a searched delete.
  const auto deleteEach = [&](int first, int last) {
    const auto start = Clock::now();
    EXPECT_OK(transactions->StartTransaction());
    for (int id = first; id <= last; ++id) {
      const IQueryFilterPtr filter = MakeQueryFilter(Format(u"OBJECTID = %d", id));
      switch (id % 3) {
        case 0: {
          IRowPtr row;
          EXPECT_OK(parcels_->GetRow(id, &row));
          EXPECT_OK(row->Delete());
          break;
        }
        case 1: {
          ICursorPtr cursor;
          IRowPtr row;
          EXPECT_OK(parcels_->Update(filter, VARIANT_FALSE, &cursor));
          EXPECT_OK(cursor->NextRow(&row));
          EXPECT_OK(cursor->DeleteRow());
          break;
        }
        default:
          EXPECT_OK(parcels_->DeleteSearchedRows(filter));
      }
    }
    EXPECT_OK(transactions->CommitTransaction());
    return Clock::now() - start;
  };

  plantFor(100, 299);
  const auto fewErrors = deleteEach(20100, 22099);
  plantFor(300, 20099);
  const std::string planted =
      "SELECT COUNT(*) FROM KIV_ValidationPolygonErrors WHERE RuleName = 'Planted'";
  ASSERT_EQ(Sql(planted), "20000");
  const auto manyErrors = deleteEach(100, 2099);
  EXPECT_EQ(Sql(planted), "18000");
  EXPECT_EQ(Sql(planted + " AND FeatureObjectID < 2100"), "0");
  // A search of every error for each row would make the second run many times slower.
  EXPECT_LT(manyErrors, 3 * fewErrors + std::chrono::milliseconds(500))
      << std::chrono::duration_cast<std::chrono::milliseconds>(fewErrors).count() << " ms, then "
      << std::chrono::duration_cast<std::chrono::milliseconds>(manyErrors).count() << " ms";
}

}  // namespace
}  // namespace morvath
