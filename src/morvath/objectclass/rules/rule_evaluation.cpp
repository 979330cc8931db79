// The immediate attribute rules of a class, run on a row that is being inserted, updated or
// deleted: first the calculation rules, then the constraint rules.

#include "morvath/rules/evaluation/rule_evaluation.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/attribute_rules.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/values/property_set.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/objectclass/rules/attribute_rule_set.h"
#include "morvath/rules/evaluation/edit_context.h"
#include "morvath/rules/scripting/engine_pool.h"
#include "morvath/rules/scripting/row_binding.h"

namespace morvath {
namespace {

/// Whether the rule runs for the event among the rules of `type`.
bool RunsFor(IGPAttributeRule* rule, qeltAttributeRuleTriggeringEvent event,
             qeltAttributeRuleType type, bool skipExcluded) {
  VARIANT_BOOL triggers = VARIANT_FALSE;
  if (FAILED(rule->get_TriggeringEvent(event, &triggers)) || !triggers) return false;
  if (!FlagOf(rule, &IGPAttributeRule::get_IsEnabled)) return false;
  if (skipExcluded && FlagOf(rule, &IGPAttributeRule::get_ExcludeFromClientEvaluation)) {
    return false;
  }
  const auto ruleType = ValueOf(rule, &IGPAttributeRule::get_Type);
  return ruleType != qeltARTValidation && ruleType == type;
}

/// Marks the row as evaluated for the type; S_FALSE when it already was.
HRESULT MarkRulesDone(IRowInternal& markers, qeltAttributeRuleType type) {
  VARIANT_BOOL done = VARIANT_FALSE;
  switch (type) {
    case qeltARTCalculation:
      RETURN_IF_FAILED(markers.get_CalculationRulesDone(&done));
      return done ? S_FALSE : markers.put_CalculationRulesDone(VARIANT_TRUE);
    case qeltARTConstraint:
      RETURN_IF_FAILED(markers.get_ConstraintRulesDone(&done));
      return done ? S_FALSE : markers.put_ConstraintRulesDone(VARIANT_TRUE);
    default:
      return kErrorRuleTypeNotAllowed;
  }
}

void ClearRulesDone(IRowInternal& markers, qeltAttributeRuleType type) {
  if (type == qeltARTCalculation) markers.put_CalculationRulesDone(VARIANT_FALSE);
  if (type == qeltARTConstraint) markers.put_ConstraintRulesDone(VARIANT_FALSE);
}

/// The edit context of the event, which the class keeps for its rules' runs.
HRESULT EditContextOf(AttributeRuleSet& rules, qeltAttributeRuleTriggeringEvent event,
                      IPropertySetPtr& context) {
  const auto index = static_cast<size_t>(event);
  if (index >= std::size(rules.editContexts)) {
    return AttributeRuleUtil::GenerateEditContextPropertySet(event, &context);
  }
  if (!rules.editContexts[index]) {
    RETURN_IF_FAILED(
        AttributeRuleUtil::GenerateEditContextPropertySet(event, &rules.editContexts[index]));
  }
  context = rules.editContexts[index];
  return S_OK;
}

}  // namespace

HRESULT FdbClass::EvaluateAttributeRules(IRow* row, qeltAttributeRuleTriggeringEvent event) {
  return EvaluateAttributeRules(row, event, true);
}

HRESULT FdbClass::EvaluateAttributeRulesEx(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                           VARIANT_BOOL skipExcluded) {
  return EvaluateAttributeRules(row, event, skipExcluded != VARIANT_FALSE);
}

HRESULT FdbClass::EvaluateAttributeRulesByType(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                               qeltAttributeRuleType type) {
  return EvaluateAttributeRulesByType(row, event, type, true);
}

HRESULT FdbClass::EvaluateAttributeRulesByTypeEx(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                                 qeltAttributeRuleType type,
                                                 VARIANT_BOOL skipExcluded) {
  return EvaluateAttributeRulesByType(row, event, type, skipExcluded != VARIANT_FALSE);
}

HRESULT FdbClass::EvaluateAttributeRules(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                         bool skipExcluded) {
  RETURN_IF_FAILED(EvaluateAttributeRulesByType(row, event, qeltARTCalculation, skipExcluded));
  RETURN_IF_FAILED(EvaluateAttributeRulesByType(row, event, qeltARTConstraint, skipExcluded));
  return S_OK;
}

HRESULT FdbClass::EvaluateAttributeRulesByType(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                               qeltAttributeRuleType type, bool skipExcluded) {
  if (!row) return E_POINTER;
  VARIANT_BOOL hasRules = VARIANT_FALSE;
  RETURN_IF_FAILED(get_HasEnabledAttributeRulesByType(type, VARIANT_FALSE, &hasRules));
  return hasRules ? RunAttributeRulesOfType(row, event, type, skipExcluded) : S_OK;
}

HRESULT FdbClass::RunAttributeRulesOfType(IRow* row, qeltAttributeRuleTriggeringEvent event,
                                          qeltAttributeRuleType type, bool skipExcluded) {
  if (!row) return E_POINTER;
  const IRowInternalPtr markers(row);
  if (markers) {
    const HRESULT marked = MarkRulesDone(*markers, type);
    if (marked != S_OK) return FAILED(marked) ? marked : S_OK;
  }
  // The pool is shared with the rules that the scripts' own edits run; each holds its own lease.
  std::shared_ptr<TamzoKivUtils::TamzoEnginePool> pool;
  HRESULT result = attributeRules_->EnginePool(pool);
  if (SUCCEEDED(result)) {
    const auto engine = pool->GetEngine();
    result = engine ? S_OK : kErrorRuleRecursionTooDeep;
    IPropertySetPtr context;
    if (SUCCEEDED(result)) result = EditContextOf(*attributeRules_, event, context);
    const IClassPtr self(AsUnknown());
    // A snapshot, which stays as it is whatever the scripts' edits do to the set meanwhile.
    const std::shared_ptr<const AttributeRuleSet::Rules> rules = attributeRules_->Snapshot();
    uint32_t bound = 0;
    for (const auto& rule : *rules) {
      if (FAILED(result)) break;
      if (!RunsFor(rule, event, type, skipExcluded)) continue;
      // A rule without a script runs as one whose script is empty.
      BString script;
      rule->get_ScriptExpression(&script);
      result = engine->LoadScript(script.View());
      if (SUCCEEDED(result)) result = TamzoKivUtils::BindRow(*engine, row, rule, context, &bound);
      if (FAILED(result)) break;
      if (type == qeltARTConstraint) {
        result = AttributeRuleUtil::EvaluateAttributeConstraintRule(self, rule, event, row, engine);
      } else {
        StatusUpdates statusUpdates;
        result = AttributeRuleUtil::EvaluateAttributeCalculationRule(self, rule, event, row, engine,
                                                                     statusUpdates);
      }
    }
    if (engine) TamzoKivUtils::UnbindRow(*engine, bound);
  }
  // A row that was refused is evaluated afresh when it is stored again.
  if (FAILED(result) && markers) ClearRulesDone(*markers, type);
  return FAILED(result) ? result : S_OK;
}

}  // namespace morvath
