/*
 * Reads a rule's composite membership from its parameters, replacing values that are absent or do
 * not convert with defaults.
 */
#include "morvath/quality/utilities/composite_rules.h"

#include "morvath/core/values/property_sets.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

bool VettorUtilities::IsCompositeRule(IPropertySet* parameters) {
  return ToBool(PropertyOf(parameters, kIsCompositeRule)).value_or(false);
}

String VettorUtilities::GetCompositeRuleName(IPropertySet* parameters) {
  return String(TextOf(PropertyOf(parameters, kCompositeRuleName)));
}

int32_t VettorUtilities::GetCompositeRuleID(IPropertySet* parameters) {
  // The flag decides before the id is read: an id of 7 without a true flag still gives -1.
  if (!IsCompositeRule(parameters)) return -1;
  return ToInt32(PropertyOf(parameters, kCompositeRuleId)).value_or(-1);
}

}  // namespace morvath
