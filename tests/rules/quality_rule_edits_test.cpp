// Data-quality rules added to a class and altered there: what happens to their check parameters and
// their scripts, what they then check on edits, and what a copy into another workspace keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/rules/attribute_rule_copy.h"
#include "morvath/rules/quality/check_scripts.h"
#include "morvath/rules/quality/quality_rules.h"
#include "morvath/workspace/fdb_workspace.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A data-quality rule as an import makes it: the script is the embedded one of its check.
IGPAttributeRulePtr QualityRule(TextView name, qeltAttributeRuleType type, int32_t category,
                                const std::vector<NamedValue>& parameters) {
  // The set is filled first because the script is generated from the parameters and the type.
  // Failures are reported with EXPECT_OK, since gtest's ASSERT macros can't be used in a function
  // that returns a value.
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  const IPropertySetPtr set = MakePropertySet();
  for (const auto& [key, value] : parameters) set->SetProperty(key, value);
  BString script;
  EXPECT_OK(AttributeRuleUtil::GetVettorScriptExpression(set, type, &script));
  rule->put_Name(name);
  rule->put_Type(type);
  rule->put_Category(category);
  rule->putref_CheckParameters(set);
  rule->put_ScriptExpression(script.View());
  rule->put_ErrorNumber(42);
  // The name doubles as the error message, so a reported failure can be traced to its rule.
  rule->put_ErrorMessage(name);
  // Validation rules get batch and severity but no triggering event; the other types fire on
  // insert and update. A test that expects Store to be refused therefore needs a constraint rule.
  if (type == qeltARTValidation) {
    rule->put_Batch(VARIANT_TRUE);
    rule->put_Severity(3);
  } else {
    rule->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
    rule->put_TriggeringEvent(qeltARTEUpdate, VARIANT_TRUE);
  }
  return rule;
}

/// A rule that the class's features must not intersect those of the class that it compares with.
IGPAttributeRulePtr NoneIntersecting(TextView name, qeltAttributeRuleType type, TextView compared) {
  // The category is fixed at 7 and every value is passed as text, numbers included. The compared
  // name goes in exactly as the caller spells it, so a test can pass a spelling that differs in
  // case from the class's own.
  return QualityRule(name, type, 7,
                     {{u"VettorRuleType", u"3"},
                      {u"featurestocompare", Variant(compared)},
                      {u"spatialrelation", u"intersects"},
                      {u"tolerance", u"-1"}});
}

String Parameter(IGPAttributeRule* rule, TextView key) {
  // Booleans are spelled out as "true" or "false", so an expectation holds whether the rule keeps
  // the flag as text or as a VT_BOOL. A value of some other type gives an empty string, the same
  // as an empty text value.
  const Variant value = PropertyOf(ObjectOf(rule, &IGPAttributeRule::get_CheckParameters), key);
  return value.vt == VT_BSTR   ? String(TextOf(value))
         : value.vt == VT_BOOL ? String(value.boolVal ? u"true" : u"false")
                               : String();
}

String ScriptOf(IGPAttributeRule* rule) {
  return TextOf(rule, &IGPAttributeRule::get_ScriptExpression);
}

/// The id of the class's item in the workspace's catalog, as plain SQL reads it.
String CatalogId(const TempWorkspace& workspace, const std::string& name) {
  return FromUtf8(workspace.PlainSql("SELECT UUID FROM KIV_Items WHERE Name = '" + name + "'"));
}

// gtest builds a new fixture object for each test, so every test starts with a workspace of its
// own. That is why tests can reuse names such as Parcels and can expect rule ids to count from 1.
class QualityRuleEdits : public testing::Test {
 protected:
  ITablePtr MakeClass(const TempWorkspace& workspace, TextView name, qeltGeometryType shape) const {
    IFeatureClassPtr features;
    EXPECT_OK(workspace.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", shape, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &features));
    // The editor field is named through the schema edit interface once the class exists, and it
    // has to match the Editor field created above. Every class made here is set up this way before
    // a test adds a rule to it.
    EXPECT_OK(IClassSchemaEdit4Ptr(features)->put_EditorFieldName(u"Editor"));
    return ITablePtr(features);
  }

  // Inserts a new row, so it sets off rules that trigger on insert. The result of the row's own
  // Store is handed back unchanged, which is how a test sees kErrorConstraintViolated; a failure
  // to create the row or to set its shape returns earlier.
  static HRESULT Store(ITable* table, IGeometry* shape) {
    IRowPtr row;
    RETURN_IF_FAILED(table->CreateRow(&row));
    RETURN_IF_FAILED(IFeaturePtr(row)->putref_Shape(shape));
    return row->Store();
  }

  // Reads the rule back from the class by name, so tests look at what the class kept and not at
  // the object they passed in. Call it again after an alter or a reopen.
  static IGPAttributeRulePtr Held(ITable* table, TextView name) {
    IGPAttributeRulePtr rule;
    EXPECT_OK(IAttributeRulesPtr(table)->get_AttributeRuleByName(name, &rule));
    return rule;
  }

  /// A copy of the held rule with a check parameter of its own, as a caller that alters it makes.
  static IGPAttributeRulePtr ChangedCopy(ITable* table, TextView name, TextView key,
                                         const Variant& value) {
    IGPAttributeRulePtr copy;
    // The rule and its parameter set are cloned separately. Changing the set obtained from the
    // copied rule directly could reach the held rule too if both shared one set, and a refused
    // alter would then seem to have had an effect.
    EXPECT_OK(CloneObject(Held(table, name), &copy));
    IPropertySetPtr parameters;
    EXPECT_OK(CloneObject(ObjectOf(copy, &IGPAttributeRule::get_CheckParameters), &parameters));
    EXPECT_OK(parameters->SetProperty(key, value));
    EXPECT_OK(copy->putref_CheckParameters(parameters));
    return copy;
  }

  // Class ids belong to a workspace, so the copy tests ask the source and the target separately
  // for the id of their Parcels class.
  static int32_t ClassId(const TempWorkspace& workspace) {
    return ValueOf(IObjectClassPtr(workspace.OpenTable(u"Parcels")),
                   &IObjectClass::get_ObjectClassID, -1);
  }

  // Classes and test shapes share this one reference, so the coordinates written in the tests can
  // be compared directly.
  ISpatialReferencePtr reference_ = MakeSpatialReference(32633);
  TempWorkspace workspace_{SchemaForm::kCatalog};
};

// Each case stores one shape in a class with one constraint rule. kErrorConstraintViolated means
// that the check flagged the shape, S_OK that it let the shape pass.
TEST_F(QualityRuleEdits, EachEmbeddedCheckRunsOnTheEditsOfItsClass) {
  // One open part with three vertices, a right angle at (10, 0) and a length of 20. So 90 degrees
  // is under the minimum of 100 and 3 vertices are fewer than 5, both violations, while 1 part is
  // not more than 1 and a length of 20 is not more than 100, which both pass.
  const IGeometryPtr corner = MakeLine({{0, 0}, {10, 0}, {10, 10}}, reference_);
  // The first two vertices lie 0.1 apart, inside the tolerance of 0.5 that the duplicate vertex
  // case gives as "0,5".
  const IGeometryPtr crowded = MakeLine({{0, 0}, {0.1, 0}, {10, 0}}, reference_);
  // Its area of 1 is less than the limit of 2.5, which violates the area rule. In the boundary
  // case it is the only polygon of its class, so it has no neighbour to share a boundary with.
  const IGeometryPtr square = MakeBox({0, 0, 1, 1}, reference_);
  const struct {
    qeltVettorRuleType type;
    int32_t category;
    std::vector<NamedValue> parameters;
    // A plain pointer that owns nothing: the smart pointers declared above the table keep the
    // shapes alive while the cases run.
    IGeometry* shape;
    HRESULT expected;
  } cases[] = {
      {qeltVettorCutbacks, 6, {{u"minimumangle", u"100"}}, corner, kErrorConstraintViolated},
      {qeltVettorMonotonicity,
       7,
       {{u"monotonicityevaluationtype", u"evaluatenone"}},
       corner,
       kErrorConstraintViolated},
      // Read with its decimal comma the tolerance would be no number, and nothing too close.
      {qeltVettorDuplicateVertex,
       8,
       {{u"tolerance", u"0,5"}, {u"unit", u"meter"}},
       crowded,
       kErrorConstraintViolated},
      {qeltVettorPartCount,
       6,
       {{u"evaluationgoal", u"is greater than"}, {u"partcountvaluelimit", u"1"}},
       corner,
       S_OK},
      {qeltVettorPolygonPerimeterArea,
       7,
       {{u"polygonevaluationgeometry", u"polygon"},
        {u"polygonevaluationtype", u"evaluatearea"},
        {u"evaluationgoal", u"is less than"},
        {u"polygonevaluationvaluelimit", u"2,5"},
        {u"areaunit", u"square-meter"}},
       square,
       kErrorConstraintViolated},
      {qeltVettorVertexCount,
       8,
       {{u"evaluationgoal", u"is less than"}, {u"vertexcountvaluelimit", u"5"}},
       corner,
       kErrorConstraintViolated},
      {qeltVettorPolylineLength,
       6,
       {{u"polylineevaluationgeometry", u"polyline"},
        {u"evaluationgoal", u"is greater than"},
        {u"polylineevaluationvaluelimit", u"100"},
        {u"unit", u"meter"}},
       corner,
       S_OK},
      {qeltVettorPolylineClosesOnSelf,
       7,
       {{u"searchgoal", u"unclosed"}},
       corner,
       kErrorConstraintViolated},
      {qeltVettorUnnecessaryPolygonBoundary, 8, {}, square, S_OK},
      {qeltVettorUnnecessaryNode, 6, {}, corner, S_OK},
  };
  // Numbers the classes Class1, Class2 and so on. With a class for each case, no rule or row of
  // one case can affect the result of another.
  int32_t n = 0;
  for (const auto& [type, category, own, shape, expected] : cases) {
    const std::string label = "rule type " + std::to_string(type);
    // The table is const, so the parameters are copied before the rule type is added to them, as
    // decimal text like the other values.
    std::vector<NamedValue> parameters = own;
    parameters.emplace_back(u"VettorRuleType", Variant(FromUtf8(std::to_string(type))));
    // The class takes its geometry type from the shape, so the line cases get a polyline class and
    // the square gets a polygon class.
    qeltGeometryType shapeType = qeltGeometryNull;
    shape->get_GeometryType(&shapeType);
    const ITablePtr table =
        MakeClass(workspace_, FromUtf8("Class" + std::to_string(++n)), shapeType);
    int32_t id = -1;
    // A rule that can't be added ends the test here, because storing a shape in a class without
    // the rule would say nothing about the check.
    ASSERT_OK(IAttributeRulesPtr(table)->AddAttributeRule(
        QualityRule(u"Check", qeltARTConstraint, category, parameters), &id))
        << label;
    EXPECT_EQ(Store(table, shape), expected) << label;
  }
}

// Stores no rows: it compares only the result of adding each rule and the release that the class
// then reports for it. The first and fourth cases have the same parameters and differ in category
// alone, 7 giving release 4 and 6 giving release 5; under category 9 those parameters are refused.
TEST_F(QualityRuleEdits, NeedTheReleaseOfTheirScriptOrOfTheirCheck) {
  // Every script here needs language 1.0.0, which release 4 reads.
  const struct {
    const char* label;
    qeltAttributeRuleType type;
    int32_t category;
    std::vector<NamedValue> parameters;
    HRESULT result;
    // Compared only when the rule is added, so the -1 of the refused case is never read.
    int32_t release;
  } cases[] = {
      {"script rule",
       qeltARTConstraint,
       7,
       {{u"VettorRuleType", u"0"}, {u"minimumangle", u"9"}},
       S_OK,
       4},
      {"script rule with its check's release",
       qeltARTConstraint,
       6,
       {{u"VettorRuleType", u"0"}, {u"minimumangle", u"9"}, {u"unit", u"degree"}},
       S_OK,
       5},
      {"script rule whose check needs more",
       qeltARTConstraint,
       6,
       {{u"VettorRuleType", u"18"}, {u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}},
       S_OK,
       14},
      {"script rule with a check of no release",
       qeltARTConstraint,
       6,
       {{u"VettorRuleType", u"0"}, {u"minimumangle", u"9"}},
       S_OK,
       5},
      {"compiled check",
       qeltARTConstraint,
       9,
       {{u"VettorRuleType", u"0"}, {u"minimumangle", u"9"}, {u"unit", u"degree"}},
       S_OK,
       7},
      {"compiled check of no release",
       qeltARTConstraint,
       9,
       {{u"VettorRuleType", u"0"}, {u"minimumangle", u"9"}},
       E_FAIL,
       -1},
      {"visual review", qeltARTValidation, 11, {{u"VettorRuleType", u"38"}}, S_OK, 14},
  };
  // One class serves all cases, since each rule gets a name of its own and no row is stored that
  // the rules could act on.
  const ITablePtr lines = MakeClass(workspace_, u"Lines", qeltGeometryPolyline);
  int32_t n = 0;
  for (const auto& [label, type, category, parameters, result, release] : cases) {
    const String name = FromUtf8("Rule" + std::to_string(++n));
    int32_t id = -1;
    EXPECT_EQ(IAttributeRulesPtr(lines)->AddAttributeRule(
                  QualityRule(name, type, category, parameters), &id),
              result)
        << label;
    if (FAILED(result)) continue;
    EXPECT_EQ(ValueOf(Held(lines, name), &IGPAttributeRule::get_RequiredVersion), release) << label;
  }
}

TEST_F(QualityRuleEdits, ASpatialRelationNamesTheClassItComparesWith) {
  const ITablePtr wells = MakeClass(workspace_, u"Wells", qeltGeometryPoint);
  const ITablePtr parcels = MakeClass(workspace_, u"Parcels", qeltGeometryPolygon);
  // The well lies inside the first parcel stored below, 0 to 10, and outside the second, 20 to 30.
  ASSERT_OK(Store(wells, MakePoint(5, 5, reference_)));
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(parcels)->AddAttributeRule(
      QualityRule(u"Dry", qeltARTConstraint, 7,
                  {{u"VettorRuleType", u"3"},
                   {u"featurestocompare", u"Wells"},
                   {u"spatialrelation", u"intersects"},
                   {u"tolerance", u"-1"},
                   {u"invertrelation", u"false"}}),
      &id));

  IGPAttributeRulePtr held = Held(parcels, u"Dry");
  EXPECT_TRUE(Contains(ScriptOf(held), u"FeatureSetByName($datastore, 'Wells', ['*'], true)"));
  // The class keeps two forms of the script: the plain one spells the compared class's name, this
  // one has its catalog id in the same place. The text searched for ends after the id, so whatever
  // follows it is left open.
  const String withIds = TextOf(held, &IGPAttributeRule::get_ScriptExpressionWithIds);
  EXPECT_TRUE(Contains(withIds, u"FeatureSetByName($datastore, '" + CatalogId(workspace_, "Wells")))
      << ToUtf8(withIds);
  // This parameter was not passed in; the class adds it. It is false here because Wells is not the
  // class that holds the rule.
  EXPECT_EQ(Parameter(held, u"primaryissecondary"), u"false");

  EXPECT_EQ(Store(parcels, MakeBox({0, 0, 10, 10}, reference_)), kErrorConstraintViolated);
  // This parcel stays in the class and is what the overlapping one is refused against after the
  // alter.
  EXPECT_OK(Store(parcels, MakeBox({20, 20, 30, 30}, reference_)));

  // Compared with its own class, a parcel is not compared with itself.
  ASSERT_OK(IAttributeRulesPtr(parcels)->AlterAttributeRule(
      ChangedCopy(parcels, u"Dry", u"featurestocompare", Variant(u"PARCELS"))));
  // Fetched again, because the object read before the alter need not show the change.
  held = Held(parcels, u"Dry");
  EXPECT_TRUE(Contains(ScriptOf(held), u"FeatureSetByName($datastore, 'PARCELS', ['*'], true)"));
  // The class recognises itself although "PARCELS" differs in case from its name, and the script
  // above keeps the spelling that was given.
  EXPECT_EQ(Parameter(held, u"primaryissecondary"), u"true");
  // Touches no other parcel, so it could only be refused for intersecting itself.
  EXPECT_OK(Store(parcels, MakeBox({100, 100, 101, 101}, reference_)));
  // Overlaps the stored parcel between 25 and 30 on both axes. The only well is at (5, 5), so the
  // refusal has to come from the comparison with Parcels.
  EXPECT_EQ(Store(parcels, MakeBox({25, 25, 35, 35}, reference_)), kErrorConstraintViolated);

  // After reopening, the class and the rule are fetched anew, so the values below come from what
  // was stored.
  workspace_.Reopen();
  held = Held(workspace_.OpenTable(u"Parcels"), u"Dry");
  EXPECT_EQ(Parameter(held, u"primaryissecondary"), u"true");
  EXPECT_EQ(Parameter(held, u"featurestocompare"), u"PARCELS");
}

TEST_F(QualityRuleEdits, CompositeRulesShareOneIdAndRefusedAltersChangeNothing) {
  const ITablePtr parcels = MakeClass(workspace_, u"Parcels", qeltGeometryPolygon);
  const IAttributeRulesPtr rules(parcels);
  // Builds validation rules of one check that differ only in their own name and their composite's.
  // Both decimals are given with a comma, to show which of them gets repaired.
  const auto composite = [](TextView name, TextView composite) {
    return QualityRule(name, qeltARTValidation, 9,
                       {{u"VettorRuleType", u"0"},
                        {u"minimumangle", u"10,5"},
                        {u"tolerance", u"0,1"},
                        {u"iscompositerule", u"true"},
                        {u"compositerulename", composite}});
  };
  int32_t id = -1;
  ASSERT_OK(rules->AddAttributeRule(composite(u"Sharp", u"Shapes"), &id));
  // Rules and composites draw ids from one counter. Shapes takes 1 and Sharp 2; Sharper joins
  // Shapes and takes 3; Outlines is new and takes 4, which leaves 5 for Other.
  EXPECT_EQ(id, 2);  // the composite took 1
  ASSERT_OK(rules->AddAttributeRule(composite(u"Sharper", u"Shapes"), &id));
  EXPECT_EQ(id, 3);
  ASSERT_OK(rules->AddAttributeRule(composite(u"Other", u"Outlines"), &id));
  EXPECT_EQ(id, 5);

  const struct {
    const char16_t* rule;
    const char16_t* compositeId;
  } expected[] = {{u"Sharp", u"1"}, {u"Sharper", u"1"}, {u"Other", u"4"}};
  for (const auto& [name, compositeId] : expected) {
    const IGPAttributeRulePtr held = Held(parcels, name);
    // The composite's id is not among the parameters passed in; adding the rule writes it, looked
    // up by the composite's name.
    EXPECT_EQ(Parameter(held, u"compositeruleid"), compositeId) << ToUtf8(name);
    // Only the check's own decimal parameters are repaired.
    EXPECT_EQ(Parameter(held, u"minimumangle"), u"10.5");
    EXPECT_EQ(Parameter(held, u"tolerance"), u"0,1");
    EXPECT_EQ(ValueOf(held, &IGPAttributeRule::get_RequiredVersion), 11) << ToUtf8(name);
  }

  ASSERT_OK(rules->AlterAttributeRule(
      ChangedCopy(parcels, u"Sharper", u"minimumangle", Variant(u"20,5"))));
  IGPAttributeRulePtr held = Held(parcels, u"Sharper");
  // An alter repairs the decimal comma just as an add does, and the rule stays in its composite
  // under the same id.
  EXPECT_EQ(Parameter(held, u"minimumangle"), u"20.5");
  EXPECT_EQ(Parameter(held, u"compositeruleid"), u"1");
  EXPECT_EQ(ValueOf(held, &IGPAttributeRule::get_RequiredVersion), 11);

  // Both refused alters also carry a minimum angle of 1. If a refused alter were applied in part,
  // the angle read at the end would be 1 and not 20.5.
  IGPAttributeRulePtr reordered = ChangedCopy(parcels, u"Sharper", u"minimumangle", Variant(u"1"));
  reordered->put_EvaluationOrder(1);
  EXPECT_EQ(rules->AlterAttributeRule(reordered), kErrorRulePropertyNotAlterable);
  IGPAttributeRulePtr bare = ChangedCopy(parcels, u"Sharper", u"minimumangle", Variant(u"1"));
  bare->putref_CheckParameters(nullptr);
  EXPECT_EQ(rules->AlterAttributeRule(bare), E_INVALIDARG);
  // Replacing the set with null also drops the composite's name, which is held only there. The
  // count of 3 at the end shows that the refused rule was not kept.
  IGPAttributeRulePtr unchecked = composite(u"Unchecked", u"Shapes");
  unchecked->putref_CheckParameters(nullptr);
  EXPECT_EQ(rules->AddAttributeRule(unchecked, &id), E_INVALIDARG);

  workspace_.Reopen();
  const ITablePtr reopened = workspace_.OpenTable(u"Parcels");
  held = Held(reopened, u"Sharper");
  EXPECT_EQ(Parameter(held, u"minimumangle"), u"20.5");
  // Sharper was the second rule added, so its order is still 2 and not the 1 that the refused
  // alter asked for. The order is counted apart from the id, which is 3.
  EXPECT_EQ(ValueOf(held, &IGPAttributeRule::get_EvaluationOrder), 2);
  EXPECT_EQ(ValueOf(IAttributeRulesPtr(reopened), &IAttributeRules::get_AttributeRuleCount), 3);
}

TEST_F(QualityRuleEdits, ACopiedRuleComparesWithTheTargetsClass) {
  TempWorkspace target(SchemaForm::kCatalog);
  for (const TempWorkspace* workspace : {&workspace_, &target}) {
    MakeClass(*workspace, u"Wells", qeltGeometryPoint);
    MakeClass(*workspace, u"Parcels", qeltGeometryPolygon);
  }
  // Only the target's Wells holds a point. A copy that still looked at the source's class would
  // find no well and let the first parcel below pass.
  ASSERT_OK(Store(target.OpenTable(u"Wells"), MakePoint(5, 5, reference_)));
  const ITablePtr source = workspace_.OpenTable(u"Parcels");
  int32_t id = -1;
  ASSERT_OK(IAttributeRulesPtr(source)->AddAttributeRule(
      NoneIntersecting(u"Dry", qeltARTConstraint, u"Wells"), &id));

  // The last argument pairs a class name in the source with the name of its counterpart in the
  // target; here both are the same.
  ASSERT_OK(KivCopyUtil::CopyAttributeRules(workspace_, target, ClassId(workspace_),
                                            ClassId(target), {{u"Wells", u"Wells"}}));
  const ITablePtr copied = target.OpenTable(u"Parcels");
  const IGPAttributeRulePtr rule = Held(copied, u"Dry");
  const String withIds = TextOf(rule, &IGPAttributeRule::get_ScriptExpressionWithIds);
  // The name Wells is right in both workspaces, so only the catalog id shows which class the
  // script is bound to.
  EXPECT_TRUE(Contains(withIds, CatalogId(target, "Wells"))) << ToUtf8(withIds);
  EXPECT_FALSE(Contains(withIds, CatalogId(workspace_, "Wells")));
  EXPECT_EQ(Parameter(rule, u"featurestocompare"), u"Wells");
  EXPECT_EQ(Store(copied, MakeBox({0, 0, 10, 10}, reference_)), kErrorConstraintViolated);
  EXPECT_OK(Store(copied, MakeBox({20, 20, 30, 30}, reference_)));
}

TEST_F(QualityRuleEdits, ACopiedRuleComparesWithTheClassItsCopyIsNamed) {
  // The target holds a class of the old name too, which the copy must not pick up.
  TempWorkspace target(SchemaForm::kCatalog);
  MakeClass(workspace_, u"Wells", qeltGeometryPoint);
  MakeClass(target, u"Wells", qeltGeometryPoint);
  MakeClass(target, u"Springs", qeltGeometryPoint);
  for (const TempWorkspace* workspace : {&workspace_, &target}) {
    MakeClass(*workspace, u"Parcels", qeltGeometryPolygon);
  }
  // The two points are placed so that a mix-up shows twice: bound to Springs, the copy refuses the
  // box from 0 to 10 and accepts the one from 20 to 30; bound to the target's Wells, it would do
  // the opposite.
  ASSERT_OK(Store(target.OpenTable(u"Springs"), MakePoint(5, 5, reference_)));
  ASSERT_OK(Store(target.OpenTable(u"Wells"), MakePoint(25, 25, reference_)));
  const ITablePtr source = workspace_.OpenTable(u"Parcels");
  // The rules name the class "wells" while the copy is told about "Wells", so the match has to
  // ignore case. The validation rule has no triggering event, so only its parameter is checked,
  // not its effect on a store.
  for (const auto type : {qeltARTConstraint, qeltARTValidation}) {
    const TextView name = type == qeltARTConstraint ? u"Dry" : u"DryLater";
    int32_t id = -1;
    ASSERT_OK(
        IAttributeRulesPtr(source)->AddAttributeRule(NoneIntersecting(name, type, u"wells"), &id));
  }

  ASSERT_OK(KivCopyUtil::CopyAttributeRules(workspace_, target, ClassId(workspace_),
                                            ClassId(target), {{u"Wells", u"Springs"}}));
  const ITablePtr copied = target.OpenTable(u"Parcels");
  for (const auto* name : {u"Dry", u"DryLater"}) {
    EXPECT_EQ(Parameter(Held(copied, name), u"featurestocompare"), u"Springs") << ToUtf8(name);
    // The copy must leave the source's rules as they were, down to the spelling of the compared
    // name.
    EXPECT_EQ(Parameter(Held(source, name), u"featurestocompare"), u"wells");
  }
  // The constraint's script, rebuilt from its parameters, names the renamed class and runs on it.
  const String withIds =
      TextOf(Held(copied, u"Dry"), &IGPAttributeRule::get_ScriptExpressionWithIds);
  EXPECT_TRUE(Contains(withIds, CatalogId(target, "Springs"))) << ToUtf8(withIds);
  EXPECT_FALSE(Contains(withIds, CatalogId(target, "Wells")));
  EXPECT_EQ(Store(copied, MakeBox({0, 0, 10, 10}, reference_)), kErrorConstraintViolated);
  EXPECT_OK(Store(copied, MakeBox({20, 20, 30, 30}, reference_)));
}

TEST_F(QualityRuleEdits, CopiedValidationRulesRunInTheTargetAndTakeItsCompositeIds) {
  TempWorkspace target(SchemaForm::kCatalog);
  for (const TempWorkspace* workspace : {&workspace_, &target}) {
    MakeClass(*workspace, u"Parcels", qeltGeometryPolygon);
  }
  const ITablePtr destination = target.OpenTable(u"Parcels");
  // The areas are 100 and 1, on either side of the limit of 2.5 in the rule Small. Both parcels
  // are stored before the class has any rule.
  ASSERT_OK(Store(destination, MakeBox({0, 0, 10, 10}, reference_)));
  ASSERT_OK(Store(destination, MakeBox({20, 20, 21, 21}, reference_)));
  // The target has counted rule ids of its own.
  int32_t id = -1;
  ASSERT_OK(
      IAttributeRulesPtr(destination)
          ->AddAttributeRule(QualityRule(u"Own", qeltARTConstraint, 6,
                                         {{u"VettorRuleType", u"16"}, {u"searchgoal", u"any"}}),
                             &id));
  ASSERT_EQ(id, 1);

  const IAttributeRulesPtr rules(workspace_.OpenTable(u"Parcels"));
  IGPAttributeRulePtr small =
      QualityRule(u"Small", qeltARTValidation, 7,
                  {{u"VettorRuleType", u"13"}, {u"polygonevaluationvaluelimit", u"2,5"}});
  // Replaces the script that QualityRule generated. This one takes its limit from the rule's
  // parameters when it runs, so it works in the target only if the copy brings the parameters
  // along.
  small->put_ScriptExpression(
      u"return Area($feature) < Number($ruleparameters.polygonevaluationvaluelimit)");
  ASSERT_OK(rules->AddAttributeRule(small, &id));
  for (const auto* name : {u"Sharp", u"Sharper"}) {
    ASSERT_OK(rules->AddAttributeRule(QualityRule(name, qeltARTValidation, 9,
                                                  {{u"VettorRuleType", u"0"},
                                                   {u"minimumangle", u"10"},
                                                   {u"tolerance", u"1"},
                                                   {u"iscompositerule", u"true"},
                                                   {u"compositerulename", u"Shapes"}}),
                                      &id));
  }
  // In the source, Small took id 1 and the composite Shapes 2, followed by Sharp and Sharper with
  // 3 and 4.
  ASSERT_EQ(Parameter(Held(ITablePtr(rules), u"Sharp"), u"compositeruleid"), u"2");

  ASSERT_OK(KivCopyUtil::CopyAttributeRules(workspace_, target, ClassId(workspace_),
                                            ClassId(target), {}));
  // The copies share a composite id that the target counted, not the source's.
  const ITablePtr copied = target.OpenTable(u"Parcels");
  // In the target, Own already holds 1, so Small gets 2, the composite 3, Sharp 4 and Sharper 5.
  // Keeping the source's 2 as composite id would make it clash with the copy of Small.
  EXPECT_EQ(Parameter(Held(copied, u"Sharp"), u"compositeruleid"), u"3");
  EXPECT_EQ(Parameter(Held(copied, u"Sharper"), u"compositeruleid"), u"3");
  EXPECT_EQ(ValueOf(Held(copied, u"Sharper"), &IGPAttributeRule::get_ID), 5);
  EXPECT_EQ(target.PlainSql("SELECT VALIDATIONSTATUS FROM Parcels ORDER BY OBJECTID"), "2\n2");

  // The copy of the script rule finds the large parcel of the target; the compiled checks are the
  // data-quality engine's, which this run leaves out.
  ASSERT_OK(IAttributeRulesPtr(copied)->DisableAttributeRule(u"Sharp"));
  ASSERT_OK(IAttributeRulesPtr(copied)->DisableAttributeRule(u"Sharper"));
  IPropertySetPtr result;
  // The validation call is made on the concrete workspace class. Casting to a reference throws
  // std::bad_cast if the workspace is of another type, so no null check is needed.
  ASSERT_OK(dynamic_cast<FdbWorkspace&>(*target.Get())
                .EvaluateAttributeRulesInValidationService(VARIANT_FALSE, MakeLongArray({2}),
                                                           nullptr, nullptr, nullptr, VARIANT_FALSE,
                                                           nullptr, &result));
  // One error is expected, for the parcel with object id 1: its area of 100 is not less than 2.5,
  // while the other's area of 1 is. Own is a constraint rule and adds no error of its own.
  EXPECT_EQ(target.PlainSql("SELECT FeatureObjectID, RuleName FROM KIV_ValidationPolygonErrors"),
            "1|Small");
}

}  // namespace
}  // namespace morvath
