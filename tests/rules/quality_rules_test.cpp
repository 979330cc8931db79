/*
 * Pins down how attribute rules are classed by category, which script a rule type selects, how
 * decimal text in check parameters is repaired, and which validation error types a rule or a whole
 * class can yield. Most tests walk a table and put the failing row in the message. Rule builds the
 * validation rules for the array test and the error type tests, and the ErrorTypesOfRules fixture
 * supplies classes with or without a shape. Null arguments are tried too, and where both kinds
 * occur, null input gives E_INVALIDARG and a null output pointer gives E_POINTER.
 */
#include "morvath/rules/quality/quality_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/rules/quality/check_scripts.h"
#include "morvath/rules/quality/composite_rules.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath::AttributeRuleUtil {
namespace {

using ErrorTypes = std::set<qeltValidationErrorType>;

// Only the category and the check parameters vary, so a difference between two results comes from
// one of them. The type is fixed to validation, which the class-wide error type test relies on.
// The parameters may be null.
IGPAttributeRulePtr Rule(int32_t category, IPropertySet* parameters) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Name(u"Check");
  rule->put_Type(qeltARTValidation);
  rule->put_Batch(VARIANT_TRUE);
  rule->put_Category(category);
  rule->put_ScriptExpression(u"return $feature.Size < 10");
  rule->put_ErrorNumber(9);
  rule->put_ErrorMessage(u"Too large");
  rule->put_Severity(2);
  rule->putref_CheckParameters(parameters);
  return rule;
}

TEST(QualityRules, NameTheirCategories) {
  // Category 10 sits between quality categories and is none itself, so a plain range test from 6
  // to 12 would fail here. Compiled and visual review rows are quality rows as well, but no row is
  // both compiled and visual.
  const struct {
    int32_t category;
    bool quality, compiled, visualReview;
  } cases[] = {{-1, false, false, false}, {6, true, false, false},   {8, true, false, false},
               {9, true, true, false},    {10, false, false, false}, {11, true, false, true},
               {12, true, false, true},   {13, false, false, false}};
  for (const auto& [category, quality, compiled, visualReview] : cases) {
    EXPECT_EQ(IsDataVettorRule(category), quality) << category;
    EXPECT_EQ(IsDataVettorAOBasedRule(category), compiled) << category;
    EXPECT_EQ(IsDataVettorVisualReviewRule(category), visualReview) << category;
  }
}

// The rule type counts only as text: u"13" selects a script for a constraint, while the number 13
// and an empty variant are refused with E_INVALIDARG.
TEST(QualityRules, TakeTheirScriptFromTheTextRuleType) {
  const struct {
    Variant ruleType;
    qeltAttributeRuleType type;
    HRESULT result;
    qeltVettorRuleType scriptOf;  // qeltVettorInvalid: no embedded script
  } cases[] = {
      {Variant(u"13"), qeltARTConstraint, S_OK, qeltVettorPolygonPerimeterArea},
      {Variant(u"13"), qeltARTValidation, S_OK, qeltVettorInvalid},  // "return true;"
      {Variant(u"2"), qeltARTConstraint, S_OK, qeltVettorInvalid},   // the empty text
      {Variant(13), qeltARTConstraint, E_INVALIDARG, qeltVettorInvalid},
      {Variant(), qeltARTConstraint, E_INVALIDARG, qeltVettorInvalid},
  };
  for (const auto& [ruleType, type, result, scriptOf] : cases) {
    const auto parameters = MakePropertySet({{u"VettorRuleType", ruleType}});
    BString script;
    // Refused rows go on to the comparison below as well, where the fresh script must still be
    // empty.
    EXPECT_EQ(GetVettorScriptExpression(parameters, type, &script), result) << ruleType.AsString();
    String expected;
    // The expected text is fetched by rule type instead of being copied here, so editing an
    // embedded script does not break this test.
    if (scriptOf != qeltVettorInvalid) {
      BString embedded;
      ASSERT_OK(GetVettorTamzoScriptExpression(scriptOf, type, &embedded));
      expected = String(embedded);
      // Without this, two empty strings would compare equal and hide a missing script.
      EXPECT_FALSE(expected.empty());
    } else if (SUCCEEDED(result) && type == qeltARTValidation) {
      expected = u"return true;";
    }
    EXPECT_EQ(String(script), expected) << ruleType.AsString();
  }
  BString script;
  EXPECT_EQ(GetVettorScriptExpression(nullptr, qeltARTConstraint, &script), E_INVALIDARG);
  // The property set has no rule type either, so this also fixes that the null output pointer
  // decides the result.
  EXPECT_EQ(GetVettorScriptExpression(MakePropertySet({}), qeltARTConstraint, nullptr), E_POINTER);
}

// The last comma becomes the decimal point and earlier ones stay, so "1,000,5" turns into
// "1,000.5". Which names are repaired depends on the rule type: "tolerance" changes for 8 but not
// for 13. Unlike the script lookup, the rule type may be a number here; text that is no number, or
// an empty variant, leaves everything as it was.
TEST(QualityRules, WriteTheDecimalParametersOfTheirCheckWithAPoint) {
  const struct {
    Variant ruleType;
    const char16_t* name;
    Variant value;
    Variant repaired;
  } cases[] = {
      {Variant(u"13"), u"polygonevaluationvaluelimit", Variant(u"2,5"), Variant(u"2.5")},
      {Variant(u"13"), u"polygonevaluationlowerlimit", Variant(u"1,000,5"), Variant(u"1,000.5")},
      {Variant(u"13"), u"polygonevaluationupperlimit", Variant(u"7"), Variant(u"7")},
      {Variant(u"13"), u"tolerance", Variant(u"0,5"), Variant(u"0,5")},  // not a number of type 13
      {Variant(u"36"), u"uppertolerancebounds", Variant(u"0,5"), Variant(u"0.5")},
      {Variant(int32_t{8}), u"tolerance", Variant(u"0,25"), Variant(u"0.25")},
      {Variant(u"8"), u"tolerance", Variant(0.5), Variant(0.5)},  // no text to repair
      {Variant(u"eight"), u"tolerance", Variant(u"0,5"), Variant(u"0,5")},
      {Variant(), u"tolerance", Variant(u"0,5"), Variant(u"0,5")},
  };
  for (const auto& [ruleType, name, value, repaired] : cases) {
    const IPropertySetPtr parameters = MakePropertySet({{u"VettorRuleType", ruleType}});
    parameters->SetProperty(name, value);
    VettorUtilities::UpdateDoubleCheckParameters(parameters);
    // The repair works in place, so the result is read back from the same property set.
    EXPECT_EQ(PropertyOf(parameters, name), repaired)
        << ToUtf8(name) << " " << ToUtf8(TextOf(value));
    EXPECT_EQ(PropertyOf(parameters, u"VettorRuleType"), ruleType);
  }
  // Null has no result to compare; the call just has to return.
  VettorUtilities::UpdateDoubleCheckParameters(nullptr);
}

TEST(QualityRules, TellAnArrayOfVisualReviewRulesOnly) {
  const auto rules = CreateObject<IArray>(kArrayClass);
  // Starts as false so that the first expectation holds only if the call really writes true.
  bool visualOnly = false;
  ASSERT_OK(ContainsVisualVettorRulesOnly(rules, &visualOnly));
  EXPECT_TRUE(visualOnly);  // an empty array too
  rules->Add(Rule(11, nullptr));
  rules->Add(Rule(12, nullptr));
  ASSERT_OK(ContainsVisualVettorRulesOnly(rules, &visualOnly));
  EXPECT_TRUE(visualOnly);
  // One rule of another category is enough to turn the answer. The flag is still true from the
  // call before, so false has to be written as well.
  rules->Add(Rule(6, nullptr));
  ASSERT_OK(ContainsVisualVettorRulesOnly(rules, &visualOnly));
  EXPECT_FALSE(visualOnly);
  EXPECT_EQ(ContainsVisualVettorRulesOnly(nullptr, &visualOnly), E_INVALIDARG);
  EXPECT_EQ(ContainsVisualVettorRulesOnly(rules, nullptr), E_POINTER);
}

// GoogleTest builds a new fixture object for each test, so class names need to be unique only
// within one test.
class ErrorTypesOfRules : public testing::Test {
 protected:
  // Passing qeltGeometryNull gives a plain table; any other shape gives a feature class with the
  // same fields plus a geometry field.
  ITablePtr MakeClass(TextView name, qeltGeometryType shape) {
    std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                     MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                                     MakeField(u"Size", qeltFieldTypeDouble),
                                     MakeField(u"Editor", qeltFieldTypeString, {.length = 255})};
    ITablePtr table;
    if (shape == qeltGeometryNull) {
      table = workspace_.CreateTable(name, fields, kObjectClass);
    } else {
      fields.push_back(MakeGeometryField(u"Shape", shape, MakeSpatialReference(4326)));
      IFeatureClassPtr features;
      // The ASSERT macros return without a value and cannot be used in a function that returns a
      // table, so a failure here is recorded and the code runs on.
      EXPECT_OK(workspace_.Features()->CreateFeatureClass(
          name, MakeFields(fields), nullptr, nullptr, qeltFTSimple, u"Shape", {}, &features));
      table = ITablePtr(features);
    }
    EXPECT_OK(IClassSchemaEdit4Ptr(table)->put_EditorFieldName(u"Editor"));
    return table;
  }

  TempWorkspace workspace_;
};

// Rows with equal sets for both classes take their error types from the check. The other rows fall
// back to the class: polygon for Parcels, object for Owners, which has no shape.
TEST_F(ErrorTypesOfRules, FollowTheirCheckOrElseTheClassesShape) {
  const ITablePtr parcels = MakeClass(u"Parcels", qeltGeometryPolygon);
  const ITablePtr owners = MakeClass(u"Owners", qeltGeometryNull);
  const auto check = [](TextView type) { return MakePropertySet({{u"VettorRuleType", type}}); };
  // Type "0" yields lines in the cutbacks row, yet with the composite flag set the expected types
  // are those of the class's shape.
  const auto composite = MakePropertySet({{u"VettorRuleType", u"0"}, {u"iscompositerule", true}});
  const struct {
    const char* what;
    IGPAttributeRulePtr rule;
    ErrorTypes parcels, owners;
  } cases[] = {
      {"cutbacks", Rule(6, check(u"0")), {qeltVETLine}, {qeltVETLine}},
      {"spatial relation",
       Rule(7, check(u"3")),
       {qeltVETPoint, qeltVETLine, qeltVETPolygon},
       {qeltVETPoint, qeltVETLine, qeltVETPolygon}},
      {"invalid geometry",
       Rule(9, check(u"6")),
       {qeltVETObject, qeltVETPoint, qeltVETLine, qeltVETPolygon},
       {qeltVETObject, qeltVETPoint, qeltVETLine, qeltVETPolygon}},
      {"feature on feature", Rule(6, check(u"1")), {qeltVETPolygon}, {qeltVETObject}},
      {"composite", Rule(9, composite), {qeltVETPolygon}, {qeltVETObject}},
      {"not a data-quality rule", Rule(10, check(u"0")), {qeltVETPolygon}, {qeltVETObject}},
      {"without parameters", Rule(6, nullptr), {qeltVETPolygon}, {qeltVETObject}},
  };
  for (const auto& [what, rule, forParcels, forOwners] : cases) {
    ErrorTypes types;
    ASSERT_OK(GetPossibleErrorTypesByRule(parcels, rule, types));
    EXPECT_EQ(types, forParcels) << what;
    // The lookup adds to the set it is given. Without clearing, the polygon found for Parcels
    // would still be there when Owners is compared.
    types.clear();
    ASSERT_OK(GetPossibleErrorTypesByRule(owners, rule, types));
    EXPECT_EQ(types, forOwners) << what;
  }
  // Filled beforehand so that the last expectation can show that refused calls leave the set
  // untouched.
  ErrorTypes types{qeltVETLine};
  EXPECT_EQ(GetPossibleErrorTypesByRule(parcels, nullptr, types), E_INVALIDARG);
  EXPECT_EQ(GetPossibleErrorTypesByRule(nullptr, Rule(6, nullptr), types), E_INVALIDARG);
  EXPECT_EQ(types, ErrorTypes{qeltVETLine});
}

TEST_F(ErrorTypesOfRules, OfAClassComeFromItsValidationAndCalculationRules) {
  const ITablePtr wells = MakeClass(u"Wells", qeltGeometryPoint);
  ErrorTypes types;
  ASSERT_OK(GetPossibleErrorTypes(wells, types));
  // The point shape alone yields nothing; a class needs a rule before it reports an error type.
  EXPECT_EQ(types, ErrorTypes{});

  int32_t id = -1;
  // Built by hand because Rule makes validation rules only. With this one in place the class
  // reports its own shape, a point.
  const auto calculation = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  calculation->put_Name(u"Sized");
  calculation->put_Type(qeltARTCalculation);
  calculation->put_FieldName(u"Size");
  calculation->put_TriggeringEvent(qeltARTEInsert, VARIANT_TRUE);
  calculation->put_ScriptExpression(u"return 1");
  ASSERT_OK(IAttributeRulesPtr(wells)->AddAttributeRule(calculation, &id));
  ASSERT_OK(GetPossibleErrorTypes(wells, types));
  EXPECT_EQ(types, ErrorTypes{qeltVETPoint});

  const ITablePtr roads = MakeClass(u"Roads", qeltGeometryPolyline);
  // Category -1 is not a quality category, yet the validation rule still counts and contributes
  // the line of its class.
  ASSERT_OK(IAttributeRulesPtr(roads)->AddAttributeRule(Rule(-1, nullptr), &id));
  types = {qeltVETObject};  // only added to
  ASSERT_OK(GetPossibleErrorTypes(roads, types));
  // The parentheses are needed because the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(types, (ErrorTypes{qeltVETObject, qeltVETLine}));
  EXPECT_EQ(GetPossibleErrorTypes(nullptr, types), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath::AttributeRuleUtil
