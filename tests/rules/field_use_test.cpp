/*
 * Tests how attribute rules are found to use a field, first in a single script and then across the
 * rules of a class. Each script is tried with a workspace and with none, and both answers must
 * agree. The class test works on a stub table whose list of rules grows as the test runs, so its
 * expectations depend on the order in which rules are added.
 */
#include "morvath/rules/field_use.h"

#include <gtest/gtest.h>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/schema/rules.h"
#include "morvath/platform/com/class_registry.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath::AttributeRuleUtil {
namespace {

TEST(FieldUse, ScriptsUseTheFieldsTheyRead) {
  const TempWorkspace workspace;
  // A name pieced together from 'Sta' and 'tus' is not followed, and StatusCode is not Status,
  // while a no-break space ends a name.
  const struct {
    const char16_t* script;
    bool usesStatus;
  } cases[] = {
      {u"return $feature['Status'] == 1", true},   {u"$feature.STATUS", true},
      {u"DomainName($feature, 'status')", true},   {u"'Status is ' + x", false},
      {u"$feature['Sta' + 'tus']", false},         {u"$feature.StatusCode", false},
      {u"return $feature.Status\u00A0== 1", true},
  };
  for (const auto& [script, usesStatus] : cases) {
    EXPECT_EQ(IsFieldInUseInExpression(workspace, u"Status", script), usesStatus) << String(script);
    EXPECT_EQ(IsFieldInUseInExpression(nullptr, u"Status", script), usesStatus);
  }
}

/// A class that holds the rules a test gives it.
class RuledClass : public StubClass {
 public:
  RuledClass() : StubClass(MakeFields({MakeOIDField(u"OBJECTID")})) {}

  // A new enumerator is made on each call, so a rule added between two queries is seen by the
  // second.
  HRESULT get_AttributeRulesByEvaluationOrder(IEnumRule** answer) override {
    return Answer(answer, MakeObject<SimpleEnumerator2<IEnumRule, IRule>>(rules));
  }

  void Add(qeltAttributeRuleType type, TextView field, TextView script, bool batch = false) {
    const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
    // A failure here leaves only this method; the calling test goes on without the rule.
    ASSERT_TRUE(rule);
    rule->put_Type(type);
    rule->put_FieldName(field);
    rule->put_ScriptExpression(script);
    rule->put_Batch(batch ? VARIANT_TRUE : VARIANT_FALSE);
    rules.push_back(IRulePtr(rule));
  }

  std::vector<IRulePtr> rules;
};

TEST(FieldUse, RulesUseTheFieldsTheyWriteAndRead) {
  const auto table = MakeObject<RuledClass>();
  const auto inUse = [&](TextView field) {
    // Starts as true, so a call that never sets the flag can't pass for "not in use".
    bool used = true;
    EXPECT_EQ(IsFieldInUse(nullptr, static_cast<ITable*>(table.Get()), field, used), S_OK);
    return used;
  };
  EXPECT_FALSE(inUse(u"Area"));

  table->Add(qeltARTCalculation, u"Area", u"return 1");
  table->Add(qeltARTConstraint, u"Owner", u"return $feature['Status'] > 0");
  EXPECT_TRUE(inUse(u"area"));
  EXPECT_TRUE(inUse(u"STATUS"));
  // The constraint names Owner, but its script reads only Status, so naming a field there is no
  // use of it.
  EXPECT_FALSE(inUse(u"Owner"));
  EXPECT_FALSE(inUse(u"VALIDATIONSTATUS"));

  table->Add(qeltARTValidation, {}, u"return true", true);
  EXPECT_TRUE(inUse(u"ValidationStatus"));
}

}  // namespace
}  // namespace morvath::AttributeRuleUtil
