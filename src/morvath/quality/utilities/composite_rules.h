#pragma once

// The membership of a data-quality rule in a composite rule, whose members report one combined
// error. It is kept in the rule's parameters under three keys.

#include <cstdint>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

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
}  // namespace morvath
