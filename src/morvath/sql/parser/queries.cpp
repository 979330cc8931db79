// The rules for SELECT and its clauses.

#include <algorithm>
#include <vector>

#include "morvath/sql/parser/progress.h"
#include "morvath/sql/statements/select.h"

namespace morvath {
namespace {

// Reads a SELECT statement clause by clause, in the fixed order in which SQL writes them.
// ParseSelect takes the opening words and ParseSelectBody the rest, so that a derived parser can
// put its own words in between. Rules that begin with their own keyword give eNoMatch if it is
// absent and eSyntaxError once it has been taken. Callers use this to tell a missing clause from a
// broken one.
constexpr TextView kJoinWords[] = {u"CROSS", u"FULL", u"INNER", u"JOIN",
                                   u"LEFT",  u"ON",   u"OUTER", u"RIGHT"};

}  // namespace

// Takes nothing if SELECT is absent, so that the caller can still try something else.
SqlReturnCode SqlParse::ParseSelect(SqlCursor& in, Owned<SqlSelectStatement>& select) {
  if (!in.TakeWord(u"SELECT")) return eNoMatch;
  Emplace<SqlSelectStatement>(select).distinct = ParseSetQuantifier(in);
  return ParseSelectBody(in, *select);
}

bool SqlParse::ParseSetQuantifier(SqlCursor& in) {
  // ALL is taken but gives false, since it asks for the default. DISTINCT is not tried after it.
  return !in.TakeWord(u"ALL") && in.TakeWord(u"DISTINCT");
}

// Expects the cursor behind SELECT and its quantifier. The list and FROM are required, and the
// other clauses stay unset if they are absent.
SqlReturnCode SqlParse::ParseSelectBody(SqlCursor& in, SqlSelectStatement& select) {
  if (auto failure = ParseSelectList(in, select.selectList)) return failure;
  if (auto failure = in.ExpectWord(u"FROM")) return failure;
  if (auto failure = ParseTables(in, select.tables)) return failure;
  if (auto failure = ParseOptionalWhere(in, select.where)) return failure;

  // A clause that is there may itself give eNoMatch, for what stands in parentheses.
  if (in.Peek().IsWord(u"GROUP")) {
    if (auto failure = ParseGroupBy(in, select.groupBy)) return failure;
  }
  if (in.Peek().IsWord(u"HAVING")) {
    if (auto failure = ParseHaving(in, select.having)) return failure;
  }
  return in.Peek().IsWord(u"ORDER") ? ParseOrderBy(in, select.orderBy) : eSuccess;
}

SqlReturnCode SqlParse::ParseSelectList(SqlCursor& in, Owned<SqlNodeSelectList>& list) {
  auto& items = Emplace<SqlNodeSelectList>(list).items;
  if (in.TakeSymbol(u"*")) {
    // The star is kept twice, as a flag and as a column item, so the list is not empty for code
    // that walks its items.
    list->selectAll = true;
    Emplace<SqlNodeSelectSublist>(items.emplace_back()).item =
        std::make_unique<SqlNodeColumn>(std::vector<SqlNamePart>{{u"*"}});
    // Nothing may follow a bare star, so the comma in "*, a" is left over and fails where FROM is
    // expected.
    return eSuccess;
  }
  return ParseCommaList(in, items, [&](Owned<SqlNodeSelectSublist>& slot) {
    auto& sublist = Emplace<SqlNodeSelectSublist>(slot);
    if (auto failure = ParseExpression(in, sublist.item)) return failure;
    if (auto failure = UnlessAbsent(ParseAs(in, sublist.alias))) return failure;
    // A star stands for several columns, so "t.* AS x" is refused.
    return !sublist.alias.empty() && IsStarColumn(*sublist.item) ? eSyntaxError : eSuccess;
  });
}

SqlReturnCode SqlParse::ParseAs(SqlCursor& in, String& alias) {
  const bool announced = in.TakeWord(u"AS");
  // In "a LEFT JOIN b" the word LEFT must not become the alias of a. The search is binary, so
  // kJoinWords has to stay sorted.
  const bool isJoinWord = std::ranges::binary_search(kJoinWords, in.Peek().spelling, NoCaseLess());
  if (!isJoinWord && in.TakeIdentifier(alias)) return eSuccess;
  // After AS a name is required. Without it, the alias is merely absent.
  return announced ? eSyntaxError : eNoMatch;
}

// Starts at the condition itself, since the caller has already dealt with the keyword. HAVING uses
// it too.
SqlReturnCode SqlParse::ParseWhere(SqlCursor& in, Owned<SqlNodeWhere>& where) {
  return ParseSearchCondition(in, Emplace<SqlNodeWhere>(where).root);
}

SqlReturnCode SqlParse::ParseOptionalWhere(SqlCursor& in, Owned<SqlNodeWhere>& where) {
  return in.TakeWord(u"WHERE") ? ParseWhere(in, where) : eSuccess;
}

SqlReturnCode SqlParse::ParseGroupBy(SqlCursor& in, Owned<SqlNodeGroupBy>& groupBy) {
  if (!in.TakeWord(u"GROUP")) return eNoMatch;
  if (!in.TakeWord(u"BY")) return eSyntaxError;
  return ParseCommaList(in, Emplace<SqlNodeGroupBy>(groupBy).items,
                        [&](SqlNodePtr& item) { return ParseExpression(in, item); });
}

SqlReturnCode SqlParse::ParseHaving(SqlCursor& in, Owned<SqlNodeWhere>& having) {
  if (!in.TakeWord(u"HAVING")) return eNoMatch;
  if (auto failure = ParseWhere(in, having)) return failure;
  // HAVING shares its node type with WHERE, and this flag is what tells them apart.
  having->having = true;
  return eSuccess;
}

SqlReturnCode SqlParse::ParseOrderBy(SqlCursor& in, Owned<SqlNodeOrderBy>& orderBy) {
  if (!in.TakeWord(u"ORDER")) return eNoMatch;
  if (!in.TakeWord(u"BY")) return eSyntaxError;
  return ParseCommaList(in, Emplace<SqlNodeOrderBy>(orderBy).items,
                        [&](auto& key) { return ParseSortSpecification(in, key); });
}

SqlReturnCode SqlParse::ParseSortSpecification(SqlCursor& in,
                                               Owned<SqlNodeSortSpecification>& key) {
  if (auto failure = ParseExpression(in, Emplace<SqlNodeSortSpecification>(key).key)) {
    return failure;
  }
  if (in.TakeWord(u"COLLATE") && !in.TakeIdentifier(key->collation)) return eSyntaxError;
  // Ascending is the default: ASC gives true, DESC gives false, and neither word gives true.
  key->ascending = in.TakeWord(u"ASC") || !in.TakeWord(u"DESC");
  return eSuccess;
}

}  // namespace morvath
