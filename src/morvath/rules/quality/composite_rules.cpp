#include "morvath/rules/quality/composite_rules.h"

namespace morvath {

bool AttributeRuleUtil::IsDataVettorRule(int32_t category) {
  return (category >= 6 && category <= 9) || category == 11 || category == 12;
}

bool AttributeRuleUtil::IsDataVettorAOBasedRule(int32_t category) { return category == 9; }

bool AttributeRuleUtil::IsDataVettorVisualReviewRule(int32_t category) {
  return category == 11 || category == 12;
}

}  // namespace morvath
