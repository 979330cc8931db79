/*
 * Runs attribute rules in batch over small classes and checks what they leave behind: error rows
 * in a table per kind of shape, and a VALIDATIONSTATUS on each row evaluated. The fixture plants
 * rows whose failures are known in advance, Evaluate runs the rules, and the helpers read the
 * tables back by plain SQL. Errors are then reviewed through UpdateErrors, which needs an edit
 * session of the caller's, whereas an evaluation refuses to run inside one. Later tests cover bulk
 * removal, the effects of a reconcile and a post, and failed runs.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/editing.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/selection_set.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/model/versions/reconcile_changes.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/implements.h"
#include "morvath/rules/version_changes.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/errors.h"
#include "support/forwarding_table.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// The rule's name doubles as its error message, so the message column that Errors lists also shows
// which rule failed.
IGPAttributeRulePtr ValidationRule(TextView name, TextView script, int32_t errorNumber) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(name);
  rule->put_Type(qeltARTValidation);
  rule->put_Batch(VARIANT_TRUE);
  rule->put_ScriptExpression(script);
  rule->put_Severity(2);
  rule->put_ErrorNumber(errorNumber);
  rule->put_ErrorMessage(name);
  return rule;
}

/// Polygons, points and a plain table, each with one validation rule that fails on the rows whose
/// "Size" is 10 or more.
class ValidationService : public testing::Test {
 protected:
  void SetUp() override {
    // Row ids follow the order of the sizes, counting from 1. With the limit of 10, parcels 2 and
    // 4, well 1 and owner 2 fail, and the expected tables below rest on these lists.
    parcels_ = MakeClass(u"Parcels", qeltGeometryPolygon, {1, 20, 3, 40, 5});
    wells_ = MakeClass(u"Wells", qeltGeometryPoint, {50, 2});
    owners_ = MakeClass(u"Owners", qeltGeometryNull, {7, 70, 8});
    int32_t id = -1;
    // The rules come after the rows. The rows still wait for validation, with status 2, so the
    // first run evaluates all of them.
    for (ITable* table : {parcels_.Get(), wells_.Get(), owners_.Get()}) {
      ASSERT_OK(IAttributeRulesPtr(table)->AddAttributeRule(
          ValidationRule(u"Small", u"return $feature.Size < 10", 9), &id));
    }
  }

  // Makes a class with one row for each size. Without a shape it is a plain table; with a parent,
  // the feature class is created inside that feature dataset.
  ITablePtr MakeClass(TextView name, qeltGeometryType shape, const std::vector<double>& sizes,
                      IFeatureDataset* parent = nullptr) {
    std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                     MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                                     MakeField(u"Size", qeltFieldTypeDouble),
                                     MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                                     MakeField(u"Note", qeltFieldTypeString, {.length = 8})};
    ITablePtr table;
    if (shape == qeltGeometryNull) {
      table = workspace_.CreateTable(name, fields, kObjectClass);
    } else {
      fields.push_back(MakeGeometryField(u"Shape", shape, reference_));
      IFeatureClassPtr features;
      // Both branches create the same feature class and differ only in its container, so tests can
      // compare the two positions.
      Must(parent ? parent->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr,
                                               qeltFTSimple, u"Shape", {}, &features)
                  : workspace_.Features()->CreateFeatureClass(name, MakeFields(fields), nullptr,
                                                              nullptr, qeltFTSimple, u"Shape", {},
                                                              &features));
      table = ITablePtr(features);
    }
    Must(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
    for (size_t i = 0; i < sizes.size(); ++i) {
      IRowPtr row;
      Must(table->CreateRow(&row));
      Must(PutValueNamed(row, u"Size", Variant(sizes[i])));
      // Rows stand 10 units apart along x, the second at 10 and the third at 20, so an extent can
      // take in some of them and an error's shape tells which row it belongs to.
      const double x = 10.0 * static_cast<double>(i);
      if (shape == qeltGeometryPolygon) {
        Must(IFeaturePtr(row)->putref_Shape(MakeBox({x, 0, x + 1, 1}, reference_)));
      } else if (shape == qeltGeometryPoint) {
        Must(IFeaturePtr(row)->putref_Shape(MakePoint(x, 0, reference_)));
      } else if (shape == qeltGeometryPolyline) {
        Must(IFeaturePtr(row)->putref_Shape(MakeLine({{x, 0}, {x + 2, 1}}, reference_)));
      }
      // The value and the shape are set before the one Store, so each row is written complete.
      Must(row->Store());
    }
    return table;
  }

  FdbWorkspace& Base() const { return *dynamic_cast<FdbWorkspace*>(workspace_.Get()); }

  // Counts start at -1, which no run reports, so a value that was never filled in can't be
  // mistaken for zero.
  struct Report {
    HRESULT result = E_FAIL;
    int32_t rowsEvaluated = -1, errorsIdentified = -1, errorsCleaned = -1, seconds = -1;
  };
  // By default runs both rule types used here, 0 for calculation and 2 for validation. Extent,
  // selections and names each narrow the run when they are given.
  Report Evaluate(std::vector<int32_t> types = {0, 2}, IEnvelope* extent = nullptr,
                  IArray* selections = nullptr, IStringArray* names = nullptr) {
    Report report;
    IPropertySetPtr result;
    report.result = Base().EvaluateAttributeRulesInValidationService(
        VARIANT_FALSE, MakeLongArray(types), extent, selections, names, VARIANT_FALSE, nullptr,
        &result);
    // A failed run has no result set, so the report goes back with its code and the counts left at
    // -1.
    if (!result) return report;
    const std::pair<TextView, int32_t*> values[] = {{u"rowsEvaluated", &report.rowsEvaluated},
                                                    {u"errorsIdentified", &report.errorsIdentified},
                                                    {u"errorsCleaned", &report.errorsCleaned},
                                                    {u"elapsedTimeInSec", &report.seconds}};
    for (const auto& [key, value] : values) {
      const Variant held = PropertyOf(result, key);
      // The type is checked apart from the value, since reading the variant as a number alone
      // would not show in which type it was stored.
      EXPECT_EQ(held.vt, VT_I4) << ToUtf8(key);
      *value = held.AsInt32(-1);
    }
    return report;
  }

  /// The extent of each error shape of `kind`, by the id of the row in error.
  std::string ErrorShapes(qeltValidationErrorType kind) {
    ITablePtr table;
    Must(Base().get_ErrorTable(kind, &table));
    int32_t idField = -1;
    Must(table->FindField(u"FeatureObjectID", &idField));
    ICursorPtr cursor;
    Must(table->Search(nullptr, VARIANT_FALSE, &cursor));
    // The map sorts the shapes by row id, so the listing does not depend on the order of the
    // cursor. Rows of different classes with the same id would overwrite each other, so the caller
    // needs a kind with one class in error per id.
    std::map<int64_t, std::string> shapes;
    Must(ForEachRow(cursor, [&](IRow* row) -> HRESULT {
      Variant id;
      RETURN_IF_FAILED(row->get_Value(idField, &id));
      const IGeometryPtr shape = ObjectOf(IFeaturePtr(row), &IFeature::get_Shape);
      const IEnvelopePtr extent = ObjectOf(shape, &IGeometry::get_Envelope);
      double box[4] = {};
      if (extent) RETURN_IF_FAILED(extent->QueryCoords(&box[0], &box[1], &box[2], &box[3]));
      char text[96];
      // Prints xmin, ymin, xmax and ymax without trailing zeros, so that parcel 2 gives "10 0 11
      // 1".
      std::snprintf(text, sizeof text, "%g %g %g %g", box[0], box[1], box[2], box[3]);
      shapes[id.AsInt64(-1)] = extent ? text : "none";
      return S_OK;
    }));
    std::string listed;
    for (const auto& [id, shape] : shapes) {
      listed += (listed.empty() ? "" : "\n") + std::to_string(id) + ": " + shape;
    }
    return listed;
  }

  std::string Sql(const std::string& sql) const { return workspace_.PlainSql(sql); }
  // `kind` becomes part of the table's name, as "Polygon" does in KIV_ValidationPolygonErrors.
  // Columns are parted by "|" and rows by line breaks; a result without rows is an empty text.
  std::string Errors(const std::string& kind) const {
    return Sql("SELECT FeatureObjectID, ErrorMessage, IsException FROM KIV_Validation" + kind +
               "Errors ORDER BY FeatureObjectID");
  }
  // One status per line in the order of ids. Bit 1 marks a row with an open error and bit 2 a row
  // waiting for validation, so 3 is both and 0 neither.
  std::string Statuses(const std::string& table) const {
    return Sql("SELECT VALIDATIONSTATUS FROM " + table + " ORDER BY OBJECTID");
  }

  /// Marks the error of the polygon row `objectId`, inside an edit session of the caller's.
  HRESULT UpdatePolygonError(const std::string& objectId, TextView field, const Variant& value,
                             bool lowerCaseKey = false, const std::string& rule = "Small") {
    // Looks the key up by row and rule, since one row can hold errors of several rules and each
    // has its own GlobalID.
    std::string key =
        Sql("SELECT GlobalID FROM KIV_ValidationPolygonErrors WHERE FeatureObjectID = " + objectId +
            " AND RuleName = '" + rule + "'");
    // Respells the key to show that an error is found whatever the case of its GUID.
    if (lowerCaseKey) {
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const IPropertySetPtr feature =
        MakePropertySet({{u"GlobalID", Variant(FromUtf8(key))},
                         {u"fields", Variant(MakePropertySet({{String(field), value}}))}});
    // The request nests: an array of elements, each with an error type and its features, and each
    // feature with a key and the fields to set. Error type 3 leads to the table of polygon errors.
    const IPropertySetPtr element =
        MakePropertySet({{u"errorType", Variant(int32_t{3})},
                         {u"features", Variant(MakeArray(std::vector<IUnknown*>{feature.Get()}))}});
    return UpdateErrorsInSession(element);
  }

  /// Sends one element of an update request inside an edit session of the caller's, which is
  /// saved when the update succeeds.
  HRESULT UpdateErrorsInSession(IPropertySet* element) {
    const IWorkspaceEditPtr edit(workspace_.Get());
    Must(edit->StartEditing(VARIANT_FALSE));
    Must(edit->StartEditOperation());
    const HRESULT result = Base().UpdateErrors(MakeArray(std::vector<IUnknown*>{element}));
    // Nothing is closed here on failure, because an update that fails on a row ends the session
    // itself, as a test below checks. A request refused as malformed leaves the session open, so
    // this helper does not suit that case.
    if (SUCCEEDED(result)) {
      Must(edit->StopEditOperation());
      Must(edit->StopEditing(VARIANT_TRUE));
    }
    return result;
  }

  /// Parcel 2 no longer fails "Small"; parcel 4 is only marked for validation again.
  void FixParcelTwoAndRecheckParcelFour() {
    // Storing the row through its table marks it for validation again. The SQL below sets that
    // mark by hand and leaves the size of parcel 4, and so its failure, as it was.
    IRowPtr row;
    Must(parcels_->GetRow(2, &row));
    Must(PutValueNamed(row, u"Size", Variant(2.0)));
    Must(row->Store());
    Sql("UPDATE Parcels SET VALIDATIONSTATUS = VALIDATIONSTATUS | 2 WHERE OBJECTID = 4");
  }

  // Declared before the tables and the reference, so it is destroyed after them, as members go in
  // reverse order.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  ITablePtr parcels_, wells_, owners_;
};

TEST_F(ValidationService, FillsTheErrorTablesOnceAndKeepsExceptions) {
  // The fixture has no line class; with this one, all four error tables get a row.
  const ITablePtr pipes = MakeClass(u"Pipes", qeltGeometryPolyline, {4, 30});
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(pipes)->AddAttributeRule(
      ValidationRule(u"Small", u"return $feature.Size < 10", 9), &id));
  Report first = Evaluate();
  ASSERT_OK(first.result);
  // Twelve rows are 5 parcels, 2 wells, 3 owners and 2 pipes. The five errors are parcels 2 and 4
  // and one in each of the other classes.
  EXPECT_EQ(first.rowsEvaluated, 12);
  EXPECT_EQ(first.errorsIdentified, 5);
  EXPECT_EQ(first.errorsCleaned, 0);
  EXPECT_EQ(Errors("Polygon"), "2|Small|0\n4|Small|0");
  EXPECT_EQ(Errors("Point"), "1|Small|0");
  EXPECT_EQ(Errors("Object"), "2|Small|0");
  EXPECT_EQ(Errors("Line"), "2|Small|0");
  EXPECT_EQ(Statuses("Parcels"), "0\n1\n0\n1\n0");
  EXPECT_EQ(Statuses("Wells"), "1\n0");
  EXPECT_EQ(Statuses("Owners"), "0\n1\n0");
  // Each error carries the shape of its row: parcel 2 stands at x = 10, parcel 4 at x = 30.
  EXPECT_EQ(ErrorShapes(qeltVETPolygon), "2: 10 0 11 1\n4: 30 0 31 1");
  EXPECT_EQ(ErrorShapes(qeltVETPoint), "1: 0 0 0 0");
  EXPECT_EQ(ErrorShapes(qeltVETLine), "2: 10 0 12 1");
  EXPECT_GE(first.seconds, 0);

  // No row is waiting any more, so nothing runs, and the errors already stored are neither
  // repeated nor removed.
  Report second = Evaluate();
  ASSERT_OK(second.result);
  EXPECT_EQ(second.rowsEvaluated, 0);
  EXPECT_EQ(second.errorsIdentified, 0);
  EXPECT_EQ(Errors("Polygon"), "2|Small|0\n4|Small|0");

  // A reviewer accepts one error; another row is fixed.
  ASSERT_OK(UpdatePolygonError("4", u"IsException", Variant(int32_t{1}), true));
  // The exception stays in the table but no longer counts as open, so the status of parcel 4 drops
  // from 1 to 0.
  EXPECT_EQ(Errors("Polygon"), "2|Small|0\n4|Small|1");
  EXPECT_EQ(Statuses("Parcels"), "0\n1\n0\n0\n0");
  FixParcelTwoAndRecheckParcelFour();

  Report third = Evaluate();
  ASSERT_OK(third.result);
  // Two rows were marked: parcel 2 now passes, and its error is the one cleaned. Parcel 4 still
  // fails, but its exception is kept and the row is not marked again.
  EXPECT_EQ(third.rowsEvaluated, 2);
  EXPECT_EQ(third.errorsCleaned, 1);
  EXPECT_EQ(Errors("Polygon"), "4|Small|1");
  EXPECT_EQ(Statuses("Parcels"), "0\n0\n0\n0\n0");

  // Deleting a row takes its errors, also when rows are deleted by a search or by a cursor and
  // no rule of the class runs on edits.
  IRowPtr row;
  // Three ways of deleting follow, by row, by search and by cursor. Each must take the errors
  // along, or they would point to rows that are gone.
  ASSERT_OK(wells_->GetRow(1, &row));
  ASSERT_OK(row->Delete());
  EXPECT_EQ(Errors("Point"), "");
  ASSERT_OK(parcels_->DeleteSearchedRows(nullptr));
  EXPECT_EQ(Errors("Polygon"), "");
  ICursorPtr deleter;
  ASSERT_OK(owners_->Update(nullptr, VARIANT_FALSE, &deleter));
  // The row is deleted through the cursor that is being walked, at the position it has just
  // returned.
  ASSERT_OK(ForEachRow(deleter, [&](IRow*) { return deleter->DeleteRow(); }));
  EXPECT_EQ(Errors("Object"), "");
}

TEST_F(ValidationService, FollowsTheExtentTheSelectionAndTheNames) {
  IEnvelopePtr extent = CreateObject<IEnvelope>(kEnvelopeClass);
  // Reaches to x = 15, so it takes in the parcels at 0 and 10 but not the one at 20.
  ASSERT_OK(extent->PutCoords(-1, -1, 15, 2));
  ASSERT_OK(extent->putref_SpatialReference(reference_));
  // The wells at 0 and 10 lie within the extent as well; only the list of names keeps them out, as
  // the empty point errors show.
  Report byExtent =
      Evaluate({2}, extent, nullptr, MakeStringArray(std::vector<TextView>{u"Parcels"}));
  ASSERT_OK(byExtent.result);
  EXPECT_EQ(byExtent.rowsEvaluated, 2);
  EXPECT_EQ(Errors("Polygon"), "2|Small|0");
  EXPECT_EQ(Errors("Point"), "");

  ISelectionSetPtr selection;
  ASSERT_OK(owners_->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty, nullptr,
                            &selection));
  // Owners 2 and 3 are selected. Owner 1 must keep status 2, still waiting, and classes without a
  // selection are not run at all.
  ASSERT_OK(selection->Add(2));
  ASSERT_OK(selection->Add(3));
  Report bySelection = Evaluate({2}, nullptr, MakeArray(std::vector<IUnknown*>{selection.Get()}));
  ASSERT_OK(bySelection.result);
  EXPECT_EQ(bySelection.rowsEvaluated, 2);
  EXPECT_EQ(Errors("Object"), "2|Small|0");
  EXPECT_EQ(Errors("Point"), "");
  EXPECT_EQ(Statuses("Owners"), "2\n1\n0");
}

TEST_F(ValidationService, TakesTheClassesOfAFeatureDatasetOnce) {
  IFeatureDatasetPtr water;
  ASSERT_OK(workspace_.Features()->CreateFeatureDataset(u"Water", reference_, &water));
  // Hydrants 1 and 3 fail. The class lies inside the dataset, so the run has to find it there as
  // well as the classes outside.
  const ITablePtr hydrants = MakeClass(u"Hydrants", qeltGeometryPoint, {60, 1, 70}, water);
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(hydrants)->AddAttributeRule(
      ValidationRule(u"Small", u"return $feature.Size < 10", 9), &id));

  const Report report = Evaluate({2});
  ASSERT_OK(report.result);
  // Ten rows of the fixture and three hydrants make 13; the six errors are the fixture's four and
  // the two of the hydrants.
  EXPECT_EQ(report.rowsEvaluated, 13);
  EXPECT_EQ(report.errorsIdentified, 6);
  EXPECT_EQ(Errors("Point"), "1|Small|0\n1|Small|0\n3|Small|0");  // a well's and two hydrants'
  EXPECT_EQ(Statuses("Hydrants"), "1\n0\n1");
}

TEST_F(ValidationService, CallsBackAfterEachDatasetThatRan) {
  // A class without rules takes no part.
  const ITablePtr plain = MakeClass(u"Plain", qeltGeometryNull, {1});
  int32_t calls = 0;
  // `answer` is what the callback returns to the service, so a test can stop a run from within.
  // The count starts anew for each run.
  const auto evaluate = [&](IArray* selections, HRESULT answer) {
    calls = 0;
    IPropertySetPtr result;
    const HRESULT evaluated = Base().EvaluateAttributeRulesInValidationServiceWithServiceEdits(
        VARIANT_FALSE, MakeLongArray(std::vector<int32_t>{0, 2}), nullptr, selections, nullptr,
        VARIANT_FALSE, nullptr,
        [&] {
          ++calls;
          return answer;
        },
        &result);
    // The result set is given exactly when the run succeeds; a failed run must leave the pointer
    // null.
    EXPECT_EQ(!!result, SUCCEEDED(evaluated));
    return evaluated;
  };

  ISelectionSetPtr selection;
  ASSERT_OK(owners_->Select(nullptr, qeltSelectionTypeIDSet, qeltSelectionOptionEmpty, nullptr,
                            &selection));
  ASSERT_OK(selection->Add(2));
  // The failure returned by the callback ends the run after its first call and becomes the result
  // of the whole evaluation.
  EXPECT_EQ(evaluate(MakeArray(std::vector<IUnknown*>{selection.Get()}), E_ABORT), E_ABORT);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Statuses("Owners"), "2\n2\n2");  // nothing of a failed run is kept

  ASSERT_OK(evaluate(MakeArray(std::vector<IUnknown*>{selection.Get()}), S_OK));
  EXPECT_EQ(calls, 2);  // the owners, once for each rule type
  ASSERT_OK(evaluate(nullptr, S_OK));
  EXPECT_EQ(calls, 6);  // three classes, twice
  // The selection covered owner 2 only; owners 1 and 3 lost their waiting mark in the last run,
  // which had no selection.
  EXPECT_EQ(Statuses("Owners"), "0\n1\n0");
}

TEST_F(ValidationService, RefusesWhatItCanNotRun) {
  IPropertySetPtr result;
  EXPECT_EQ(Base().EvaluateAttributeRulesInValidationService(
                VARIANT_FALSE, nullptr, nullptr, nullptr, nullptr, VARIANT_FALSE, nullptr, &result),
            E_POINTER);
  // Type 1 is refused, and so is an empty list of types, with the same code, instead of counting
  // as a run with nothing to do.
  EXPECT_EQ(Evaluate({1}).result, kErrorRuleTypeNotAllowed);
  EXPECT_EQ(Evaluate({}).result, kErrorRuleTypeNotAllowed);

  // The changes of a version, outside a versioned database, are none: nothing runs, and the
  // answer says so with a null result.
  result = MakePropertySet();
  // `result` is filled beforehand, so null afterwards shows that the call cleared it. The
  // VARIANT_TRUE asks for the changes of the version alone.
  EXPECT_EQ(Base().EvaluateAttributeRulesInValidationService(
                VARIANT_FALSE, MakeLongArray(std::vector<int32_t>{2}), nullptr, nullptr, nullptr,
                VARIANT_TRUE, nullptr, &result),
            S_OK);
  EXPECT_FALSE(result);
  EXPECT_EQ(Errors("Polygon"), "");

  // A run inside the caller's edit session is refused.
  const IWorkspaceEditPtr edit(workspace_.Get());
  // Even a session without any change is enough for the refusal, and the test then closes it
  // itself, unsaved.
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  EXPECT_EQ(Evaluate().result, kErrorEditSessionInProgress);
  ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
}

TEST_F(ValidationService, UpdatesErrorsByTheirGlobalIds) {
  ASSERT_OK(Evaluate().result);
  // Gives both polygon errors a status from which resolving is refused, so that the later change
  // to status 1 makes the difference.
  Sql("UPDATE KIV_ValidationPolygonErrors SET ErrorStatus = 2");
  // Resolving needs a reviewed status, and a failure ends the caller's session unsaved.
  EXPECT_EQ(UpdatePolygonError("2", u"ISRESOLVED", Variant(int32_t{1})),
            kErrorAcceptedErrorCannotBeException);
  // The failed update has already ended the session, so the next update can start one of its own.
  EXPECT_FALSE(FlagOf(IWorkspaceEditPtr(workspace_.Get()), &IWorkspaceEdit::IsBeingEdited));
  // Status and resolution go in two requests, each saved, so the second finds the reviewed status
  // in the table. Field names match in any case.
  ASSERT_OK(UpdatePolygonError("2", u"ErrorStatus", Variant(int32_t{1})));
  ASSERT_OK(UpdatePolygonError("2", u"isresolved", Variant(int32_t{1})));
  // A resolved error no longer marks its row: parcel 2 falls to 0, while parcel 4 keeps its open
  // error.
  EXPECT_EQ(Statuses("Parcels"), "0\n0\n0\n1\n0");
  EXPECT_EQ(Sql("SELECT ErrorStatus FROM KIV_ValidationPolygonErrors ORDER BY FeatureObjectID"),
            "1\n2");

  // A malformed element refuses the whole request before any row is touched, and leaves the
  // caller's session as it was.
  const std::string key = Sql("SELECT GlobalID FROM KIV_ValidationPolygonErrors LIMIT 1");
  const IPropertySetPtr feature = MakePropertySet(
      {{u"GlobalID", Variant(FromUtf8(key))},
       {u"fields", Variant(MakePropertySet({{u"CorrectionNotes", Variant(u"seen")}}))}});
  // A valid element that goes first in each request. If elements were applied one by one, its note
  // would be written before the malformed one was met.
  const IPropertySetPtr good =
      MakePropertySet({{u"errorType", Variant(int32_t{3})},
                       {u"features", Variant(MakeArray(std::vector<IUnknown*>{feature.Get()}))}});
  const IPropertySetPtr noFields = MakePropertySet(
      {{u"GlobalID", Variant(FromUtf8(key))}, {u"fields", Variant(u"CorrectionNotes")}});
  // Three separate faults: features that are no array, an error type without a table, and fields
  // given as a text instead of a property set.
  const IPropertySetPtr malformed[] = {
      MakePropertySet({{u"errorType", Variant(int32_t{3})}, {u"features", Variant(int32_t{5})}}),
      MakePropertySet({{u"errorType", Variant(int32_t{7})},
                       {u"features", Variant(MakeArray(std::vector<IUnknown*>{feature.Get()}))}}),
      MakePropertySet({{u"errorType", Variant(int32_t{3})},
                       {u"features", Variant(MakeArray(std::vector<IUnknown*>{noFields.Get()}))}}),
  };
  const IWorkspaceEditPtr edit(workspace_.Get());
  ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
  ASSERT_OK(edit->StartEditOperation());
  for (size_t i = 0; i < std::size(malformed); ++i) {
    EXPECT_EQ(
        Base().UpdateErrors(MakeArray(std::vector<IUnknown*>{good.Get(), malformed[i].Get()})),
        E_INVALIDARG)
        << i;
    EXPECT_TRUE(FlagOf(edit, &IWorkspaceEdit::IsBeingEdited)) << i;
  }
  // An empty request is no error and changes nothing.
  EXPECT_OK(Base().UpdateErrors(MakeArray()));
  ASSERT_OK(edit->StopEditOperation());
  // Saves the session, so that any note written by a refused request would be kept and show in the
  // count below.
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(
      Sql("SELECT COUNT(*) FROM KIV_ValidationPolygonErrors WHERE CorrectionNotes IS NOT NULL"),
      "0");
}

TEST_F(ValidationService, AKeySpelledAsTheRowTakesPrecedenceOverTheSameGuidInOtherCase) {
  ASSERT_OK(Evaluate().result);
  const std::string stored =
      Sql("SELECT GlobalID FROM KIV_ValidationPolygonErrors WHERE FeatureObjectID = 2");
  std::string swapped = stored;
  // Turns the case of each letter around; digits, hyphens and braces stay. The result is the same
  // GUID in another spelling.
  for (char& c : swapped) {
    const auto letter = static_cast<unsigned char>(c);
    c = static_cast<char>(std::isupper(letter) ? std::tolower(letter) : std::toupper(letter));
  }
  // A GUID without letters would come out unchanged, and the test would then prove nothing.
  ASSERT_NE(swapped, stored);
  const auto feature = [](const std::string& key, TextView notes) {
    return MakePropertySet(
        {{u"GlobalID", Variant(FromUtf8(key))},
         {u"fields", Variant(MakePropertySet({{u"CorrectionNotes", Variant(notes)}}))}});
  };
  // Whichever comes first in the request, the key that the row spells as it does is applied.
  for (const bool exactFirst : {true, false}) {
    // Both keys stand for the same error, with different notes, so the stored note tells which of
    // the two was applied.
    const IPropertySetPtr exact = feature(stored, u"as stored");
    const IPropertySetPtr other = feature(swapped, u"other case");
    const IPropertySetPtr element = MakePropertySet(
        {{u"errorType", Variant(int32_t{3})},
         {u"features",
          Variant(MakeArray(exactFirst ? std::vector<IUnknown*>{exact.Get(), other.Get()}
                                       : std::vector<IUnknown*>{other.Get(), exact.Get()}))}});
    ASSERT_OK(UpdateErrorsInSession(element));
    EXPECT_EQ(Sql("SELECT CorrectionNotes FROM KIV_ValidationPolygonErrors WHERE "
                  "FeatureObjectID = 2"),
              "as stored")
        << exactFirst;
  }
}

TEST_F(ValidationService, RemovesManyErrorsInBatches) {
  // Plant 20,001 errors of the object table, of which one is another rule's.
  const std::string owners =
      std::to_string(ValueOf(IObjectClassPtr(owners_), &IObjectClass::get_ObjectClassID, -1));
  // Row i gets a feature GUID that begins with 0 and a GlobalID that begins with 1, both ending in
  // i, so the lists below can be built without reading the table. The rule id is 7, except 8 for
  // row 5.
  Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20001) "
      "INSERT INTO KIV_ValidationObjectErrors (FeatureClassID, FeatureObjectID, FeatureGlobalID, "
      "ErrorNumber, ErrorMessage, RuleType, RuleName, RuleID, IsException, CREATIONDATE, CREATOR, "
      "LASTUPDATE, UPDATEDBY, GlobalID) SELECT " +
      owners +
      ", i, printf('{00000000-0000-0000-0000-%012d}', i), "
      "1, 'm', 2, 'r', CASE i WHEN 5 THEN 8 ELSE 7 END, 0, 0, 'c', 0, 'c', "
      "printf('{10000000-0000-0000-0000-%012d}', i) "
      "FROM n");
  // Lists, for each kind of error table, pairs of a rule id and the GUID of the row that no longer
  // fails.
  FdbWorkspace::ErrorsToRemove remove;
  for (int32_t i = 1; i <= 20001; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "{00000000-0000-0000-0000-%012d}", i);
    // Row 5 is named here with rule 7, but its stored error belongs to rule 8, so this pair
    // matches nothing.
    remove[qeltVETObject].emplace_back(7, FromUtf8(text));
  }
  remove[qeltVETLine];  // an empty list opens its table and counts nothing

  // One request may name more rows than an IN list of the database takes.
  const IArrayPtr features = MakeArray();
  for (int32_t i = 1; i <= 10001; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "{10000000-0000-0000-0000-%012d}", i);
    // These keys are the errors' own GlobalIDs, not the GUIDs of the rows in error that the
    // removal uses.
    features->Add(MakePropertySet(
        {{u"GlobalID", Variant(FromUtf8(text))},
         {u"fields", Variant(MakePropertySet({{u"CorrectionNotes", Variant(u"seen")}}))}}));
  }
  const IPropertySetPtr request =
      MakePropertySet({{u"errorType", Variant(int32_t{0})}, {u"features", Variant(features)}});
  ASSERT_OK(UpdateErrorsInSession(request));
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM KIV_ValidationObjectErrors WHERE CorrectionNotes = 'seen'"),
            "10001");

  int32_t cleaned = -1;
  ASSERT_OK(Base().RemoveErrorsNoLongerInvalid(remove, &cleaned));
  // The count is of the pairs asked for: it includes the one for row 5, although that error stays.
  EXPECT_EQ(cleaned, 20001);
  EXPECT_EQ(Sql("SELECT FeatureObjectID FROM KIV_ValidationObjectErrors"), "5");
}

TEST_F(ValidationService, AnExceptionClearsTheMarkWithTheLastOpenError) {
  int32_t id = -1;
  // Parcel 2 with size 20 fails only "Small", while parcel 4 with size 40 fails "Small" and
  // "Tiny", so parcel 4 has two errors to accept one after the other.
  ASSERT_OK(IAttributeRulesPtr(parcels_)->AddAttributeRule(
      ValidationRule(u"Tiny", u"return $feature.Size < 30", 8), &id));
  ASSERT_OK(Evaluate({2}).result);
  EXPECT_EQ(Statuses("Parcels"), "0\n1\n0\n1\n0");
  ASSERT_OK(UpdatePolygonError("4", u"IsException", Variant(int32_t{1}), false, "Small"));
  EXPECT_EQ(Statuses("Parcels"), "0\n1\n0\n1\n0");  // "Tiny" still fails
  ASSERT_OK(UpdatePolygonError("4", u"IsException", Variant(int32_t{1}), false, "Tiny"));
  EXPECT_EQ(Statuses("Parcels"), "0\n1\n0\n0\n0");
  // Taking back one exception opens that error again, and one open error is enough to mark the
  // row.
  ASSERT_OK(UpdatePolygonError("4", u"IsException", Variant(int32_t{0}), false, "Small"));
  EXPECT_EQ(Statuses("Parcels"), "0\n1\n0\n1\n0");
  // An accepted error can't become an exception.
  Sql("UPDATE KIV_ValidationPolygonErrors SET ErrorStatus = 4 WHERE FeatureObjectID = 2");
  // An error with status 4 is refused as an exception, and the refusal has a code of its own.
  EXPECT_EQ(UpdatePolygonError("2", u"IsException", Variant(int32_t{1})),
            kErrorAcceptedErrorCannotBeException);
}

TEST_F(ValidationService, AnExceptionStaysWhileItsRuleFailsAndGoesWithTheFix) {
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(parcels_)->AddAttributeRule(
      ValidationRule(u"Tiny", u"return $feature.Size < 30", 8), &id));
  ASSERT_OK(Evaluate({2}).result);
  // Sorted by row and rule, since parcel 4 has one error for each of the two rules.
  const auto errors = [this] {
    return Sql(
        "SELECT FeatureObjectID, RuleName, IsException FROM KIV_ValidationPolygonErrors "
        "ORDER BY FeatureObjectID, RuleName");
  };
  EXPECT_EQ(errors(), "2|Small|0\n4|Small|0\n4|Tiny|0");

  // Row 4 keeps an open error beside its exception, so it still has errors when it runs again.
  ASSERT_OK(UpdatePolygonError("4", u"IsException", Variant(int32_t{1}), false, "Small"));
  // Parcel 2 had this one error, so its status drops to 0, yet its exception row remains until the
  // parcel passes the rule.
  ASSERT_OK(UpdatePolygonError("2", u"IsException", Variant(int32_t{1})));
  EXPECT_EQ(Statuses("Parcels"), "0\n0\n0\n1\n0");
  FixParcelTwoAndRecheckParcelFour();

  const Report fixed = Evaluate({2});
  ASSERT_OK(fixed.result);
  // Of the two rules that parcel 4 still fails, only "Tiny" counts as identified; "Small" is
  // already an exception.
  EXPECT_EQ(fixed.errorsIdentified, 1);
  EXPECT_EQ(fixed.errorsCleaned, 1);  // the error of the fixed row, exception or not
  EXPECT_EQ(errors(), "4|Small|1\n4|Tiny|0");
  EXPECT_EQ(Statuses("Parcels"), "0\n0\n0\n1\n0");

  // The exception is not raised anew either.
  Sql("UPDATE Parcels SET VALIDATIONSTATUS = VALIDATIONSTATUS | 2 WHERE OBJECTID = 4");
  // A second round on an unchanged row: the exception keeps its flag, and no second row for
  // "Small" appears beside it.
  ASSERT_OK(Evaluate({2}).result);
  EXPECT_EQ(errors(), "4|Small|1\n4|Tiny|0");
}

/// A table in the middle of a reconcile or a post, with the change sets that the storage keeps.
class ReconcilingTable final : public ForwardsTable<Implements<ITable, ITableReconcileChanges>> {
 public:
  // The position in `sets` is the number by which get_ChangeSet is asked for a set.
  ReconcilingTable(ITable* inner, std::vector<std::vector<int64_t>> sets)
      : inner_(inner), sets_(std::move(sets)) {}

  // Answers with its own interfaces first and passes the rest to the inner table. Code that asks
  // for the change sets thus reaches this object, while rules and class data come from the real
  // table.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = Implements::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : inner_->QueryInterface(iid, object);
  }
  HRESULT get_ChangeSet(int32_t which, IFIDSet** ids) override {
    // `at` throws when a set is asked for that the test did not supply, instead of reading past
    // the vector.
    return Answer(ids, MakeFIDSet(sets_.at(static_cast<size_t>(which))));
  }

 private:
  ITable* Inner() override { return inner_; }

  // Holds a reference, so the inner table lives at least as long as this wrapper.
  ITablePtr inner_;
  std::vector<std::vector<int64_t>> sets_;
};

/// The default version, as the workspace that shows it.
class DefaultVersion final : public Implements<IVersion> {
 public:
  explicit DefaultVersion(IWorkspace* workspace) : workspace_(workspace) {}

  // Anything but the version interface comes from the workspace, so code that is handed this
  // version can open tables through it.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const HRESULT own = Implements::InternalQueryInterface(iid, object);
    return SUCCEEDED(own) ? own : workspace_->QueryInterface(iid, object);
  }
  // The name by which the version is known as the default one; the methods that would change
  // versions are not implemented.
  HRESULT get_VersionName(BSTR* name) override { return Answer(name, TextView(u"DEFAULT")); }
  HRESULT put_VersionName(TextView) override { return E_NOTIMPL; }
  HRESULT RefreshVersion() override { return S_OK; }
  HRESULT DeleteVersion() override { return E_NOTIMPL; }
  HRESULT CreateVersion(TextView, IVersion**) override { return E_NOTIMPL; }

 private:
  IWorkspacePtr workspace_;
};

TEST_F(ValidationService, FollowsAReconcileAndAPost) {
  ASSERT_OK(Evaluate({2}).result);
  EXPECT_EQ(Statuses("Parcels"), "0\n1\n0\n1\n0");
  // Set 0 holds row 1, set 1 holds rows 2 and 1, and set 2 holds row 4. Row 1 is listed twice to
  // show that marking it again does no harm.
  const auto reconciling = MakeObject<ReconcilingTable>(
      parcels_.Get(), std::vector<std::vector<int64_t>>{{1}, {2, 1}, {4}});
  ASSERT_OK(AttributeRuleUtil::ResetValidationStatusForReconcileAndPost(ITablePtr(reconciling)));
  // Rows of the first two sets get the waiting bit added: row 1 goes from 0 to 2 and row 2 from 1
  // to 3. Row 4, in the last set, is left as it was.
  EXPECT_EQ(Statuses("Parcels"), "2\n3\n0\n1\n0");

  const auto version = MakeObject<DefaultVersion>(workspace_.Get());
  ASSERT_OK(AttributeRuleUtil::DeleteErrorFeaturesFromDefaultBranchForPost(ITablePtr(reconciling),
                                                                           IVersionPtr(version)));
  // Only the error of row 4 goes. Well 1 shares its id with a listed parcel but belongs to another
  // class, so its error stays.
  EXPECT_EQ(Errors("Polygon"), "2|Small|0");
  EXPECT_EQ(Errors("Point"), "1|Small|0");
  EXPECT_EQ(AttributeRuleUtil::DeleteErrorFeaturesFromDefaultBranchForPost(nullptr, version),
            E_INVALIDARG);
}

TEST_F(ValidationService, RunsADataQualityRuleByItsScriptWithItsParameters) {
  // Written with a decimal comma, the limit is read with a point once the rule is added; as
  // "2,5" it would be no number, and every row would fail.
  const IGPAttributeRulePtr rule = ValidationRule(
      u"Limit", u"return $feature.Size < Number($ruleparameters.polygonevaluationvaluelimit)", 8);
  rule->put_Category(6);
  // The script reads the limit from these parameters by name, so the text that is stored for the
  // rule decides which rows fail.
  rule->putref_CheckParameters(MakePropertySet(
      {{u"VettorRuleType", Variant(u"13")}, {u"polygonevaluationvaluelimit", Variant(u"2,5")}}));
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(parcels_)->AddAttributeRule(rule, &id));

  const Report report = Evaluate({2});
  ASSERT_OK(report.result);
  // With a limit of 2.5, only parcel 1 of size 1 passes; the sizes 20, 3, 40 and 5 are over it.
  EXPECT_EQ(Sql("SELECT FeatureObjectID FROM KIV_ValidationPolygonErrors WHERE RuleName = 'Limit' "
                "ORDER BY FeatureObjectID"),
            "2\n3\n4\n5");

  // A check that runs as a script is reviewed as a script rule is: its error of parcel 3 was the
  // parcel's only one.
  ASSERT_OK(UpdatePolygonError("3", u"IsException", Variant(int32_t{1}), false, "Limit"));
  // Marking the exception also moves the error on in its review: its status becomes 1 and its
  // phase 2, though only IsException was sent.
  EXPECT_EQ(Sql("SELECT IsException, ErrorStatus, ErrorPhase FROM KIV_ValidationPolygonErrors "
                "WHERE FeatureObjectID = 3"),
            "1|1|2");
  // Parcel 3 is clear again. Parcel 5 also fails only "Limit", but its error is still open, so it
  // keeps its mark.
  EXPECT_EQ(Statuses("Parcels"), "0\n1\n0\n1\n1");
}

TEST_F(ValidationService, KeepsNothingOfARunThatFails) {
  // The calculation pass comes second, and fails on a text longer than its field.
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(u"Long");
  rule->put_Type(qeltARTCalculation);
  rule->put_Batch(VARIANT_TRUE);
  rule->put_FieldName(u"Note");
  // Returns 300 characters for a field that holds 8, so storing the value must fail.
  rule->put_ScriptExpression(u"var s = ''; for (var i = 0; i < 300; i++) { s += 'x'; } return s;");
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(owners_)->AddAttributeRule(rule, &id));
  // The types run in the order given: validation has already found its errors when the calculation
  // fails, so the empty tables below show that they were undone.
  EXPECT_EQ(Evaluate({2, 0}).result, kErrorFieldValueTooLong);
  EXPECT_EQ(Errors("Polygon"), "");
  EXPECT_EQ(Errors("Object"), "");
  // The parcels still wait for validation, so a later run will evaluate them in full.
  EXPECT_EQ(Statuses("Parcels"), "2\n2\n2\n2\n2");
  // The run opened a session of its own and must end it on failure too, or the next run would be
  // refused.
  EXPECT_FALSE(FlagOf(IWorkspaceEditPtr(workspace_.Get()), &IWorkspaceEdit::IsBeingEdited));
}

}  // namespace
}  // namespace morvath
