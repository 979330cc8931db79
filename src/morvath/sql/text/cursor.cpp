/*
 * Reads SQL text with one token of lookahead. MoveTo sets the place, scans the token after it and
 * notes where that token ends, so taking a token is a move to that end. Readers of a single token
 * test the lookahead before they move. Readers of several work on a copy or go back to a mark,
 * which is how a failed attempt leaves the cursor where it was.
 */
#include "morvath/sql/text/cursor.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>

#include "morvath/platform/framework/text/number_text.h"

namespace morvath {
namespace {

constexpr std::pair<const char16_t*, qeltSQLDatetimeType> kDatetimeWords[] = {
    {u"DATE", qeltSQLDatetimeDate},
    {u"TIME", qeltSQLDatetimeTime},
    {u"TIMESTAMP", qeltSQLDatetimeTimestamp},
};

/// Nothing when the number lies outside the range of a double.
std::optional<double> ValueOfNumber(TextView spelling) {
  // std::from_chars reads char and knows no "D" exponent, so "1D3" is copied as "1e3" and gives
  // 1000.
  std::string digits(spelling.begin(), spelling.end());
  std::ranges::replace_if(
      digits, [](char c) { return c == 'd' || c == 'D'; }, 'e');
  double value = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

SqlCursor::SqlCursor(TextView text) : end_(text.data() + text.size()) { MoveTo(text.data()); }

void SqlCursor::MoveTo(Mark mark) {
  place_ = mark;
  TextView rest = Rest();
  // Rest depends on place_, which must be set first. An invalid token leaves rest unshortened, so
  // afterNext_ equals the place and Advance stays put.
  SqlLex::GetToken(rest, next_);
  afterNext_ = rest.data();
}

TextView SqlCursor::Since(Mark mark) const {
  // The mark must not lie after the place, since the difference is cast to an unsigned size.
  return SqlLex::SkipBlanks({mark, static_cast<size_t>(place_ - mark)});
}

SqlToken SqlCursor::Take() {
  // Copied because Advance overwrites next_.
  const SqlToken token = next_;
  Advance();
  return token;
}

bool SqlCursor::TakeWord(const char16_t* word) {
  if (!next_.IsWord() || !next_.IsWord(word)) return false;
  Advance();
  return true;
}

bool SqlCursor::TakeWords(const char16_t* first, const char16_t* second) {
  const Mark start = Here();
  if (!TakeWord(first)) return false;
  if (TakeWord(second)) return true;
  MoveTo(start);
  return false;
}

bool SqlCursor::TakeSymbol(const char16_t* symbol) {
  if (!next_.IsSymbol(symbol)) return false;
  Advance();
  return true;
}

bool SqlCursor::TakeIdentifier(String& name) {
  if (!next_.IsIdentifier()) return false;
  name = Take().Text();
  return true;
}

bool SqlCursor::TakeString(String& content) {
  if (!next_.IsString()) return false;
  content = Take().Text();
  return true;
}

bool SqlCursor::TakeSign() { return !TakeSymbol(u"+") && TakeSymbol(u"-"); }

bool SqlCursor::TakeInteger(int32_t& value) {
  // The sign is a token of its own, so a copy keeps "-" in place when no number follows.
  SqlCursor ahead = *this;
  const bool negative = ahead.TakeSign();
  if (ahead.next_.kind != SqlTokenKind::kNumber) return false;
  const auto magnitude = ParseInt32(ahead.Take().spelling);
  if (!magnitude) return false;
  value = negative ? -*magnitude : *magnitude;
  *this = ahead;
  return true;
}

std::optional<SqlCursor::Number> SqlCursor::TakeNumber() {
  SqlCursor ahead = *this;
  const bool negative = ahead.TakeSign();
  if (ahead.next_.kind != SqlTokenKind::kNumber) return std::nullopt;
  const TextView spelling = ahead.Take().spelling;
  const auto magnitude = ValueOfNumber(spelling);
  if (!magnitude) return std::nullopt;
  *this = ahead;
  // The text is rebuilt from sign and digits: "- 5" gives "-5", and "+5" gives "5".
  return negative ? Number{-*magnitude, u'-' + spelling} : Number{*magnitude, spelling};
}

std::optional<SqlCursor::Datetime> SqlCursor::TakeDatetime() {
  for (const auto& [word, type] : kDatetimeWords) {
    SqlCursor ahead = *this;
    String text;
    if (!ahead.TakeWord(word) || !ahead.TakeString(text)) continue;
    const auto value = DatetimeFormat::DateStringToVariantDate(text);
    // No other word in the table can match the same token, so looking further is useless.
    if (!value) break;
    *this = ahead;
    return Datetime{type, *value, std::move(text)};
  }
  return std::nullopt;
}

SqlReturnCode SqlCursor::ExpectWord(const char16_t* word) {
  if (TakeWord(word)) return eSuccess;
  return next_.IsWord() ? eSemanticError : eSyntaxError;
}

SqlReturnCode SqlCursor::ExpectSymbol(const char16_t* symbol) {
  if (TakeSymbol(symbol)) return eSuccess;
  return next_.kind == SqlTokenKind::kSymbol ? eSemanticError : eSyntaxError;
}

}  // namespace morvath
