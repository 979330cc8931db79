#pragma once

#include <regex>
#include <utility>

#include "morvath/platform/framework/string.h"

// The regular expressions that users write for data-quality checks, in the ECMAScript grammar.

namespace morvath::VettorLocationReferencing::StringUtils {

/// A pattern that does not compile gives an expression that matches nothing, and a message.
using CompiledRegex = std::pair<std::wregex, String>;

/// Compiles the pattern as it stands, case-sensitive; the message is empty when it compiled.
CompiledRegex GenerateRegex(const String& pattern);

/// Whether the whole text matches.
bool MatchesRegex(const std::wregex& expression, const String& text);

}  // namespace morvath::VettorLocationReferencing::StringUtils
