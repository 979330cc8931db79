#include "morvath/core/scripts/regular_expressions.h"

#include <boost/regex/icu.hpp>
#include <exception>

namespace morvath::VettorLocationReferencing::StringUtils {

struct Regex::Compiled {
  boost::u32regex expression;
};

CompiledRegex GenerateRegex(const String& pattern) {
  // The library bounds its own nesting and throws rather than exhaust the stack.
  try {
    const char16_t* first = pattern.empty() ? u"" : pattern.data();
    Regex regex;
    regex.compiled_ = std::make_shared<const Regex::Compiled>(Regex::Compiled{
        boost::make_u32regex(first, first + pattern.size(), boost::regex::ECMAScript)});
    return {std::move(regex), {}};
  } catch (const std::exception& error) {
    String message = FromUtf8(error.what());
    if (message.empty()) message = u"invalid regular expression";
    return {Regex(), std::move(message)};
  }
}

bool MatchesRegex(const Regex& expression, const String& text) {
  if (!expression.compiled_) return false;
  try {
    const char16_t* first = text.empty() ? u"" : text.data();
    return boost::u32regex_match(first, first + text.size(), expression.compiled_->expression);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace morvath::VettorLocationReferencing::StringUtils
