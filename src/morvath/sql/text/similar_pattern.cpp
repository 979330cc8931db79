#include "morvath/sql/text/similar_pattern.h"

#include <boost/regex/icu.hpp>
#include <exception>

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
    const char16_t* first = translated.data();
    expression_ = std::make_shared<Expression>(
        Expression{boost::make_u32regex(first, first + translated.size(), boost::regex::extended)});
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
