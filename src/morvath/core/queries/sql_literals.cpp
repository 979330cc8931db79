/*
 * Writes text as SQL string literals by doubling each single quote, so that it's becomes 'it''s'
 * in StringLiteral.
 */
#include "morvath/core/queries/sql_literals.h"

namespace morvath {

String StringLiteral(TextView text) {
  String escaped;
  FdaCoreUtil::ProcessSingleQuotes(text, escaped);
  return u'\'' + escaped + u'\'';
}

HRESULT FdaCoreUtil::ProcessSingleQuotes(String text, String& escaped) {
  text.Replace(u"'", u"''");
  escaped = std::move(text);
  return S_OK;
}

}  // namespace morvath
