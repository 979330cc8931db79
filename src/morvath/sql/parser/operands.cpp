// The rules for literals, parameters and column references.

#include <utility>
#include <vector>

#include "morvath/sql/parser/progress.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/interval.h"
#include "morvath/sql/tree/literals.h"

namespace morvath {

// Reads the smallest parts of an expression: literals, parameter markers and column names.
// ParseLiteral tries one form after another, and the first that fits puts its node into the slot.
// The rules may fail after taking tokens, so a caller with another alternative has to move the
// cursor back itself.
SqlReturnCode SqlParse::ParseLiteral(SqlCursor& in, SqlNodePtr& node) {
  if (ParseString(in, node) == eSuccess || ParseNull(in, node) == eSuccess) return eSuccess;

  // Integers are tried before general numbers, which would otherwise take them too and give them a
  // numeric node.
  if (int32_t integer = 0; in.TakeInteger(integer)) {
    Emplace<SqlNodeInteger>(node, integer);
  } else if (const auto number = in.TakeNumber()) {
    Emplace<SqlNodeNumeric>(node, number->value, number->text);
  } else if (const auto datetime = in.TakeDatetime()) {
    const ParsedDate& date = datetime->value;
    Emplace<SqlNodeDatetime>(node, datetime->type, date.date, datetime->text, date.hasOffset,
                             date.offsetMinutes);
  } else {
    return ParseInterval(in, node);
  }
  // A number or date can have the right form and still give a null value, which is refused here.
  // NULL itself has already returned above.
  return node->value.isNull ? eSyntaxError : eSuccess;
}

// Looks before it takes, so a mismatch leaves the cursor in place for the next form.
SqlReturnCode SqlParse::ParseString(SqlCursor& in, SqlNodePtr& node) {
  if (!in.Peek().IsString()) return eSyntaxError;
  const SqlToken token = in.Take();
  Emplace<SqlNodeString>(node, token.Text(), token.kind == SqlTokenKind::kNationalString);
  return eSuccess;
}

SqlReturnCode SqlParse::ParseNull(SqlCursor& in, SqlNodePtr& node) {
  if (!in.TakeWord(u"NULL")) return eSyntaxError;
  Emplace<SqlNodeNull>(node);
  return eSuccess;
}

SqlReturnCode SqlParse::ParseParameter(SqlCursor& in, SqlNodePtr& node) {
  if (!in.TakeSymbol(u"?")) return eSyntaxError;
  Emplace<SqlNodeParameter>(node);
  return eSuccess;
}

// Reads text such as "INTERVAL '1 2' DAY TO HOUR", with the units as one word or as two joined by
// TO.
SqlReturnCode SqlParse::ParseInterval(SqlCursor& in, SqlNodePtr& node) {
  String text;
  if (!in.TakeWord(u"INTERVAL") || !in.TakeString(text) || !in.Peek().IsWord()) return eSyntaxError;
  String units = in.Take().Text();
  if (in.TakeWord(u"TO")) {
    if (!in.Peek().IsWord()) return eSyntaxError;
    // The units are joined with single spaces, however they were spaced in the query, so that
    // TypeNamed gets one form of "DAY TO HOUR".
    units += u" TO " + in.Take().Text();
  }

  const auto type = SqlNodeInterval::TypeNamed(units);
  // The text can only be converted once the units are known. Unknown units and text that does not
  // fit them both end as a syntax error.
  const auto days = type ? SqlNodeInterval::DaysOf(text, *type) : std::nullopt;
  if (!days) return eSyntaxError;
  Emplace<SqlNodeInterval>(node, text, *days, *type);
  return eSuccess;
}

SqlReturnCode SqlParse::ParseColumn(SqlCursor& in, SqlNodePtr& node) {
  constexpr size_t kMaxParts = 4;
  std::vector<SqlNamePart> parts;
  do {
    const SqlToken token = in.Take();
    // A star is accepted after a qualifier, as in "t.*", but not as the first part.
    // ParseSelectList handles the bare star.
    if (!token.IsIdentifier() && (parts.empty() || !token.IsSymbol(u"*"))) return eSyntaxError;
    parts.push_back({token.Text(), token.Quote()});
  } while (in.TakeSymbol(u".") && parts.size() < kMaxParts);
  Emplace<SqlNodeColumn>(node, std::move(parts));
  return eSuccess;
}

// Takes column names only, so an expression in PARTITION BY is refused.
SqlReturnCode SqlParse::ParseColumns(SqlCursor& in, Owned<SqlNodeColumns>& list) {
  return ParseCommaList(in, Emplace<SqlNodeColumns>(list).items,
                        [&](SqlNodePtr& column) { return ParseColumn(in, column); });
}

}  // namespace morvath
