#include "morvath/platform/framework/text/regular_expression.h"

#include <boost/regex/icu.hpp>
#include <exception>
#include <vector>

namespace morvath {
namespace {

boost::regex::flag_type FlagsOf(RegularExpression::Grammar grammar, bool ignoreCase) {
  using Grammar = RegularExpression::Grammar;
  boost::regex::flag_type flags = grammar == Grammar::kEcmaScript      ? boost::regex::ECMAScript
                                  : grammar == Grammar::kPosixExtended ? boost::regex::extended
                                                                       : boost::regex::perl;
  if (ignoreCase) flags |= boost::regex::icase;
  return flags;
}

const char16_t* FirstOf(TextView text) { return text.empty() ? u"" : text.data(); }

}  // namespace

struct RegularExpression::Compiled {
  boost::u32regex regex;
};

RegularExpression::RegularExpression(TextView pattern, Grammar grammar, bool ignoreCase) {
  try {
    // The parser can read one character past the end of an unclosed bracket such as "[a-b", so
    // the code points it parses are followed by a terminator of our own.
    using Units = boost::u16_to_u32_iterator<const char16_t*, UChar32>;
    const char16_t* first = FirstOf(pattern);
    const char16_t* last = first + pattern.size();
    std::vector<UChar32> points(Units(first, first, last), Units(last, first, last));
    const size_t count = points.size();
    points.push_back(0);
    // A pointer to constant code points, so that the expression parses this buffer, not a copy.
    const UChar32* start = points.data();
    compiled_ = std::make_shared<const Compiled>(
        Compiled{boost::u32regex(start, start + count, FlagsOf(grammar, ignoreCase))});
  } catch (const std::exception& error) {
    error_ = FromUtf8(error.what());
    if (error_.empty()) error_ = u"invalid regular expression";
  }
}

bool RegularExpression::Matches(TextView text) const {
  if (!compiled_) return false;
  try {
    const char16_t* first = FirstOf(text);
    return boost::u32regex_match(first, first + text.size(), compiled_->regex);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<String> RegularExpression::ReplaceAll(TextView text, TextView format) const {
  if (!compiled_) return std::nullopt;
  try {
    const std::u16string subject(text);
    const std::u16string pattern(format);
    return String(boost::u32regex_replace(subject, compiled_->regex, pattern.c_str(),
                                          boost::match_default | boost::format_perl));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace morvath
