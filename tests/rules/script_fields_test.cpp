/*
 * Checks which fields a query has to fetch for an expression, which fields a loaded script reads,
 * and how a script is tried on a row made up for that purpose. The fixture builds a new workspace
 * with one point class for a test and keeps that class as a table. Field lists are compared whole,
 * so their order is checked too. Several tests pass in an output that is already filled, to show
 * whether a call clears it or adds to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/services.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/platform/services/service_locator.h"
#include "morvath/rules/definition_checks.h"
#include "morvath/rules/scripting/placeholder_rows.h"
#include "morvath/rules/scripting/script_fields.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using TamzoKivUtils::FieldNames;

class ScriptFields : public testing::Test {
 protected:
  ScriptFields() {
    IFeatureClassPtr wells;
    // An ASSERT can't be used in a constructor, so a failed creation is reported here and the test
    // body still runs.
    EXPECT_EQ(workspace_.Features()->CreateFeatureClass(
                  u"Wells",
                  MakeFields(
                      {MakeOIDField(u"OBJECTID"), MakeField(u"Depth", qeltFieldTypeInteger),
                       MakeField(u"ShapeNote", qeltFieldTypeString),
                       MakeField(u"Photo", qeltFieldTypeBlob),
                       MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(4326))}),
                  nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells),
              S_OK);
    wells_ = ITablePtr(wells);
  }

  FieldNames Query(const FieldNames& requested, TextView expression) {
    FieldNames names;
    EXPECT_EQ(TamzoKivUtils::QueryFieldsForTamzo(requested, wells_, expression, names), S_OK);
    return names;
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
  ITablePtr wells_;
};

TEST_F(ScriptFields, FetchWhatTheFunctionsAndTheRequestsNeed) {
  // No field is requested here, but Area works on a geometry, so the shape is expected beside the
  // object id.
  EXPECT_EQ(Query({}, u"return Area($feature)"), (FieldNames{u"OBJECTID", u"Shape"}));
  // A function name is found in lower case, at the end of a longer name and with blanks before its
  // parenthesis, so myarea counts as Area does.
  EXPECT_EQ(Query({}, u"return myarea  ($feature)"), (FieldNames{u"OBJECTID", u"Shape"}));
  // Reading a field in the script doesn't add it; Depth would have to be requested.
  EXPECT_EQ(Query({}, u"return $feature.Depth"), (FieldNames{u"OBJECTID"}));
  // The star brings in Depth and ShapeNote but leaves out the blob and, with no geometry function
  // in the expression, the shape.
  EXPECT_EQ(Query({u"*"}, u"1"), (FieldNames{u"OBJECTID", u"Depth", u"ShapeNote"}));
  // The prefix ignores case. It also fits Shape itself, which stays out because a pattern doesn't
  // bring in the geometry.
  EXPECT_EQ(Query({u"shape*"}, u"1"), (FieldNames{u"OBJECTID", u"ShapeNote"}));
  // A request for the object id in another case isn't listed twice, and a name the table lacks is
  // passed through as given.
  EXPECT_EQ(Query({u"objectid", u"Missing"}, u"1"), (FieldNames{u"OBJECTID", u"Missing"}));

  // With no table there is nothing to match B* against, so the pattern is dropped while A stays.
  // No shape is added either, although the expression calls Area.
  FieldNames withoutTable;
  TamzoKivUtils::QueryFieldsForTamzo({u"A", u"B*"}, nullptr, u"Area(x)", withoutTable);
  EXPECT_EQ(withoutTable, (FieldNames{u"A"}));
}

TEST_F(ScriptFields, FilterAsksForTheSameFields) {
  IQueryFilterPtr filter;
  ASSERT_OK(TamzoKivUtils::SetupQueryFilterForTamzo({u"Depth"}, wells_, &filter, u"Buffer(x, 1)"));
  BString subFields;
  ASSERT_OK(filter->get_SubFields(&subFields));
  EXPECT_EQ(ToUtf8(subFields.View()), "OBJECTID,Shape,Depth");
  // The filter still holds the object from the first call, so the check below shows that a failing
  // call clears it.
  EXPECT_EQ(TamzoKivUtils::SetupQueryFilterForTamzo({}, nullptr, &filter, u""), E_POINTER);
  EXPECT_FALSE(filter);
}

TEST_F(ScriptFields, ListTheFieldsThatTheScriptReads) {
  const auto factory = MivCore::FindService<ITamzoEngineFactory>(kTamzoEngineFactoryService);
  ITamzoScriptEnginePtr engine;
  ASSERT_TRUE(factory && SUCCEEDED(factory->CreateEngine(0, &engine)));
  ASSERT_OK(
      engine->LoadScript(u"return $feature.shapenote + $originalFeature.Depth + $feature.Depth"));
  // The old entry shows that the list is replaced, not extended.
  FieldNames names = {u"left over"};
  ASSERT_OK(AttributeRuleUtil::GetFieldsFromAttributeRule(engine, wells_, names));
  // Depth is read from both the current and the original feature but is listed once, shapenote
  // takes the class's spelling, and the order isn't that of the script.
  EXPECT_EQ(names, (FieldNames{u"Depth", u"ShapeNote"}));
}

TEST_F(ScriptFields, ScriptsAreTriedOnAPlaceholderRow) {
  // The same read of $originalFeature passes for a calculation and is refused for a validation.
  // The throwing script parses but fails when run, so the check has to evaluate a script as well.
  const struct {
    const char16_t* type;
    const char16_t* script;
    HRESULT expected;
  } cases[] = {
      {u"CALCULATION", u"return Area(Buffer($feature, 1)) > 0 && $feature.Depth == null", S_OK},
      {u"CALCULATION", u"return $originalFeature.Depth", S_OK},
      {u"VALIDATION", u"return $originalFeature.Depth", kErrorRuleOriginalFeatureNotAllowed},
      {u"CALCULATION", u"return $editContext.editType == 'NA'", S_OK},
      {u"CALCULATION", u"throw 'no'", kErrorRuleEvaluationFailed},
  };
  for (const auto& [type, script, expected] : cases) {
    BString message;
    int32_t line = -1;
    EXPECT_EQ(AttributeRuleUtil::CheckScriptExpressionSyntax(wells_, type, 0, 0, {}, script,
                                                             nullptr, &message, &line),
              expected)
        << ToUtf8(script) << ": " << ToUtf8(message.View());
  }
  BString message;
  int32_t line = -1;
  EXPECT_TRUE(FAILED(AttributeRuleUtil::CheckScriptExpressionSyntax(
      wells_, u"CALCULATION", 0, 0, {}, u"return (", nullptr, &message, &line)));
  EXPECT_FALSE(message.View().empty());
}

TEST_F(ScriptFields, PlaceholderRowsKeepOnlyTheNeededValues) {
  IRowPtr row;
  ASSERT_OK(TamzoKivUtils::CreatePlaceHolderRow(wells_, {u"shape"}, &row));
  IGeometryPtr shape;
  ASSERT_OK(IFeaturePtr(row)->get_Shape(&shape));
  ASSERT_TRUE(shape);
  EXPECT_FALSE(FlagOf(shape, &IGeometry::get_IsEmpty));
  ASSERT_OK(TamzoKivUtils::CreatePlaceHolderRow(wells_, {u"Depth"}, &row));
  ASSERT_OK(IFeaturePtr(row)->get_Shape(&shape));
  // A shape that wasn't asked for may be missing or empty; both count as not filled in.
  EXPECT_TRUE(!shape || FlagOf(shape, &IGeometry::get_IsEmpty));
}

TEST_F(ScriptFields, PlaceholderShapesSitAtTheMiddleOfTheDomain) {
  const auto classOf = [&](TextView name, qeltGeometryType type) {
    auto depth = MakeField(u"Depth", qeltFieldTypeInteger);
    depth->put_DefaultValue(Variant(7));
    auto note = MakeField(u"Note", qeltFieldTypeString, {.length = 10});
    note->put_DefaultValue(Variant(u"none"));
    IFeatureClassPtr made;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), depth, note,
                    MakeGeometryField(u"Shape", type, MakeSpatialReference(4326), true)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    return ITablePtr(made);
  };

  // A geographic domain spans -400 to 400 degrees by -90 to 90, so the triangle starts at (0, 0).
  IRowPtr row;
  ASSERT_OK(TamzoKivUtils::CreatePlaceHolderRow(classOf(u"Parcels", qeltGeometryPolygon),
                                                {u"SHAPE", u"depth"}, &row));
  IGeometryPtr shape;
  ASSERT_OK(IFeaturePtr(row)->get_Shape(&shape));
  const IPointCollectionPtr corners(shape);
  ASSERT_TRUE(corners);
  // A closed triangle of four points: the last repeats the first, the legs are one unit long and z
  // is 0.
  const std::vector<std::tuple<double, double, double>> expected = {
      {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  std::vector<std::tuple<double, double, double>> found;
  for (int32_t i = 0; i < ValueOf(corners, &IPointCollection::get_PointCount); ++i) {
    IPointPtr corner;
    ASSERT_OK(corners->get_Point(i, &corner));
    found.emplace_back(ValueOf(corner, &IPoint::get_X), ValueOf(corner, &IPoint::get_Y),
                       ValueOf(corner, &IPoint::get_Z));
  }
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(FlagOf(IZAwarePtr(shape), &IZAware::get_ZAware));

  // Only the needed fields keep the values of a new row.
  IFieldsPtr fields;
  ASSERT_OK(row->get_Fields(&fields));
  int32_t depth = -1;
  int32_t note = -1;
  ASSERT_OK(fields->FindField(u"Depth", &depth));
  ASSERT_OK(fields->FindField(u"Note", &note));
  Variant value;
  ASSERT_OK(row->get_Value(depth, &value));
  EXPECT_EQ(value, Variant(7));
  // Note has the default "none", but it wasn't among the needed names, so its value comes back
  // empty.
  ASSERT_OK(row->get_Value(note, &value));
  EXPECT_TRUE(value.IsNullOrEmpty());

  // No placeholder shape is made for a multipatch, so the call fails and clears the row left from
  // the polygon.
  EXPECT_EQ(TamzoKivUtils::CreatePlaceHolderRow(classOf(u"Solids", qeltGeometryMultiPatch),
                                                {u"Shape"}, &row),
            E_FAIL);
  EXPECT_FALSE(row);
  EXPECT_EQ(TamzoKivUtils::CreatePlaceHolderRow(nullptr, {}, &row), E_POINTER);
}

TEST(ScriptDictionaries, NameTheAttributesOfAnInnerDictionary) {
  const auto set = MakePropertySet(
      {{u"attributes", Variant(MakePropertySet({{u"A", Variant(1)}, {u"B", Variant(2)}}))},
       {u"plain", Variant(3)}});
  FieldNames names;
  ASSERT_OK(TamzoKivUtils::GetAttributesFromPropertySet(set, u"attributes", names));
  // The entry holds a number, not a dictionary. That isn't an error: the call adds nothing and
  // leaves A and B in place.
  ASSERT_OK(TamzoKivUtils::GetAttributesFromPropertySet(set, u"plain", names));
  EXPECT_EQ(names, (FieldNames{u"A", u"B"}));
  EXPECT_EQ(TamzoKivUtils::GetAttributesFromPropertySet(nullptr, u"attributes", names), E_POINTER);
}

}  // namespace
}  // namespace morvath
