#pragma once

// The categories of attribute rules that mark data-quality rules.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

namespace AttributeRuleUtil {

/// Categories 6 to 9, 11 and 12 mark data-quality rules.
bool IsDataVettorRule(int32_t category);
/// Category 9 marks one that runs as a compiled check.
bool IsDataVettorAOBasedRule(int32_t category);
/// Categories 11 and 12 mark one whose errors a reviewer enters by hand: 11 on existing features,
/// 12 for missing ones.
bool IsDataVettorVisualReviewRule(int32_t category);

}  // namespace AttributeRuleUtil
}  // namespace morvath
