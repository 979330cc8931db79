/*
 * Gathers the enabled validation rules of a table that pass a category test, and writes timed
 * messages to two logs. The rule search narrows in steps: the table must offer attribute rules,
 * must report an enabled one of the validation type, and then each rule is tested by its category.
 * Both logging functions end in the one that takes a source, so a message reaches the two logs the
 * same way from either.
 */
#include "morvath/quality/utilities/check_logging.h"

#include "morvath/core/logging/server_log.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/services/event_log.h"
#include "morvath/rules/quality/composite_rules.h"

namespace morvath::VettorUtilities {

HRESULT GetEnabledVettorRules(ITable* table, IArray** rules) {
  if (!rules) return E_POINTER;
  *rules = nullptr;
  if (!table) return E_INVALIDARG;
  // The array exists before the first early exit, so a table with no matching rules yields an
  // empty array, not null. A failure on the way returns with the out parameter still null.
  IArrayPtr found;
  RETURN_IF_FAILED(CreateObject(kArrayClass, &found));
  const IAttributeRulesPtr attributeRules(table);
  if (!attributeRules) return Answer(rules, found);
  VARIANT_BOOL has = VARIANT_FALSE;
  RETURN_IF_FAILED(
      attributeRules->get_HasEnabledAttributeRulesByType(qeltARTValidation, VARIANT_TRUE, &has));
  if (!has) return Answer(rules, found);
  IEnumRulePtr enabled;
  RETURN_IF_FAILED(
      attributeRules->get_EnabledAttributeRulesByType(qeltARTValidation, VARIANT_FALSE, &enabled));
  RETURN_IF_FAILED(ForEach(enabled, [&](IRule* rule) {
    const IGPAttributeRulePtr attributeRule(rule);
    if (!AttributeRuleUtil::IsDataVettorAOBasedRule(
            ValueOf(attributeRule, &IGPAttributeRule::get_Category, -1))) {
      return;
    }
    found->Add(IUnknownPtr(attributeRule));
  }));
  return Answer(rules, found);
}

void AddLogMessage(TextView message, int64_t startMilliseconds) {
  AddLogMessageWithSource(message, u"VettorUtilities::AddLogMessage", startMilliseconds);
}

void AddLogMessageWithSource(TextView message, TextView source, int64_t startMilliseconds) {
  // The two logs get different times. With a start of 1000 and a clock at 1250, the event log
  // receives 250 elapsed, the server log the raw 1000.
  EventLog::Write(EventLog::kInformation, message, source, {},
                  SteadyMilliseconds() - startMilliseconds, true);
  KivCoreUtil::AddServerLog(KivCoreUtil::kServerLogDebug, source, String(message),
                            static_cast<double>(startMilliseconds));
}

}  // namespace morvath::VettorUtilities
