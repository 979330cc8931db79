#include "morvath/sql/text/similar_pattern.h"

#include <boost/regex/icu.hpp>
#include <exception>
#include <vector>

#include "morvath/platform/framework/string.h"

namespace morvath {

struct SimilarPattern::Expression {
  boost::u32regex regex;
};

SimilarPattern::SimilarPattern(TextView pattern) {
  String translated = pattern;
  translated.Replace(u'_', u'.');
  translated.Replace(u"%", u".*");
  try {
    // The regular-expression parser can read one character past the end of an unclosed bracket
    // such as "[a-b", so the code points it parses are followed by a terminator of our own.
    using Units = boost::u16_to_u32_iterator<const char16_t*, UChar32>;
    const char16_t* first = translated.data();
    const char16_t* last = first + translated.size();
    std::vector<UChar32> points(Units(first, first, last), Units(last, first, last));
    const size_t count = points.size();
    points.push_back(0);
    // A pointer to constant code points, so that the expression parses this buffer, not a copy.
    const UChar32* start = points.data();
    expression_ = std::make_shared<Expression>(
        Expression{boost::u32regex(start, start + count, boost::regex::extended)});
  } catch (const std::exception&) {
    expression_ = nullptr;
  }
}

bool SimilarPattern::Matches(TextView text) const {
  if (!expression_) return false;
  try {
    const char16_t* first = text.empty() ? u"" : text.data();
    return boost::u32regex_match(first, first + text.size(), expression_->regex);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace morvath
