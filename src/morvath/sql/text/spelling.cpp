#include "morvath/sql/text/spelling.h"

#include <algorithm>

#include "morvath/sql/text/lexer.h"

namespace morvath {
namespace {

/// Identifiers to the lexer, which the parser takes for something else where a column may stand.
constexpr TextView kWordsWithMeaning[] = {
    u"ALL",          u"CASE",     u"CURRENT_DATE", u"CURRENT_TIME", u"CURRENT_TIMESTAMP",
    u"CURRENT_USER", u"DISTINCT", u"WHEN"};

/// Other databases read "$", ":", "@", "#", "[" and "`" as the start of a parameter or of a quoted
/// name, so a name is left bare only when its ASCII characters are letters, digits, "_", and "$"
/// after the first.
bool HasOnlyNameCharacters(TextView name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool fits = c > 0x7F || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u'_' || (c == u'$' && i > 0);
    if (!fits) return false;
  }
  return true;
}

bool IsPlainName(TextView name) {
  if (!HasOnlyNameCharacters(name)) return false;
  TextView rest = name;
  SqlToken token;
  return SqlLex::GetToken(rest, token) && token.kind == SqlTokenKind::kIdentifier &&
         token.spelling.size() == name.size() &&
         !std::ranges::binary_search(kWordsWithMeaning, name, NoCaseLess());
}

}  // namespace

String SqlNamePart::AsWritten() const { return quote ? EncloseInQuotes(text, quote) : text; }

String SqlNamePart::AsDoubleQuoted() const { return quote ? EncloseInQuotes(text, u'"') : text; }

String EncloseInQuotes(TextView text, char16_t quote) {
  String quoted(1, quote);
  for (const char16_t c : text) quoted.append(c == quote ? 2 : 1, c);
  quoted += quote;
  return quoted;
}

String SpellSqlName(TextView name) {
  return IsPlainName(name) ? String(name) : EncloseInQuotes(name, u'"');
}

String WithOppositeSign(TextView number) {
  return number.starts_with(u'-') ? String(number.substr(1)) : u'-' + number;
}

}  // namespace morvath
