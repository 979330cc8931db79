/*
 * Compiles patterns and matches whole texts against them.
 */
#include "morvath/core/scripts/regular_expressions.h"

namespace morvath::VettorLocationReferencing::StringUtils {

CompiledRegex GenerateRegex(const String& pattern) {
  RegularExpression expression(pattern, RegularExpression::Grammar::kEcmaScript);
  // Read before the next line moves the expression away; the message would otherwise come from a
  // moved-from object.
  String message = expression.Error();
  return {Regex(std::move(expression)), std::move(message)};
}

bool MatchesRegex(const Regex& expression, const String& text) {
  return expression.expression_.Matches(text);
}

}  // namespace morvath::VettorLocationReferencing::StringUtils
