#pragma once

#include <utility>

#include "morvath/platform/framework/text/regular_expression.h"
#include "morvath/platform/framework/text/string.h"

// The regular expressions that users write for data-quality checks, in the ECMAScript grammar.

namespace morvath::VettorLocationReferencing::StringUtils {

/// A compiled expression; one that did not compile matches nothing. Copies share the expression.
class Regex {
 public:
  Regex() = default;

 private:
  friend std::pair<Regex, String> GenerateRegex(const String& pattern);
  friend bool MatchesRegex(const Regex& expression, const String& text);

  explicit Regex(RegularExpression expression) : expression_(std::move(expression)) {}

  RegularExpression expression_;
};

/// The expression, and a message that is empty when it compiled.
using CompiledRegex = std::pair<Regex, String>;

/// Compiles the pattern as it stands, case-sensitive, reading the text by code points. A pattern
/// nested too deeply to compile safely is refused with a message, like any other bad pattern.
CompiledRegex GenerateRegex(const String& pattern);

/// Whether the whole text matches. A match too complex to finish counts as none.
bool MatchesRegex(const Regex& expression, const String& text);

}  // namespace morvath::VettorLocationReferencing::StringUtils
