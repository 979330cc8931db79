/*
 * Rewrites the SQL wildcards by plain replacement before the expression is built: "a_%" becomes
 * "a..*", with other characters left as written.
 */
#include "morvath/sql/text/similar_pattern.h"

#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

String Translated(TextView pattern) {
  String translated = pattern;
  translated.Replace(u'_', u'.');
  translated.Replace(u"%", u".*");
  return translated;
}

}  // namespace

SimilarPattern::SimilarPattern(TextView pattern)
    : expression_(Translated(pattern), RegularExpression::Grammar::kPosixExtended) {}

}  // namespace morvath
