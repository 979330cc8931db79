/*
 * Builds an attribute rule object, sets its properties and hands it to the table's class. Both
 * public functions go through AddRule and differ in the rule type, the name and whether a field is
 * set. A refusal at any step throws from Must, so no later step runs.
 */
#include "support/calculation_rules.h"

#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"

namespace morvath {

namespace {

void AddRule(ITable* table, qeltAttributeRuleType type, TextView name, TextView field,
             TextView script, std::initializer_list<qeltAttributeRuleTriggeringEvent> events) {
  const auto rule = CreateObject<IGPAttributeRule>(kGPAttributeRuleClass);
  if (!rule) Must(E_NOINTERFACE);
  Must(rule->put_Name(name));
  Must(rule->put_Type(type));
  // A constraint comes with an empty field, since it judges the row and gives no field a value.
  if (!field.empty()) Must(rule->put_FieldName(field));
  for (const qeltAttributeRuleTriggeringEvent event : events) {
    Must(rule->put_TriggeringEvent(event, VARIANT_TRUE));
  }
  Must(rule->put_ScriptExpression(script));
  // A constraint also carries the error that a refused row reports: number 1, with the rule's own
  // name as the message.
  if (type == qeltARTConstraint) {
    Must(rule->put_ErrorNumber(1));
    Must(rule->put_ErrorMessage(name));
  }
  int32_t id = -1;
  Must(IAttributeRulesPtr(table)->AddAttributeRule(rule, &id));
}

}  // namespace

void AddCalculationRule(ITable* table, TextView field, TextView script,
                        std::initializer_list<qeltAttributeRuleTriggeringEvent> events) {
  AddRule(table, qeltARTCalculation, field, field, script, events);
}

void AddConstraintRule(ITable* table, TextView name, TextView script,
                       std::initializer_list<qeltAttributeRuleTriggeringEvent> events) {
  AddRule(table, qeltARTConstraint, name, {}, script, events);
}

}  // namespace morvath
