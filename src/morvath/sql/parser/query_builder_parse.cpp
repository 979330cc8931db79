/*
 * Extends the SQL parser by overriding two of its rules, for literals and for SELECT. A literal
 * goes to the base rule first, and only what that refuses is matched against a short table of date
 * conversion calls. SELECT repeats the opening of the base rule to fit in TOP, and then hands over
 * to the shared ParseSelectBody.
 */
#include "morvath/sql/parser/query_builder_parse.h"

#include "morvath/sql/parser/progress.h"
#include "morvath/sql/statements/select.h"

namespace morvath {
namespace {

constexpr struct {
  const char16_t* name;
  // Whether a second string has to follow the first, as in "TO_DATE('2001-02-03', 'YYYY-MM-DD')".
  bool twoArguments;
} kDateConversions[] = {{u"TO_DATE", true}, {u"JULIANDAY", false}, {u"TO_TIMESTAMP", true}};

}  // namespace

SqlReturnCode QueryBuilderSqlParse::ParseLiteral(SqlCursor& in, SqlNodePtr& node) {
  const SqlCursor::Mark start = in.Here();
  if (SqlParse::ParseLiteral(in, node) == eSuccess) return eSuccess;
  for (const auto& [name, twoArguments] : kDateConversions) {
    // The base rule and each failed conversion may have taken tokens, so every attempt starts
    // again from the same place.
    in.MoveTo(start);
    if (String call; GetToDate(in, name, twoArguments, call) == eSuccess) {
      Emplace<SqlNodeString>(node, call);
      return eSuccess;
    }
  }
  return eSyntaxError;
}

// Checks only the form of the call and converts nothing. The arguments must be string literals, so
// a call on a column is refused here.
SqlReturnCode QueryBuilderSqlParse::GetToDate(SqlCursor& in, const char16_t* function,
                                              bool twoArguments, String& text) {
  const SqlCursor::Mark start = in.Here();
  if (!in.TakeWord(function) || !in.TakeSymbol(u"(") || !in.Take().IsString()) return eSyntaxError;
  if (twoArguments && (!in.TakeSymbol(u",") || !in.Take().IsString())) return eSyntaxError;
  if (auto failure = CloseParenthesis(in)) return failure;
  text = in.Since(start);
  return eSuccess;
}

SqlReturnCode QueryBuilderSqlParse::ParseSelect(SqlCursor& in, Owned<SqlSelectStatement>& select) {
  if (!in.TakeWord(u"SELECT")) return eNoMatch;
  auto& query = Emplace<SqlSelectTopStatement>(select);
  // The quantifier comes before TOP, as in "SELECT DISTINCT TOP 5 a".
  query.distinct = ParseSetQuantifier(in);
  if (auto failure = ParseTop(in, query)) return failure;
  return ParseSelectBody(in, query);
}

// A missing TOP counts as success and leaves the limit unset. The limit may have a fraction, and
// its spelling is kept next to its value.
SqlReturnCode QueryBuilderSqlParse::ParseTop(SqlCursor& in, SqlSelectTopStatement& select) {
  if (!in.TakeWord(u"TOP")) return eSuccess;
  const auto limit = in.TakeNumber();
  if (!limit) return eSyntaxError;
  Emplace<SqlNodeNumeric>(select.top, limit->value, limit->text);
  select.percent = in.TakeWord(u"PERCENT");
  return eSuccess;
}

}  // namespace morvath
