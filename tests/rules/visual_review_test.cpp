/*
 * Checks how errors found in a visual review are stored in the validation error tables and marked
 * on the rows in error. The helpers build the nested input: an array of property sets, one for an
 * error type, each holding errors that name a class, its attributes and the ids or points
 * concerned. The fixture makes two tracked classes with review rules, passes such input through
 * the workspace interface, and reads the tables back with plain SQL. A rule must be in place
 * before errors of its category can be recorded, since the rule supplies the name, the message and
 * the base error number.
 */
#include "morvath/rules/visual_review/visual_review.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/workspace_services.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using AttributeRuleUtil::VisualReview::FindVisualReviewRule;

// The stored error number is this rule's 1000 plus the error type, so type 4 is stored as 1004.
// The severity of 3 differs from the 2 that FeatureError uses by default, which shows in the
// results whose severity was taken.
IGPAttributeRulePtr ReviewRule(TextView name, qeltValidationErrorCategory category) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  Must(rule->put_Name(name));
  Must(rule->put_Type(qeltARTValidation));
  Must(rule->put_Batch(VARIANT_TRUE));
  Must(rule->put_ScriptExpression(u"return true"));
  Must(rule->put_Category(category));
  Must(rule->put_ErrorNumber(1000));
  Must(rule->put_Severity(3));
  Must(rule->put_ErrorMessage(String(name) + u" found"));
  // The check type has to agree with the category; a category other than the feature one gets the
  // second value.
  const TextView checkType = category == qeltVECVisualReviewFeature ? u"38" : u"39";
  Must(rule->putref_CheckParameters(MakePropertySet({{u"VettorRuleType", Variant(checkType)}})));
  return rule;
}

// These values belong to the error and not to the rule: the message ends up in RuleDescription,
// beside the rule's own ErrorMessage, and the severity replaces that of the rule.
IPropertySetPtr Attributes(TextView message, int32_t severity) {
  return MakePropertySet({{u"errorMessage", Variant(message)}, {u"severity", Variant(severity)}});
}

/// One error of a class: its attributes for every object id or geometry that `subjects` holds.
IPropertySetPtr Error(int32_t classId, TextView subjectsKey, const Variant& subjects,
                      TextView message, int32_t severity) {
  // The key of the subjects is "objectIds" for errors on rows and "geometries" for missing
  // features. The caller gives the subjects as a variant, so a test can also pass one of the wrong
  // kind.
  return MakePropertySet({{u"id", Variant(classId)},
                          {u"attributes", Variant(Attributes(message, severity))},
                          {String(subjectsKey), subjects}});
}

// The ids travel as an array of 64-bit variants, which leaves room for ids beyond 32 bits.
Variant Ids(const std::vector<int64_t>& ids) {
  std::vector<Variant> values(ids.begin(), ids.end());
  return Variant(MakeVariantArray(values));
}

Variant Objects(const std::vector<IUnknownPtr>& objects) { return Variant(MakeArray(objects)); }

IPropertySetPtr FeatureError(int32_t classId, const std::vector<int64_t>& ids, TextView message,
                             int32_t severity = 2) {
  return Error(classId, u"objectIds", Ids(ids), message, severity);
}

// A missing feature has no row to name, so a geometry takes the place of the ids.
IPropertySetPtr MissingFeatureError(int32_t classId, IGeometry* geometry, TextView message) {
  return Error(classId, u"geometries", Objects({IUnknownPtr(geometry)}), message, 3);
}

// Builds the outermost level. The entry {1, {a, b}} becomes one property set with errorType 1 and
// an array of the errors a and b, and the order of the entries is kept.
IArrayPtr Parameters(const std::vector<std::pair<int32_t, std::vector<IPropertySetPtr>>>& entries) {
  std::vector<IPropertySetPtr> elements;
  for (const auto& [type, errors] : entries) {
    elements.push_back(
        MakePropertySet({{u"errorType", Variant(type)}, {u"errors", Variant(MakeArray(errors))}}));
  }
  return MakeArray(elements);
}

/// Parcels (polygons) and owners (a plain table with 64-bit ids), each with a visual review rule
/// for errors on its rows; the parcels also with one for missing features.
class VisualReview : public testing::Test {
 protected:
  // The rows are stored before the rules are added, so they exist when the first rule brings in
  // the status field. Owners gets no rule for missing features, which a later test relies on.
  void SetUp() override {
    parcels_ = MakeClass(u"Parcels", true, 3);
    owners_ = MakeClass(u"Owners", false, 2);
    int32_t id = -1;
    Must(IAttributeRulesPtr(parcels_)->AddAttributeRule(
        ReviewRule(u"Looked", qeltVECVisualReviewFeature), &id));
    Must(IAttributeRulesPtr(parcels_)->AddAttributeRule(
        ReviewRule(u"Missing", qeltVECVisualReviewMissingFeature), &id));
    Must(IAttributeRulesPtr(owners_)->AddAttributeRule(
        ReviewRule(u"Checked", qeltVECVisualReviewFeature), &id));
    parcelsId_ = ClassId(parcels_);
    ownersId_ = ClassId(owners_);
  }

  // Makes a tracked class with a global id and the given number of rows, whose object ids run from
  // 1. A class with shapes has to be made as a feature class; the other is a plain table.
  ITablePtr MakeClass(TextView name, bool withShapes, int rows) {
    // The owners' ids have 64 bits.
    std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID", withShapes ? 4 : 8),
                                     MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                                     MakeField(u"Editor", qeltFieldTypeString, {.length = 255})};
    ITablePtr table;
    if (withShapes) {
      fields.push_back(MakeGeometryField(u"Shape", qeltGeometryPolygon, reference_));
      IFeatureClassPtr features;
      Must(workspace_.Features()->CreateFeatureClass(name, MakeFields(fields), nullptr, nullptr,
                                                     qeltFTSimple, u"Shape", {}, &features));
      table = ITablePtr(features);
    } else {
      table = workspace_.CreateTable(name, fields, kObjectClass);
    }
    // Validation rules are refused on a class without editor tracking, so this has to come before
    // SetUp adds them.
    Must(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
    for (int i = 0; i < rows; ++i) {
      IRowPtr row;
      Must(table->CreateRow(&row));
      // The parcels are unit boxes ten units apart, at x = 0, 10 and 20, so no two share a place.
      const double x = 10.0 * i;
      if (withShapes) Must(IFeaturePtr(row)->putref_Shape(MakeBox({x, 0, x + 1, 1}, reference_)));
      Must(row->Store());
    }
    return table;
  }

  static int32_t ClassId(ITable* table) {
    int32_t id = -1;
    Must(IObjectClassPtr(table)->get_ObjectClassID(&id));
    return id;
  }

  // Goes through the interface of the workspace, as a client would, and returns the result
  // unchecked so that tests can expect failures.
  HRESULT Insert(qeltValidationErrorCategory category, IArray* parameters) {
    return IWorkspaceVisualReviewCppPtr(workspace_.Get())
        ->InsertVisualReviewErrors(category, parameters);
  }

  std::string Sql(const std::string& sql) const { return workspace_.PlainSql(sql); }
  /// The rows of an error table, by the id of the row in error.
  std::string Errors(const std::string& kind) const {
    // The kind is Point, Line, Polygon or Object. Columns are joined by "|" and rows by line
    // breaks, in the order selected here, and an empty table gives an empty string.
    return Sql(
        "SELECT FeatureObjectID, ErrorNumber, RuleName, ErrorMessage, RuleDescription, "
        "Severity, ErrorStatus, ErrorPhase, IsException, Category FROM KIV_Validation" +
        kind + "Errors ORDER BY FeatureObjectID, ErrorNumber");
  }

  // The workspace comes first, so it is built before the tables and destroyed after them.
  TempWorkspace workspace_{SchemaForm::kCatalog};
  ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  ITablePtr parcels_, owners_;
  int32_t parcelsId_ = -1, ownersId_ = -1;
};

TEST_F(VisualReview, RecordsErrorsOnFeaturesInTheTableOfTheirShape) {
  IRowPtr unshaped;  // parcel 4, which the object table takes
  ASSERT_OK(parcels_->CreateRow(&unshaped));
  ASSERT_OK(unshaped->Store());
  // An info has its own object id and attributes, so one error can carry a different message for
  // each row.
  const IPropertySetPtr info = MakePropertySet(
      {{u"objectId", Variant(int64_t{2})}, {u"attributes", Variant(Attributes(u"Misspelt", 3))}});
  const IPropertySetPtr infos = MakePropertySet({{u"id", Variant(ownersId_)},
                                                 {u"objectIds", Ids({1, 2})},
                                                 {u"errorInfos", Objects({IUnknownPtr(info)})}});
  // Id 99 names no parcel and is passed over without failing the call. Parcel 3 appears under two
  // types and gets an error for each.
  ASSERT_OK(Insert(qeltVECVisualReviewFeature,
                   Parameters({{1, {FeatureError(parcelsId_, {1, 3, 4, 99}, u"Corner off"), infos}},
                               {4, {FeatureError(parcelsId_, {3}, u"Wrong use", 1)}}})));

  // Type 1 gives 1000 + 1 = 1001 and type 4 gives 1004. Parcel 4 has no shape and so is absent
  // here; its error is in the object table below.
  EXPECT_EQ(Errors("Polygon"),
            "1|1001|Looked|Looked found|Corner off|2|1|2|0|11\n"
            "3|1001|Looked|Looked found|Corner off|2|1|2|0|11\n"
            "3|1004|Looked|Looked found|Wrong use|1|1|2|0|11");
  // The infos stand for the error: its own ids are not used.
  EXPECT_EQ(Errors("Object"),
            "2|1001|Checked|Checked found|Misspelt|3|1|2|0|11\n"
            "4|1001|Looked|Looked found|Corner off|2|1|2|0|11");
  // The join shows that an error holds the global id and the object id of the same parcel, and
  // that the shape was stored too.
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM KIV_ValidationPolygonErrors e JOIN Parcels p ON "
                "p.GlobalID = e.FeatureGlobalID AND p.OBJECTID = e.FeatureObjectID WHERE "
                "e.Shape IS NOT NULL AND e.RuleType = 2"),
            "3");
  // Bit 1 of the status says that the row has an error. The mask hides the other bits, which ask
  // for validation or calculation. Parcel 2 was not reported and has 0.
  EXPECT_EQ(Sql("SELECT VALIDATIONSTATUS & 1 FROM Parcels ORDER BY OBJECTID"), "1\n0\n1\n1");
  // Owner 1 stays at 0 although it is in the ids of the error, because the infos name owner 2
  // alone.
  EXPECT_EQ(Sql("SELECT VALIDATIONSTATUS & 1 FROM Owners ORDER BY OBJECTID"), "0\n1");
  EXPECT_EQ(Errors("Point") + Errors("Line"), "");
}

TEST_F(VisualReview, UpdatesAStoredErrorUnlessItIsAnException) {
  // The error type and the parcels stay the same from call to call, so a second review meets the
  // errors stored by the first.
  const auto review = [&](TextView message, int32_t severity) {
    return Insert(qeltVECVisualReviewFeature,
                  Parameters({{2, {FeatureError(parcelsId_, {1, 2}, message, severity)}}}));
  };
  ASSERT_OK(review(u"Gap", 2));
  // LASTUPDATE is read along with the ids, so that even a rewrite with equal values would show.
  const std::string firstIds =
      Sql("SELECT OBJECTID, LASTUPDATE FROM KIV_ValidationPolygonErrors ORDER BY OBJECTID");

  // The same review again changes nothing.
  ASSERT_OK(review(u"GAP", 2));
  EXPECT_EQ(Sql("SELECT OBJECTID, LASTUPDATE FROM KIV_ValidationPolygonErrors ORDER BY OBJECTID"),
            firstIds);

  // A reviewer accepts the error of feature 2, with the domain's true; the error of feature 1 is
  // set back by hand.
  Sql("UPDATE KIV_ValidationPolygonErrors SET IsException = 1 WHERE FeatureObjectID = 2");
  // Status 6 and phase 3 stand in for an error that someone has worked on since. The dates go into
  // both rows, to show which of them the next review clears.
  Sql("UPDATE KIV_ValidationPolygonErrors SET ErrorStatus = 6, ErrorPhase = 3 WHERE "
      "FeatureObjectID = 1");
  Sql("UPDATE KIV_ValidationPolygonErrors SET CorrectionDate = 45000, VerificationDate = 45001");
  const std::string rows = "SELECT OBJECTID FROM KIV_ValidationPolygonErrors ORDER BY OBJECTID";
  const std::string before = Sql(rows);
  ASSERT_OK(review(u"Overlap", 4));
  // The error of parcel 1 takes the new message and severity and returns to status 1 and phase 2.
  // Parcel 2 is an exception and keeps "Gap" and 2. A new message doesn't make a new error, since
  // the type and the feature are the same.
  EXPECT_EQ(Errors("Polygon"),
            "1|1002|Looked|Looked found|Overlap|4|1|2|0|11\n"
            "2|1002|Looked|Looked found|Gap|2|1|2|1|11");
  // The same ids in the same order mean that the row was updated in place, not deleted and
  // inserted again.
  EXPECT_EQ(Sql(rows), before);
  // A review starts the correction of the error it changes afresh.
  EXPECT_EQ(Sql("SELECT FeatureObjectID, CorrectionDate IS NULL, VerificationDate IS NULL FROM "
                "KIV_ValidationPolygonErrors ORDER BY FeatureObjectID"),
            "1|1|1\n2|0|0");
}

TEST_F(VisualReview, ReviewsMoreFeaturesThanOneQueryNames) {
  // Queries name at most a thousand ids: the parcels after the third span two of them.
  const int32_t count = 1003;
  ICursorPtr inserter;
  ASSERT_OK(parcels_->Insert(VARIANT_TRUE, &inserter));
  // One buffer serves all the inserts, since the parcels need nothing but a shape and may share
  // it.
  IRowBufferPtr buffer;
  ASSERT_OK(parcels_->CreateRowBuffer(&buffer));
  ASSERT_OK(IFeatureBufferPtr(buffer)->putref_Shape(MakeBox({0, 0, 1, 1}, reference_)));
  for (int32_t id = 4; id <= count; ++id) {
    Variant newId;
    ASSERT_OK(inserter->InsertRow(buffer, &newId));
  }
  // The cursor buffers its inserts, so they are flushed before the review looks for the rows.
  ASSERT_OK(inserter->Flush());
  std::vector<int64_t> ids;
  for (int64_t id = 1; id <= count; ++id) ids.push_back(id);
  const auto review = [&](TextView message) {
    return Insert(qeltVECVisualReviewFeature,
                  Parameters({{5, {FeatureError(parcelsId_, ids, message)}}}));
  };
  // The first review inserts 1003 errors and the second has to find and update them, so both the
  // search for the parcels and the search for stored errors go past one query.
  ASSERT_OK(review(u"Sliver"));
  ASSERT_OK(review(u"Spike"));
  // A stored error missed by the second review would raise the count above 1003, and one left
  // alone would lower the sum of the "Spike" descriptions.
  EXPECT_EQ(Sql("SELECT COUNT(*), COUNT(DISTINCT FeatureGlobalID), MIN(FeatureObjectID), "
                "MAX(FeatureObjectID), SUM(RuleDescription = 'Spike') FROM "
                "KIV_ValidationPolygonErrors"),
            "1003|1003|1|1003|1003");
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM Parcels WHERE VALIDATIONSTATUS & 1 = 1"), "1003");
}

TEST_F(VisualReview, PassesOverWhatItCanNotRecord) {
  // An id that names no feature, and a class whose review rule is disabled.
  ASSERT_OK(IAttributeRulesPtr(owners_)->DisableAttributeRule(u"Checked"));
  // Neither error can be recorded, yet the call succeeds: both are passed over and not treated as
  // bad input.
  ASSERT_OK(Insert(qeltVECVisualReviewFeature,
                   Parameters({{1,
                                {FeatureError(parcelsId_, {42}, u"Gone"),
                                 FeatureError(ownersId_, {1}, u"Unseen")}}})));
  EXPECT_EQ(Errors("Polygon") + Errors("Object"), "");

  // An error type outside 1 to 6 stops the call; the types before it are written.
  EXPECT_EQ(Insert(qeltVECVisualReviewFeature,
                   Parameters({{3, {FeatureError(parcelsId_, {1}, u"Kept")}},
                               {7, {FeatureError(parcelsId_, {2}, u"Unknown")}}})),
            E_INVALIDARG);
  // The entry of type 3 was stored as 1000 + 3 = 1003 before the type 7 was met, so a failed call
  // can leave errors behind.
  EXPECT_EQ(Errors("Polygon"), "1|1003|Looked|Looked found|Kept|2|1|2|0|11");
}

TEST_F(VisualReview, RefusesAnIdThatTheErrorTableCanNotHold) {
  // The error tables keep the id of the row in error in 32 bits.
  Sql("INSERT INTO Owners (OBJECTID, GlobalID, Editor) VALUES (8589934593, "
      "'{6A0E8F3C-2B1D-4C5E-9F7A-1B2C3D4E5F60}', 'x')");
  // The id is 2 to the power of 33, plus 1. Cut to 32 bits it would be 1, the id of another owner,
  // so the call must refuse it and not record the error against the wrong row.
  EXPECT_EQ(Insert(qeltVECVisualReviewFeature,
                   Parameters({{1, {FeatureError(ownersId_, {8589934593}, u"Far")}}})),
            kErrorObjectIdOverflow);
  EXPECT_EQ(Errors("Object"), "");
}

TEST_F(VisualReview, RefusesParametersItCanNotRead) {
  // The error is complete except for its attributes, so the failure can have no other cause.
  const auto noAttributes =
      MakePropertySet({{u"id", Variant(parcelsId_)}, {u"objectIds", Ids({1})}});
  // The ids are a single number where an array is expected.
  const auto notAnArray = Error(parcelsId_, u"objectIds", Variant(int64_t{1}), u"One", 1);
  // The outer array is valid, but its element is another array and not a property set.
  const IArrayPtr notASet = MakeArray(std::vector<IUnknownPtr>{IUnknownPtr(MakeArray())});
  // Missing attributes give E_FAIL, while the other cases give E_INVALIDARG.
  const struct {
    qeltValidationErrorCategory category;
    IArrayPtr parameters;
    HRESULT expected;
  } cases[] = {
      {static_cast<qeltValidationErrorCategory>(13),
       Parameters({{1, {FeatureError(parcelsId_, {1}, u"Any")}}}), E_INVALIDARG},
      {qeltVECVisualReviewFeature, nullptr, E_INVALIDARG},
      {qeltVECVisualReviewFeature, notASet, E_INVALIDARG},
      {qeltVECVisualReviewFeature, Parameters({{1, {notAnArray}}}), E_INVALIDARG},
      {qeltVECVisualReviewFeature, Parameters({{1, {noAttributes}}}), E_FAIL},
      // A bad entry after a good one: nothing at all is written.
      {qeltVECVisualReviewFeature,
       Parameters({{1, {FeatureError(parcelsId_, {1}, u"Good"), notAnArray}}}), E_INVALIDARG},
  };
  for (const auto& [category, parameters, expected] : cases) {
    EXPECT_EQ(Insert(category, parameters), expected);
  }
  // The last case holds a good error before the bad one, so an empty table shows that the errors
  // of an entry are read in full before the first is written.
  EXPECT_EQ(Errors("Polygon"), "");
  // Called directly, because the fixture's Insert can't pass a null workspace.
  EXPECT_EQ(AttributeRuleUtil::VisualReview::InsertVisualReviewErrors(
                nullptr, qeltVECVisualReviewFeature, Parameters({})),
            E_INVALIDARG);
}

TEST_F(VisualReview, RecordsMissingFeaturesOnce) {
  // Type 0 is the one that stands for a missing feature, so it is the default.
  const auto missing = [&](double x, TextView message, int32_t type = 0) {
    return Parameters(
        {{type, {MissingFeatureError(parcelsId_, MakePoint(x, 5, reference_), message)}}});
  };
  // An error is the same if both its point and its message agree, and the message ignores case. Of
  // these four calls the second adds nothing, while a new message or a new point adds a row, which
  // makes three.
  ASSERT_OK(Insert(qeltVECVisualReviewMissingFeature, missing(1, u"Hydrant")));
  ASSERT_OK(Insert(qeltVECVisualReviewMissingFeature, missing(1, u"hydrant")));
  ASSERT_OK(Insert(qeltVECVisualReviewMissingFeature, missing(1, u"Valve")));
  ASSERT_OK(Insert(qeltVECVisualReviewMissingFeature, missing(2, u"Hydrant")));
  // Records under any other type are not missing features.
  ASSERT_OK(Insert(qeltVECVisualReviewMissingFeature, missing(3, u"Ignored", 1)));

  // A missing feature has no global id: the field keeps the null one.
  EXPECT_EQ(Sql("SELECT FeatureObjectID, FeatureClassID = " + std::to_string(parcelsId_) +
                ", ErrorNumber, RuleName, RuleDescription, Severity, ErrorStatus, ErrorPhase, "
                "IsException, Category, FeatureGlobalID = '{00000000-0000-0000-0000-000000000000}' "
                "FROM KIV_ValidationPointErrors "
                "ORDER BY OBJECTID"),
            "0|1|1000|Missing|Hydrant|3|1|2|0|12|1\n"
            "0|1|1000|Missing|Valve|3|1|2|0|12|1\n"
            "0|1|1000|Missing|Hydrant|3|1|2|0|12|1");

  // Only a point can stand for a missing feature.
  const IArrayPtr area = Parameters(
      {{0, {MissingFeatureError(parcelsId_, MakeBox({0, 0, 1, 1}, reference_), u"Pond")}}});
  // The call fails as a whole, and the count below stays at the three points stored before.
  EXPECT_EQ(Insert(qeltVECVisualReviewMissingFeature, area), E_INVALIDARG);
  EXPECT_EQ(Sql("SELECT COUNT(*) FROM KIV_ValidationPointErrors"), "3");
}

TEST_F(VisualReview, FindsTheFirstEnabledRuleOfTheCategory) {
  IGPAttributeRulePtr rule;
  // "Looked" was added first but has the other category, so the search has to pass over it to
  // reach "Missing".
  ASSERT_OK(FindVisualReviewRule(parcels_, qeltVECVisualReviewMissingFeature, &rule));
  EXPECT_EQ(NameOf(rule), u"Missing");
  EXPECT_EQ(FindVisualReviewRule(owners_, qeltVECVisualReviewMissingFeature, &rule),
            kErrorAttributeRuleNotFound);
  // The pointer still held "Missing" from the call before, so a failed search clears it and leaves
  // no stale rule with the caller.
  EXPECT_FALSE(rule);
  EXPECT_EQ(FindVisualReviewRule(nullptr, qeltVECVisualReviewFeature, &rule), E_INVALIDARG);
  // A null place for the result gives E_POINTER, apart from the E_INVALIDARG of a null class.
  EXPECT_EQ(FindVisualReviewRule(parcels_, qeltVECVisualReviewFeature, nullptr), E_POINTER);
}

}  // namespace
}  // namespace morvath
