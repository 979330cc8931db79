// The entry points.

#include "morvath/sql/parser/sql_parse.h"

#include <new>
#include <utility>

#include "morvath/sql/parser/progress.h"
#include "morvath/sql/statements/select.h"

namespace morvath {
namespace {

// Turns a text into a tree through one entry point for each kind of statement or clause. Most go
// through ParseWhole, which wants the rule to use up the text, builds the symbol table, and drops
// the tree on failure. Run lies beneath them all: it owns the cursor and the Progress of one
// parse, and turns lack of memory into a return code. The rules reach that state through
// progress_, so they can only run inside it.
template <class Tree>
SqlReturnCode BuildSymbolTableOf(Tree& tree) {
  return tree.BuildSymbolTable();
}

// A table list gets no symbol table. As a plain function, this is chosen over the template above.
SqlReturnCode BuildSymbolTableOf(SqlNodeTables&) { return eSuccess; }

}  // namespace

// Runs a rule with a fresh Progress, which lives on this stack frame. A nested call on the same
// parser would replace progress_ and then clear it under the outer rule.
template <class Rule>
SqlReturnCode SqlParse::Run(TextView text, Rule rule) {
  Progress progress;
  progress_ = &progress;
  ReturnCode result = eSuccess;
  try {
    // The text ends at its first null character. If there is none, find gives npos and substr
    // keeps everything.
    SqlCursor in(text.substr(0, text.find(u'\0')));
    result = rule(in);
  } catch (const std::bad_alloc&) {
    result = eOutOfMemory;
  }
  progress_ = nullptr;
  // The depth error wins over the result, because rules on the way out may have replaced it with a
  // syntax error.
  return progress.tooDeep ? eSemanticError : result;
}

template <class Tree, class Rule>
SqlReturnCode SqlParse::ParseWhole(TextView text, Owned<Tree>& tree, Rule rule) {
  const ReturnCode result = Run(text, [&](SqlCursor& in) {
    if (auto failure = rule(in)) return failure;
    // Tokens left over are an error. The symbol table is built inside Run, so that running out of
    // memory there is caught as well.
    return in.AtEnd() ? BuildSymbolTableOf(*tree) : eSyntaxError;
  });
  if (result != eSuccess) tree.reset();
  return result;
}

SqlReturnCode SqlParse::ParseSqlStatement(TextView text, Owned<SqlStatement>& statement) {
  return ParseWhole(text, statement, [&](SqlCursor& in) { return ParseStatement(in, statement); });
}

SqlReturnCode SqlParse::ParseSelectStatement(TextView text, Owned<SqlSelectStatement>& statement) {
  // ParseSelect is virtual, so a derived parser puts its own kind of statement here.
  return ParseWhole(text, statement, [&](SqlCursor& in) { return ParseSelect(in, statement); });
}

SqlReturnCode SqlParse::ParseSelectList(TextView text, Owned<SqlNodeSelectList>& list) {
  return ParseWhole(text, list, [&](SqlCursor& in) { return ParseSelectList(in, list); });
}

SqlReturnCode SqlParse::ParseTableList(TextView text, Owned<SqlNodeTables>& tables) {
  return ParseWhole(text, tables, [&](SqlCursor& in) { return ParseTables(in, tables); });
}

SqlReturnCode SqlParse::ParseWhereClause(TextView text, Owned<SqlNodeWhere>& where) {
  // The text holds the condition alone, without the word WHERE. The GROUP BY, HAVING and ORDER BY
  // entry points do expect their keywords.
  return ParseWhole(text, where, [&](SqlCursor& in) { return ParseWhere(in, where); });
}

SqlReturnCode SqlParse::ParseExpression(TextView text, Owned<SqlExpression>& expression) {
  return ParseWhole(text, expression, [&](SqlCursor& in) {
    return ParseExpression(in, Emplace<SqlExpression>(expression).root);
  });
}

SqlReturnCode SqlParse::ParseGroupByClause(TextView text, Owned<SqlNodeGroupBy>& groupBy) {
  return ParseWhole(text, groupBy, [&](SqlCursor& in) { return ParseGroupBy(in, groupBy); });
}

SqlReturnCode SqlParse::ParseHavingClause(TextView text, Owned<SqlNodeWhere>& having) {
  return ParseWhole(text, having, [&](SqlCursor& in) { return ParseHaving(in, having); });
}

SqlReturnCode SqlParse::ParseOrderByClause(TextView text, Owned<SqlNodeOrderBy>& orderBy) {
  return ParseWhole(text, orderBy, [&](SqlCursor& in) { return ParseOrderBy(in, orderBy); });
}

// Reads GROUP BY, HAVING and ORDER BY clauses in any order. A clause that comes twice replaces the
// earlier one, and if anything fails, all three are cleared.
SqlReturnCode SqlParse::ParsePostfixClause(TextView text, Owned<SqlNodeGroupBy>& groupBy,
                                           Owned<SqlNodeWhere>& having,
                                           Owned<SqlNodeOrderBy>& orderBy) {
  const auto clear = [&] {
    groupBy.reset();
    having.reset();
    orderBy.reset();
  };
  const auto built = [](ReturnCode parsed, auto& clause) {
    // The clause is only set for certain after success, so the result is checked before it is
    // used.
    return parsed == eSuccess ? clause->BuildSymbolTable() : parsed;
  };
  const auto parseClause = [&](SqlCursor& in) {
    if (in.Peek().IsWord(u"GROUP")) return built(ParseGroupBy(in, groupBy), groupBy);
    if (in.Peek().IsWord(u"HAVING")) return built(ParseHaving(in, having), having);
    if (in.Peek().IsWord(u"ORDER")) return built(ParseOrderBy(in, orderBy), orderBy);
    return eSyntaxError;
  };

  // Trees left from an earlier call would otherwise count as found in the check at the end.
  clear();
  const ReturnCode result = Run(text, [&](SqlCursor& in) {
    while (in.Peek().IsWord()) {
      if (auto failure = parseClause(in)) return failure;
    }
    if (in.Peek().kind == SqlTokenKind::kInvalid) return eSyntaxError;
    // Finding none of the clauses gives eNoMatch, so an empty text can be told from a broken one.
    return groupBy || having || orderBy ? eSuccess : eNoMatch;
  });
  if (result != eSuccess) clear();
  return result;
}

}  // namespace morvath
