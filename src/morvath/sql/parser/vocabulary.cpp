// What SqlParse tells about its language: words, names, date literals and the comparison of texts.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/sql/functions/function_table.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/text/cursor.h"
#include "morvath/sql/text/like_pattern.h"
#include "morvath/sql/text/similar_pattern.h"
#include "morvath/sql/text/spelling.h"

namespace morvath {
namespace {

// The two lists of invalid characters are built from these texts, and the digits are added just
// for a first character, since a digit may stand later in a name. Neither the underscore nor the
// double quote is among them.
constexpr TextView kInvalidPunctuation = u"`~@#$%^&*()-+=|\\,<>?/{}.!'[]:;";
constexpr TextView kInvalidBlanks = u" \r\n";

enum class NameKind { kTable, kColumn };

/// Fills the last of `outputs` with the parts of `name`, and empties the others.
bool SplitName(TextView name, NameKind kind, std::initializer_list<String*> outputs) {
  const bool column = kind == NameKind::kColumn;
  std::vector<String> parts;
  SqlCursor in(name);
  while (in.Peek().IsIdentifier() || (column && in.Peek().IsSymbol(u"*"))) {
    const SqlToken token = in.Take();
    const SqlNamePart part{token.Text(), token.Quote()};
    parts.push_back(column ? part.AsDoubleQuoted() : part.AsWritten());
    // The count is tested before the dot is taken. Of a.b.c.d as a table name three parts are read
    // and the last dot is left over, so AtEnd() fails and the name is refused.
    if (parts.size() == outputs.size() || !in.TakeSymbol(u".")) break;
  }

  const bool valid = !parts.empty() && in.AtEnd();
  if (!valid) parts.clear();
  // Missing parts are those at the front, so the empty texts go there: as a table name, b.t gives
  // an empty database, the owner b and the table t. The loop above stops at the number of outputs,
  // which keeps the subtraction from wrapping round.
  parts.insert(parts.begin(), outputs.size() - parts.size(), String());
  for (auto part = parts.begin(); String * output : outputs) *output = std::move(*part++);
  return valid;
}

enum class Milliseconds { kNever, kUnlessZero, kAlways };

/// The two forms of a literal: without milliseconds, and with them.
using LiteralForms = std::array<const char16_t*, 2>;

constexpr LiteralForms kTimeForms = {u"TIME '%02d:%02d:%02d'", u"TIME '%02d:%02d:%02d.%03d'"};
/// Without an offset, with one of zero or more, and with a negative one.
constexpr LiteralForms kTimestampForms[] = {
    {u"TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d'",
     u"TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d.%03d'"},
    {u"TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d +%02d:%02d'",
     u"TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d.%03d +%02d:%02d'"},
    {u"TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d -%02d:%02d'",
     u"TIMESTAMP '%04d-%02d-%02d %02d:%02d:%02d.%03d -%02d:%02d'"},
};

/// `offsetMinutes` is that of a timestamp with offset, and nothing for any other date.
bool FormatLiteral(DATE date, qeltSQLDatetimeType type, Milliseconds milliseconds,
                   std::optional<int16_t> offsetMinutes, String& literal) {
  SYSTEMTIME f;
  if (!SplitDate(date, &f)) return false;
  // The index into a pair of forms. With kUnlessZero, 0 milliseconds give form 0 and 250 give form
  // 1, which writes .250.
  const size_t form = milliseconds == Milliseconds::kAlways ||
                      (milliseconds == Milliseconds::kUnlessZero && f.wMilliseconds != 0);
  const int32_t offset = offsetMinutes.value_or(0);

  switch (type) {
    case qeltSQLDatetimeDate:
      literal = Format(u"DATE '%04d-%02d-%02d'", f.wYear, f.wMonth, f.wDay);
      return true;
    case qeltSQLDatetimeTime:
      literal = Format(kTimeForms[form], f.wHour, f.wMinute, f.wSecond, f.wMilliseconds);
      return true;
    case qeltSQLDatetimeTimestamp: {
      // The choice asks first whether there is an offset at all, so an offset of zero is written
      // as +00:00. The sign stands in the form, hence the absolute values below: -330 minutes take
      // the last pair, with 5 hours and 30 minutes, and give -05:30.
      const LiteralForms& forms = kTimestampForms[!offsetMinutes ? 0 : offset < 0 ? 2 : 1];
      const int32_t hours = std::abs(offset) / 60;
      const int32_t minutes = std::abs(offset) % 60;
      // A form without milliseconds passes them over, and takes the offset in their place.
      literal = form ? Format(forms[1], f.wYear, f.wMonth, f.wDay, f.wHour, f.wMinute, f.wSecond,
                              f.wMilliseconds, hours, minutes)
                     : Format(forms[0], f.wYear, f.wMonth, f.wDay, f.wHour, f.wMinute, f.wSecond,
                              hours, minutes);
      return true;
    }
  }
  return false;
}

// An empty text counts as blank, which lets lstrcmp_pad find two identical texts equal.
bool IsAllBlanks(TextView text) { return text.find_first_not_of(u' ') == text.npos; }

}  // namespace

void SqlParse::GetKeywords(std::vector<String>& keywords) {
  keywords.assign(SqlLex::Keywords().begin(), SqlLex::Keywords().end());
}

bool SqlParse::GetFunctionName(qeltSQLFunctionName function, String& name) {
  const SqlFunction* row = FindSqlFunction(function);
  name = row ? row->name : TextView();
  return row != nullptr;
}

bool SqlParse::GetOperator(qeltSQLOperator op, String& text) {
  text = op == qeltSQLOperatorConcatenate ? u"||" : u"";
  return !text.empty();
}

bool SqlParse::GetSpecialCharacter(qeltSQLSpecialCharacters kind, String& character) {
  switch (kind) {
    case qeltSQL_WildcardManyMatch:
      character = u"%";
      return true;
    case qeltSQL_WildcardSingleMatch:
      character = u"_";
      return true;
    case qeltSQL_DelimitedIdentifierPrefix:
    case qeltSQL_DelimitedIdentifierSuffix:
      character = u"\"";
      return true;
  }
  character.clear();
  return false;
}

void SqlParse::GetInvalidCharacters(String& characters) {
  characters = kInvalidPunctuation + kInvalidBlanks;
}

void SqlParse::GetInvalidStartingCharacters(String& characters) {
  characters = kInvalidPunctuation + u"0123456789" + kInvalidBlanks;
}

bool SqlParse::QualifyTableName(TextView database, TextView owner, TextView table, String& name) {
  // The owner is joined on first and the database then goes in front: db, an empty owner and t
  // give t and then db.t. The second call reads and writes the same `name`, which works because
  // QualifyColumnName builds its whole result before it assigns it.
  QualifyColumnName(owner, table, name);
  return QualifyColumnName(database, name, name);
}

bool SqlParse::QualifyColumnName(TextView table, TextView column, String& name) {
  name = table.empty() ? String(column) : table + u'.' + column;
  return true;
}

bool SqlParse::ParseTableName(TextView name, String& database, String& owner, String& table) {
  return SplitName(name, NameKind::kTable, {&database, &owner, &table});
}

bool SqlParse::ParseColumnName(TextView name, String& database, String& owner, String& table,
                               String& column) {
  return SplitName(name, NameKind::kColumn, {&database, &owner, &table, &column});
}

bool SqlParse::FormatDatetime(double date, qeltSQLDatetimeType type, String& literal) {
  return FormatDatetime(Variant::Date(date), type, literal, true, false);
}

bool SqlParse::FormatDatetime(const VARIANT& value, qeltSQLDatetimeType type, String& literal,
                              bool allowMilliseconds, bool forceMilliseconds) {
  // Emptied at the start, since FormatLiteral writes to it only on success.
  literal.clear();
  // allowMilliseconds comes first: without it, forceMilliseconds has no effect.
  const Milliseconds milliseconds = !allowMilliseconds  ? Milliseconds::kNever
                                    : forceMilliseconds ? Milliseconds::kAlways
                                                        : Milliseconds::kUnlessZero;
  if (value.vt == VT_DATE) {
    return FormatLiteral(value.date, type, milliseconds, std::nullopt, literal);
  }

  const auto timestamp = ObjectOf<ITimestampOffset>(value);
  // An object with an offset can be written only as a timestamp; for a date or a time the result
  // is false.
  if (!timestamp || type != qeltSQLDatetimeTimestamp) return false;
  DATE date = 0;
  int16_t minutes = 0;
  if (FAILED(timestamp->get_DateTime(&date)) || FAILED(timestamp->get_Offset(&minutes))) {
    return false;
  }
  // The date is written as get_DateTime gives it, and the offset is put after it without shifting
  // the hours.
  return FormatLiteral(date, type, milliseconds, minutes, literal);
}

bool SqlParse::PatternMatch(TextView text, TextView pattern, bool caseSensitive, char16_t escape) {
  return LikePattern(pattern, caseSensitive, escape).Matches(text);
}

bool SqlParse::RegexMatch(TextView text, TextView pattern) {
  return !text.IsNull() && SimilarPattern(pattern).Matches(text);
}

int32_t SqlParse::lstrcmp_pad(TextView a, TextView b) {
  // A null text comes before an empty one: null against an empty text is 0 - 1 = -1, the reverse
  // is 1, and two nulls give 0.
  if (a.IsNull() || b.IsNull()) return b.IsNull() - a.IsNull();
  const auto [restA, restB] = std::ranges::mismatch(a, b);
  const size_t common = restA - a.begin();
  // One text has ended without a difference, so the rest of the other decides: "ab" against "ab  "
  // gives 0, and "ab" against "abc" gives -1.
  if (restA == a.end()) return IsAllBlanks(b.substr(common)) ? 0 : -1;
  if (restB == b.end()) return IsAllBlanks(a.substr(common)) ? 0 : 1;
  return *restA > *restB ? 1 : -1;
}

// Both are cut before trailing blanks are passed over, so what lies beyond `count` has no effect:
// road12 and road15 are equal for a count of 4.
int32_t SqlParse::lstrncmp_pad(TextView a, TextView b, size_t count) {
  return lstrcmp_pad(a.substr(0, count), b.substr(0, count));
}

}  // namespace morvath
