/*
 * Splits SQL text into tokens that borrow from it. GetToken skips blanks, lets Scan choose a
 * scanner by the first one or two characters, and shortens the text by what was scanned. The typed
 * readers work through a SqlCursor, which itself calls GetToken, and hand the remaining text back
 * through Accept once the token fits. A failed read therefore leaves the caller's text alone,
 * although some output arguments may already be set.
 */
#include "morvath/sql/text/lexer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "morvath/sql/text/cursor.h"

namespace morvath {
namespace {

using enum SqlTokenKind;

// KeywordOrIdentifier searches this by halves, so a new word must go in at its sorted place or
// lookups can miss.
constexpr TextView kKeywords[] = {u"ADD",    u"ALTER",  u"AND",    u"BETWEEN", u"BY",    u"COLUMN",
                                  u"CREATE", u"DELETE", u"DROP",   u"EXISTS",  u"FOR",   u"FROM",
                                  u"GROUP",  u"HAVING", u"IN",     u"INSERT",  u"INTO",  u"IS",
                                  u"LIKE",   u"NOT",    u"NULL",   u"OR",      u"ORDER", u"SELECT",
                                  u"SET",    u"TABLE",  u"UPDATE", u"VALUES",  u"WHERE"};

/// A token, and how much of the text it takes.
struct Scanned {
  // A default Scanned means failure, which is why the scanners return {} for text they refuse.
  SqlToken token{kInvalid, {}};
  size_t length = 0;
};

// NUL counts as a blank too, so between tokens it is skipped, while inside quotes it makes the
// token invalid.
bool IsBlank(char16_t c) { return c <= u' ' || (c >= 0x7F && (c <= 0x9F || IsWhiteSpace(c))); }

// Past the end this gives NUL, which lets the scanners look ahead without checking the length
// first.
char16_t At(TextView text, size_t index) { return index < text.size() ? text[index] : u'\0'; }

Scanned Unquoted(SqlTokenKind kind, TextView text, size_t length) {
  if (length > SqlLex::kMaxTokenLength) return {};
  return {{kind, text.substr(0, length)}, length};
}

/// Inside double quotes a doubled double quote stands for one, as the writer spells such names.
Scanned ScanQuotedIdentifier(TextView text, SqlTokenKind kind) {
  const char16_t quote = text[0];
  const bool doubles = kind == kQuotedIdentifier;
  size_t length = 0;
  // The length counts a doubled quote once, while i passes both characters. For "a""b" the
  // spelling is the four characters a""b, the length reaches 3 and the token takes 6 characters.
  for (size_t i = 1; i < text.size(); ++i, ++length) {
    const char16_t c = text[i];
    if (c == u'\0' || length > SqlLex::kMaxTokenLength) return {};
    if (c != quote) continue;
    if (!doubles || At(text, i + 1) != quote) {
      // An empty quoted name is invalid, unlike an empty string.
      if (length == 0) return {};
      return {{kind, text.substr(1, i - 1)}, i + 1};
    }
    ++i;
  }
  return {};
}

Scanned ScanString(TextView text, SqlTokenKind kind) {
  // Skips the opening quote, and the N before it in a national string.
  const size_t first = kind == kNationalString ? 2 : 1;
  for (size_t i = first, length = 0; length <= SqlLex::kMaxTokenLength; ++i, ++length) {
    const char16_t c = At(text, i);
    // Reached at the end of the text as well, so a string without its closing quote is invalid.
    if (c == u'\0') break;
    if (c != u'\'') continue;
    if (At(text, i + 1) != u'\'') return {{kind, text.substr(first, i - first)}, i + 1};
    ++i;
  }
  return {};
}

size_t SkipDigits(TextView text, size_t from) {
  while (IsAsciiDigit(At(text, from))) ++from;
  return from;
}

Scanned ScanNumber(TextView text) {
  size_t end = SkipDigits(text, 0);
  if (At(text, end) == u'.') end = SkipDigits(text, end + 1);
  // A second point spoils the whole number: "1.2.3" is invalid rather than "1.2" followed by ".3".
  if (At(text, end) == u'.') return {};
  if (Contains(u"DEde", At(text, end))) {
    const size_t digits = end + (Contains(u"+-", At(text, end + 1)) ? 2 : 1);
    // Without a digit the exponent is not taken, so "1E" reads as the number 1 and then the word
    // E.
    if (IsAsciiDigit(At(text, digits))) end = SkipDigits(text, digits);
  }
  return Unquoted(kNumber, text, end);
}

Scanned ScanWord(TextView text) {
  // Scan sends only characters that end no word here, so the length is at least 1. Characters such
  // as "#" can't start a word but may stand inside one, as in "a#b".
  const size_t length =
      std::ranges::find_if(text, SqlLex::TerminatesKeywordOrIdentifier) - text.begin();
  return Unquoted(SqlLex::KeywordOrIdentifier(text.substr(0, length)), text, length);
}

Scanned Scan(TextView text) {
  const char16_t first = At(text, 0);
  const char16_t second = At(text, 1);
  switch (first) {
    case u'\0':
    case u';':
      // Takes all the remaining text, so after a semicolon each further read gives the end again.
      return {{kEnd, {}}, text.size()};
    case u'"':
      return ScanQuotedIdentifier(text, kQuotedIdentifier);
    case u'`':
      return ScanQuotedIdentifier(text, kBackQuotedIdentifier);
    case u'\'':
      return ScanString(text, kString);
    case u'N':
    case u'n':
      // The quote must follow directly: N 'x' is the word N and then a string.
      return second == u'\'' ? ScanString(text, kNationalString) : ScanWord(text);
    case u'<':
      return Unquoted(kSymbol, text, second == u'=' || second == u'>' ? 2 : 1);
    case u'>':
      return Unquoted(kSymbol, text, second == u'=' ? 2 : 1);
    case u'|':
      return second == u'|' ? Unquoted(kSymbol, text, 2) : Scanned();
    case u'.':
      return IsAsciiDigit(second) ? ScanNumber(text) : Unquoted(kSymbol, text, 1);
  }
  if (IsAsciiDigit(first)) return ScanNumber(text);
  // Signs are separate symbols and never part of a number, so "-5" is two tokens that the cursor
  // joins.
  if (Contains(u"()*+,-/=?", first)) return Unquoted(kSymbol, text, 1);
  return Contains(u"!#%&@[]^{}~", first) ? Scanned() : ScanWord(text);
}

/// Steps over what `in` took.
SqlReturnCode Accept(TextView& text, const SqlCursor& in) {
  text = in.Rest();
  return eSuccess;
}

}  // namespace

String SqlToken::Text() const {
  String text = spelling;
  if (IsString()) text.Replace(u"''", u"'");
  // Back-quoted names stay as they are, because their scanner ends at the first back tick and
  // knows no doubling.
  if (kind == kQuotedIdentifier) text.Replace(u"\"\"", u"\"");
  return text;
}

namespace SqlLex {

std::span<const TextView> Keywords() { return kKeywords; }

SqlTokenKind KeywordOrIdentifier(TextView word) {
  return std::ranges::binary_search(kKeywords, word, NoCaseLess()) ? kKeyword : kIdentifier;
}

bool TerminatesKeywordOrIdentifier(char16_t character) {
  if (IsAsciiLetter(character)) return false;
  return IsBlank(character) || Contains(u"\"'()*+,-./;<=>?|", character);
}

TextView SkipBlanks(TextView text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

bool GetToken(TextView& text, SqlToken& token) {
  const TextView start = SkipBlanks(text);
  const Scanned scanned = Scan(start);
  token = scanned.token;
  if (token.kind == kInvalid) return false;
  // The scanned length counts from after the blanks, so it is cut from start and not from text. On
  // failure the text keeps its leading blanks.
  text = start.substr(scanned.length);
  return true;
}

SqlReturnCode GetSymbol(TextView& text, String& symbol, TextView expected) {
  SqlCursor in(text);
  const SqlToken token = in.Take();
  if (token.kind != kSymbol) return eSyntaxError;
  // Set before the comparison, so with eSemanticError the caller still learns which symbol was
  // found.
  symbol = token.Text();
  return expected.empty() || token.IsSymbol(expected) ? Accept(text, in) : eSemanticError;
}

SqlReturnCode GetKeyword(TextView& text, String& word, TextView expected) {
  SqlCursor in(text);
  const SqlToken token = in.Take();
  if (!token.IsWord()) return eSyntaxError;
  word = token.Text();
  // With no expected word, an unquoted identifier gives eSemanticError, and the word is still
  // handed back.
  const bool fits = expected.empty() ? token.kind == kKeyword : token.IsWord(expected);
  return fits ? Accept(text, in) : eSemanticError;
}

SqlReturnCode GetIdentifier(TextView& text, String& name, bool& quoted) {
  bool backTick = false;
  return GetIdentifierBackTick(text, name, quoted, backTick);
}

SqlReturnCode GetIdentifierBackTick(TextView& text, String& name, bool& quoted, bool& backTick) {
  SqlCursor in(text);
  const SqlToken token = in.Take();
  if (!token.IsIdentifier()) return eSyntaxError;
  name = token.Text();
  quoted = token.kind != kIdentifier;
  backTick = token.kind == kBackQuotedIdentifier;
  return Accept(text, in);
}

SqlReturnCode GetString(TextView& text, String& content, bool& national) {
  SqlCursor in(text);
  const SqlToken token = in.Take();
  if (!token.IsString()) return eSyntaxError;
  content = token.Text();
  national = token.kind == kNationalString;
  return Accept(text, in);
}

SqlReturnCode GetInteger(TextView& text, int32_t& value) {
  SqlCursor in(text);
  return in.TakeInteger(value) ? Accept(text, in) : eSyntaxError;
}

SqlReturnCode GetNumber(TextView& text, double& value) {
  SqlCursor in(text);
  const auto number = in.TakeNumber();
  if (!number) return eSyntaxError;
  value = number->value;
  return Accept(text, in);
}

SqlReturnCode GetDatetime(TextView& text, ParsedDate& date, qeltSQLDatetimeType& type) {
  SqlCursor in(text);
  const auto datetime = in.TakeDatetime();
  if (!datetime) return eSyntaxError;
  date = datetime->value;
  type = datetime->type;
  return Accept(text, in);
}

}  // namespace SqlLex

}  // namespace morvath
