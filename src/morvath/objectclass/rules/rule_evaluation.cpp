#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"evaluation of attribute rules";

}  // namespace

HRESULT FdbClass::EvaluateAttributeRules(IRow*, qeltAttributeRuleTriggeringEvent) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::EvaluateAttributeRulesByType(IRow*, qeltAttributeRuleTriggeringEvent,
                                               qeltAttributeRuleType) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::EvaluateAttributeRulesEx(IRow*, qeltAttributeRuleTriggeringEvent, VARIANT_BOOL) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::EvaluateAttributeRulesByTypeEx(IRow*, qeltAttributeRuleTriggeringEvent,
                                                 qeltAttributeRuleType, VARIANT_BOOL) {
  return NotBuiltYet(kArea);
}

}  // namespace morvath
