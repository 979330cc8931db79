/*
 * These tests cover the step that turns table parameters in a rule's script into table names. It
 * looks up each $ruleparameters name in the rule's check parameters, writes the value into the
 * script as a quoted text and stores the script back in the rule. If it fails, the rule keeps its
 * script.
 */
#include "morvath/rules/quality/rule_parameters.h"

#include <gtest/gtest.h>

#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/errors/tables.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"

namespace morvath::AttributeRuleUtil {
namespace {

// Either argument may be empty or null, which the refusal tests use to build incomplete rules.
IGPAttributeRulePtr RuleWith(TextView script, IPropertySet* parameters) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  rule->put_Type(qeltARTConstraint);
  rule->put_ScriptExpression(script);
  rule->putref_CheckParameters(parameters);
  return rule;
}

TEST(RuleParameters, ResolveTheTablesOfARulesScript) {
  const auto parameters = MakePropertySet({{u"Parcels", u"Lots"}, {u"Count", 3}});
  const auto rule = RuleWith(
      u"return Count(FeatureSetByName($datastore, $ruleparameters.Parcels, ['*']))", parameters);
  ASSERT_EQ(ReplaceMonikerRuleParametersInScript(rule), S_OK);
  EXPECT_EQ(TextOf(rule, &IGPAttributeRule::get_ScriptExpression),
            u"return Count(FeatureSetByName($datastore, 'Lots', ['*']))");

  // A script that uses no parameters is a success and stays as it is.
  const auto plain = RuleWith(u"return 1", parameters);
  EXPECT_EQ(ReplaceMonikerRuleParametersInScript(plain), S_OK);
  EXPECT_EQ(TextOf(plain, &IGPAttributeRule::get_ScriptExpression), u"return 1");
}

TEST(RuleParameters, RefuseWhatCantBeResolvedAndLeaveTheRule) {
  const auto parameters = MakePropertySet({{u"Count", 3}});
  // Count is in the set, but its value is the number 3 and not a table name. The parameter's name
  // goes into the error text.
  const char16_t* script = u"FeatureSetByName($datastore, $ruleparameters.Count)";
  const auto rule = RuleWith(script, parameters);
  TakeErrorText();  // what an earlier test left behind
  EXPECT_EQ(ReplaceMonikerRuleParametersInScript(rule), kErrorTableNotFound);
  EXPECT_EQ(TakeErrorText(), "Count\n");
  EXPECT_EQ(TextOf(rule, &IGPAttributeRule::get_ScriptExpression), script);

  // An unknown prefix such as $p counts as a table that is not found, while a first argument other
  // than $datastore is an invalid argument.
  EXPECT_EQ(ReplaceMonikerRuleParametersInScript(
                RuleWith(u"FeatureSetByName($datastore, $p.A)", parameters)),
            kErrorTableNotFound);
  EXPECT_EQ(ReplaceMonikerRuleParametersInScript(
                RuleWith(u"FeatureSetByName($store, $ruleparameters.A)", parameters)),
            E_INVALIDARG);
  EXPECT_EQ(ReplaceMonikerRuleParametersInScript(RuleWith(script, nullptr)), E_INVALIDARG);
  EXPECT_EQ(ReplaceMonikerRuleParametersInScript(RuleWith(u"", parameters)), E_INVALIDARG);
  EXPECT_EQ(ReplaceMonikerRuleParametersInScript(nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace morvath::AttributeRuleUtil
