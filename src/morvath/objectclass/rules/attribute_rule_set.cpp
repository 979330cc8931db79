#include "morvath/objectclass/rules/attribute_rule_set.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"attribute rules";

}  // namespace

HRESULT FdbClass::EnableAttributeRules() {
  attributeRules_->enabled = true;
  return S_OK;
}

HRESULT FdbClass::DisableAttributeRules() {
  attributeRules_->enabled = false;
  return S_OK;
}

HRESULT FdbClass::get_AttributeRuleCount(int32_t*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_AttributeRuleCountByType(qeltAttributeRuleType, VARIANT_BOOL, int32_t*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::get_AttributeRulesByEvaluationOrder(IEnumRule**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::get_AttributeRulesByType(qeltAttributeRuleType, VARIANT_BOOL, IEnumRule**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::get_EnabledAttributeRulesByType(qeltAttributeRuleType, VARIANT_BOOL,
                                                  IEnumRule**) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::get_HasAttributeRulesByType(qeltAttributeRuleType, VARIANT_BOOL, VARIANT_BOOL*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::get_HasEnabledAttributeRulesByType(qeltAttributeRuleType, VARIANT_BOOL,
                                                     VARIANT_BOOL*) {
  return NotBuiltYet(kArea);
}

HRESULT FdbClass::get_AttributeRuleByName(TextView, IGPAttributeRule**) {
  return NotBuiltYet(kArea);
}

}  // namespace morvath
