#pragma once

// What the attribute-rule machinery asks of the check parameters of data-quality rules.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IGPAttributeRule;
struct IPropertySet;

namespace VettorUtilities {

inline constexpr char16_t kIsCompositeRule[] = u"iscompositerule";
inline constexpr char16_t kCompositeRuleId[] = u"compositeruleid";
inline constexpr char16_t kCompositeRuleName[] = u"compositerulename";

/// Whether "iscompositerule" converts to true.
bool IsCompositeRule(IPropertySet* parameters);
/// "compositerulename" as text; empty when absent.
String GetCompositeRuleName(IPropertySet* parameters);
/// "compositeruleid" of a composite rule; -1 for another rule or an id that does not convert.
int32_t GetCompositeRuleID(IPropertySet* parameters);

}  // namespace VettorUtilities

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
