#pragma once

#include "morvath/platform/framework/text/string.h"

// The search goal of a regular-expression check: a pattern that users write.

namespace morvath::AttributeRuleUtil {

/// Whether the pattern compiles; a null pattern does not.
bool IsRegexValid(const char16_t* pattern);

/// Escapes the search goal in the JSON list of a check's parameters, so that the list stays JSON.
/// True when the text changed; a goal that is the list's last value is left as it is.
bool EscapeRegularExpressionSearchGoal(String& parameters);

}  // namespace morvath::AttributeRuleUtil
