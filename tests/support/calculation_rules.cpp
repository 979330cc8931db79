#include "support/calculation_rules.h"

#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"

namespace morvath {

void AddCalculationRule(ITable* table, TextView field, TextView script,
                        std::initializer_list<qeltAttributeRuleTriggeringEvent> events) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  if (!rule) Must(E_NOINTERFACE);
  Must(rule->put_Name(field));
  Must(rule->put_Type(qeltARTCalculation));
  Must(rule->put_FieldName(field));
  for (const qeltAttributeRuleTriggeringEvent event : events) {
    Must(rule->put_TriggeringEvent(event, VARIANT_TRUE));
  }
  Must(rule->put_ScriptExpression(script));
  int32_t id = -1;
  Must(IAttributeRulesPtr(table)->AddAttributeRule(rule, &id));
}

}  // namespace morvath
