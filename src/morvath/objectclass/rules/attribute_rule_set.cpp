#include "morvath/objectclass/rules/attribute_rule_set.h"

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/schema/rules.h"
#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"attribute rules";

}  // namespace

bool AttributeRuleSet::HasNoRules() const {
  const IDEKivTable3Ptr definition(owner_.Identity().catalogDefinition);
  return CountOf(ObjectOf(definition, &IDEKivTable3::get_AttributeRules)) == 0;
}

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

HRESULT FdbClass::get_AttributeRulesByEvaluationOrder(IEnumRule** rules) {
  if (!attributeRules_->HasNoRules()) return NotBuiltYet(kArea);
  return Answer(rules, MakeObject<EmptyEnum<IEnumRule, IRule>>());
}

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
