// The rules for the statements other than SELECT.

#include <utility>

#include "morvath/sql/parser/progress.h"
#include "morvath/sql/statements/row_statements.h"
#include "morvath/sql/statements/schema_statements.h"

namespace morvath {

// Tries SELECT first and then the rules of kRules in turn, and stops at the first result other
// than eNoMatch. A rule must therefore keep eNoMatch for a text that is not its statement: a
// syntax error ends the search, while eNoMatch lets the next rule try the same text.
SqlReturnCode SqlParse::ParseStatement(SqlCursor& in, Owned<SqlStatement>& statement) {
  static constexpr decltype(&SqlParse::ParseInsert) kRules[] = {
      &SqlParse::ParseInsert,      &SqlParse::ParseUpdate,     &SqlParse::ParseDelete,
      &SqlParse::ParseCreateTable, &SqlParse::ParseAlterTable, &SqlParse::ParseDropTable,
      &SqlParse::ParseCreateIndex, &SqlParse::ParseDropIndex,  &SqlParse::ParseCreateView,
      &SqlParse::ParseDropView};

  const SqlCursor::Mark start = in.Here();
  // ParseSelect needs a pointer to its own kind of statement, which `statement` cannot stand in
  // for, so the result is moved over afterwards.
  Owned<SqlSelectStatement> select;
  ReturnCode result = ParseSelect(in, select);
  statement = std::move(select);
  for (const auto rule : kRules) {
    if (result != eNoMatch) break;
    // A rule may have taken words before it gave eNoMatch. For CREATE VIEW, ParseCreateIndex takes
    // CREATE and then misses INDEX, so without the step back the later rules would start at VIEW.
    in.MoveTo(start);
    result = (this->*rule)(in, statement);
  }
  return result == eNoMatch ? eSyntaxError : result;
}

// Without an opening parenthesis this succeeds and leaves `list` as it was; with one, the columns
// and the closing parenthesis are required.
SqlReturnCode SqlParse::ParseOptionalColumns(SqlCursor& in, Owned<SqlNodeColumns>& list) {
  if (!in.TakeSymbol(u"(")) return eSuccess;
  if (auto failure = ParseColumns(in, list)) return failure;
  return CloseParenthesis(in);
}

// Reads one parenthesised row after VALUES, or else a query. A parenthesis right after the table
// name is taken for the start of the column list.
SqlReturnCode SqlParse::ParseInsert(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWord(u"INSERT")) return eNoMatch;
  auto& insert = Emplace<SqlInsertStatement>(statement);
  if (auto failure = in.ExpectWord(u"INTO")) return failure;
  if (auto failure = ParseTable(in, insert.table)) return failure;
  if (auto failure = ParseOptionalColumns(in, insert.columns)) return failure;
  if (!in.TakeWord(u"VALUES")) {
    // INSERT has been recognised by now, so a query that gives eNoMatch is a syntax error too, and
    // ParseStatement does not go on to other rules.
    return ParseSelect(in, insert.query) == eSuccess ? eSuccess : eSyntaxError;
  }
  if (!in.TakeSymbol(u"(")) return eSyntaxError;
  if (auto failure = ParseValueList(in, insert.values)) return failure;
  return CloseParenthesis(in);
}

SqlReturnCode SqlParse::ParseUpdate(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWord(u"UPDATE")) return eNoMatch;
  auto& update = Emplace<SqlUpdateStatement>(statement);
  // One call reads `column = expression`, and the value goes to the same index as its column: SET
  // a = 1, b = 2 gives the columns a, b and the values 1, 2. Both lists are used without a check,
  // so the new statement has to hold them already.
  const auto parseAssignment = [&](SqlNodePtr& column) {
    if (auto failure = ParseColumn(in, column)) return failure;
    if (!in.TakeSymbol(u"=")) return eSyntaxError;
    return ParseExpression(in, update.values->elements.emplace_back());
  };
  if (auto failure = ParseTable(in, update.table)) return failure;
  if (auto failure = in.ExpectWord(u"SET")) return failure;
  if (auto failure = ParseCommaList(in, update.columns->items, parseAssignment)) return failure;
  return ParseOptionalWhere(in, update.where);
}

SqlReturnCode SqlParse::ParseDelete(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWord(u"DELETE")) return eNoMatch;
  auto& deletion = Emplace<SqlDeleteStatement>(statement);
  if (auto failure = in.ExpectWord(u"FROM")) return failure;
  if (auto failure = ParseTable(in, deletion.table)) return failure;
  return ParseOptionalWhere(in, deletion.where);
}

SqlReturnCode SqlParse::ParseCreateTable(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWords(u"CREATE", u"TABLE")) return eNoMatch;
  auto& create = Emplace<SqlCreateTableStatement>(statement);
  if (auto failure = ParseTable(in, create.table)) return failure;
  if (!in.TakeSymbol(u"(")) return eSyntaxError;
  if (auto failure = ParseColumnDefinitions(in, create.columns)) return failure;
  return CloseParenthesis(in);
}

SqlReturnCode SqlParse::ParseAlterTable(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWord(u"ALTER")) return eNoMatch;
  // No other rule begins with ALTER, so a missing TABLE is an error at once and not eNoMatch.
  if (!in.TakeWord(u"TABLE")) return eSyntaxError;
  auto& alter = Emplace<SqlAlterTableStatement>(statement);
  if (auto failure = ParseTable(in, alter.table)) return failure;
  const bool adds = in.TakeWord(u"ADD");
  if (!adds && !in.TakeWord(u"DROP")) return eSyntaxError;
  // COLUMN may be left out after ADD and DROP alike, so the result is not looked at.
  in.TakeWord(u"COLUMN");
  if (!adds) return ParseColumn(in, Emplace<SqlNodeColumns>(alter.dropped).items.emplace_back());

  // The statement writes its definitions in parentheses, so they are accepted in them too.
  const bool enclosed = in.TakeSymbol(u"(");
  if (auto failure = ParseColumnDefinitions(in, alter.added)) return failure;
  return enclosed ? CloseParenthesis(in) : eSuccess;
}

SqlReturnCode SqlParse::ParseDropTable(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWords(u"DROP", u"TABLE")) return eNoMatch;
  return ParseTable(in, Emplace<SqlDropTableStatement>(statement).table);
}

SqlReturnCode SqlParse::ParseCreateIndex(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWord(u"CREATE")) return eNoMatch;
  // The flag waits in a local, because the statement is made only once INDEX shows that this rule
  // is the right one.
  const bool unique = in.TakeWord(u"UNIQUE");
  if (!in.TakeWord(u"INDEX")) return eNoMatch;

  auto& create = Emplace<SqlCreateIndexStatement>(statement);
  create.unique = unique;
  if (!in.TakeIdentifier(create.indexName)) return eSyntaxError;
  if (auto failure = in.ExpectWord(u"ON")) return failure;
  if (!in.TakeIdentifier(create.tableName)) return eSyntaxError;
  if (auto failure = in.ExpectSymbol(u"(")) return failure;
  const auto parseKey = [&](auto& key) { return ParseSortSpecification(in, key); };
  if (auto failure = ParseCommaList(in, create.keys, parseKey)) return failure;
  return CloseParenthesis(in);
}

// The table comes before its index, with a dot between: DROP INDEX roads.byName gives the table
// roads and the index byName.
SqlReturnCode SqlParse::ParseDropIndex(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWords(u"DROP", u"INDEX")) return eNoMatch;
  auto& drop = Emplace<SqlDropIndexStatement>(statement);
  if (!in.TakeIdentifier(drop.tableName)) return eSyntaxError;
  if (auto failure = in.ExpectSymbol(u".")) return failure;
  return in.TakeIdentifier(drop.indexName) ? eSuccess : eSyntaxError;
}

SqlReturnCode SqlParse::ParseCreateView(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWords(u"CREATE", u"VIEW")) return eNoMatch;
  auto& create = Emplace<SqlCreateViewStatement>(statement);
  if (auto failure = ParseTable(in, create.view)) return failure;
  if (auto failure = ParseOptionalColumns(in, create.columns)) return failure;
  if (!in.TakeWord(u"AS")) return eSyntaxError;
  // An eNoMatch from here makes ParseStatement try the last rule, which does not fit either, and
  // the outcome is eSyntaxError.
  return ParseSelect(in, create.query);
}

SqlReturnCode SqlParse::ParseDropView(SqlCursor& in, Owned<SqlStatement>& statement) {
  if (!in.TakeWords(u"DROP", u"VIEW")) return eNoMatch;
  return ParseTable(in, Emplace<SqlDropViewStatement>(statement).view);
}

}  // namespace morvath
