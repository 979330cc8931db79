#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/return_code.h"

namespace morvath {

class SqlCursor;
class SqlExpression;
class SqlNode;
class SqlNodeColumn;
class SqlNodeColumnDefinition;
class SqlNodeColumnDefinitions;
class SqlNodeColumns;
class SqlNodeDataType;
class SqlNodeFunction;
class SqlNodeGroupBy;
class SqlNodeJoinOperator;
class SqlNodeOrderBy;
class SqlNodeSelectList;
class SqlNodeSortSpecification;
class SqlNodeTable;
class SqlNodeTableReference;
class SqlNodeTables;
class SqlNodeValues;
class SqlNodeWhere;
class SqlNodeWindowFrame;
class SqlSelectStatement;
class SqlStatement;

/// The parser of the library's SQL, and what there is to know about that language. One object
/// serves one thread at a time. The trees are declared in tree/roots.h and statements/.
///
///     std::unique_ptr<SqlNodeWhere> where;
///     if (auto failure = SqlParse().ParseWhereClause(u"height > 10", where)) return failure;
class SqlParse {
 public:
  using ReturnCode = SqlReturnCode;
  static constexpr ReturnCode eSuccess = morvath::eSuccess;
  static constexpr ReturnCode eOutOfMemory = morvath::eOutOfMemory;
  static constexpr ReturnCode eReserved2 = morvath::eReserved2;
  static constexpr ReturnCode eSyntaxError = morvath::eSyntaxError;
  static constexpr ReturnCode eSymbolTableError = morvath::eSymbolTableError;
  static constexpr ReturnCode eReserved5 = morvath::eReserved5;
  static constexpr ReturnCode eSemanticError = morvath::eSemanticError;
  static constexpr ReturnCode eNoMatch = morvath::eNoMatch;
  static constexpr ReturnCode eUnknownDataType = morvath::eUnknownDataType;

  template <class Node>
  using Owned = std::unique_ptr<Node>;

  /// Text that nests deeper gives eSemanticError, so that no walk of a tree can exhaust the stack.
  /// An operator in a chain and a derived table cost one level, a pair of parentheses three.
  static constexpr int32_t kMaxDepth = 2000;

  virtual ~SqlParse() = default;

  // Each reads the whole text, up to a semicolon or a NUL, and builds the tree's symbol table. The
  // tree owns all it needs. After a failure it is null.
  ReturnCode ParseSqlStatement(TextView text, Owned<SqlStatement>& statement);
  ReturnCode ParseSelectStatement(TextView text, Owned<SqlSelectStatement>& statement);
  ReturnCode ParseSelectList(TextView text, Owned<SqlNodeSelectList>& list);
  ReturnCode ParseTableList(TextView text, Owned<SqlNodeTables>& tables);
  ReturnCode ParseWhereClause(TextView text, Owned<SqlNodeWhere>& where);
  ReturnCode ParseExpression(TextView text, Owned<SqlExpression>& expression);
  // These begin with their keywords, and give eNoMatch without them.
  ReturnCode ParseGroupByClause(TextView text, Owned<SqlNodeGroupBy>& groupBy);
  ReturnCode ParseHavingClause(TextView text, Owned<SqlNodeWhere>& having);
  ReturnCode ParseOrderByClause(TextView text, Owned<SqlNodeOrderBy>& orderBy);
  /// Reads those three in any order, and stops at the first token after a clause that is no word.
  ReturnCode ParsePostfixClause(TextView text, Owned<SqlNodeGroupBy>& groupBy,
                                Owned<SqlNodeWhere>& having, Owned<SqlNodeOrderBy>& orderBy);

  // The vocabulary. What the language lacks gives false and an empty text.
  static void GetKeywords(std::vector<String>& keywords);
  static bool GetFunctionName(qeltSQLFunctionName function, String& name);
  static bool GetOperator(qeltSQLOperator op, String& text);
  static bool GetSpecialCharacter(qeltSQLSpecialCharacters kind, String& character);
  static void GetInvalidCharacters(String& characters);
  static void GetInvalidStartingCharacters(String& characters);
  static uint32_t GetSupportedPredicates() { return 0x3FFFF; }
  static uint32_t GetSupportedClauses() { return 0x3FF; }

  // Joining leaves empty qualifiers out, and neither quotes nor checks anything.
  static bool QualifyTableName(TextView database, TextView owner, TextView table, String& name);
  static bool QualifyColumnName(TextView table, TextView column, String& name);
  /// Parts keep their quotes. False, with all parts empty, for a text that is not just a name.
  static bool ParseTableName(TextView name, String& database, String& owner, String& table);
  /// The same, but any part may be "*", and back quotes become double quotes.
  static bool ParseColumnName(TextView name, String& database, String& owner, String& table,
                              String& column);

  /// The literal for a date, with its milliseconds unless they are zero.
  static bool FormatDatetime(double date, qeltSQLDatetimeType type, String& literal);
  /// The literal for a VT_DATE, or the timestamp literal for an ITimestampOffset.
  static bool FormatDatetime(const VARIANT& value, qeltSQLDatetimeType type, String& literal,
                             bool allowMilliseconds, bool forceMilliseconds);

  /// LIKE. To match many texts, compile a LikePattern once.
  static bool PatternMatch(TextView text, TextView pattern, bool caseSensitive, char16_t escape);
  /// SIMILAR TO; false for a null text. To match many texts, compile a SimilarPattern once.
  static bool RegexMatch(TextView text, TextView pattern);
  /// -1, 0 or 1 by code units, where trailing blanks make no difference. Null comes first.
  static int32_t lstrcmp_pad(TextView a, TextView b);
  static int32_t lstrncmp_pad(TextView a, TextView b, size_t count);

 protected:
  // The rules that a derived parser may replace. A rule that succeeds leaves the cursor after its
  // construct; one that fails may leave it anywhere, and its node half made.
  virtual ReturnCode ParsePredicate(SqlCursor& in, Owned<SqlNode>& node);
  virtual ReturnCode ParseLiteral(SqlCursor& in, Owned<SqlNode>& node);
  virtual ReturnCode ParseSelect(SqlCursor& in, Owned<SqlSelectStatement>& select);

  /// Tells whether the rows are to be distinct.
  static bool ParseSetQuantifier(SqlCursor& in);
  /// A query from its select list on.
  ReturnCode ParseSelectBody(SqlCursor& in, SqlSelectStatement& select);

 private:
  class Level;
  struct Progress;

  template <class Rule>
  ReturnCode Run(TextView text, Rule rule);
  template <class Tree, class Rule>
  ReturnCode ParseWhole(TextView text, Owned<Tree>& tree, Rule rule);

  // conditions.cpp
  ReturnCode ParseSearchCondition(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseBooleanTerm(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseBooleanFactor(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseBooleanPrimary(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseExists(SqlCursor& in, Owned<SqlNode>& node);
  // These take the left operand in `node` and leave the comparison there.
  ReturnCode ParseComparison(SqlCursor& in, Owned<SqlNode>& node);
  static ReturnCode ParseIsNull(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseLike(SqlCursor& in, bool negated, Owned<SqlNode>& node);
  static ReturnCode ParseSimilarTo(SqlCursor& in, bool negated, Owned<SqlNode>& node);
  ReturnCode ParseIn(SqlCursor& in, bool negated, Owned<SqlNode>& node);
  ReturnCode ParseBetween(SqlCursor& in, bool negated, Owned<SqlNode>& node);

  // expressions.cpp
  ReturnCode ParseExpression(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseTerm(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseFactor(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParsePrimary(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseParenthesised(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseCaseOrColumn(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseCase(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseValueList(SqlCursor& in, Owned<SqlNodeValues>& list);

  // operands.cpp
  static ReturnCode ParseString(SqlCursor& in, Owned<SqlNode>& node);
  static ReturnCode ParseNull(SqlCursor& in, Owned<SqlNode>& node);
  static ReturnCode ParseParameter(SqlCursor& in, Owned<SqlNode>& node);
  static ReturnCode ParseInterval(SqlCursor& in, Owned<SqlNode>& node);
  static ReturnCode ParseColumn(SqlCursor& in, Owned<SqlNode>& node);
  static ReturnCode ParseColumns(SqlCursor& in, Owned<SqlNodeColumns>& list);

  // function_calls.cpp
  ReturnCode ParseFunction(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseArguments(SqlCursor& in, SqlNodeFunction& call);
  ReturnCode ParseArgument(SqlCursor& in, SqlNodeFunction& call, size_t slot);
  ReturnCode ParseCountArguments(SqlCursor& in, SqlNodeFunction& call);
  ReturnCode ParseWithinGroup(SqlCursor& in, Owned<SqlNode>& node);
  ReturnCode ParseOver(SqlCursor& in, Owned<SqlNode>& node);
  static ReturnCode ParseWindowFrame(SqlCursor& in, Owned<SqlNodeWindowFrame>& frame);

  // queries.cpp
  ReturnCode ParseSelectList(SqlCursor& in, Owned<SqlNodeSelectList>& list);
  static ReturnCode ParseAs(SqlCursor& in, String& alias);
  ReturnCode ParseWhere(SqlCursor& in, Owned<SqlNodeWhere>& where);
  ReturnCode ParseOptionalWhere(SqlCursor& in, Owned<SqlNodeWhere>& where);
  ReturnCode ParseGroupBy(SqlCursor& in, Owned<SqlNodeGroupBy>& groupBy);
  ReturnCode ParseHaving(SqlCursor& in, Owned<SqlNodeWhere>& having);
  ReturnCode ParseOrderBy(SqlCursor& in, Owned<SqlNodeOrderBy>& orderBy);
  ReturnCode ParseSortSpecification(SqlCursor& in, Owned<SqlNodeSortSpecification>& key);

  // from_lists.cpp
  ReturnCode ParseTables(SqlCursor& in, Owned<SqlNodeTables>& tables);
  ReturnCode ParseTableReference(SqlCursor& in, bool inParentheses,
                                 Owned<SqlNodeTableReference>& reference);
  static ReturnCode ParseTable(SqlCursor& in, Owned<SqlNodeTable>& table);
  static ReturnCode ParseJoinOperator(SqlCursor& in, SqlNodeTables& tables);
  ReturnCode ParseJoinCondition(SqlCursor& in, SqlNodeJoinOperator& join);

  // statements.cpp
  ReturnCode ParseStatement(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseInsert(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseUpdate(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseDelete(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseCreateTable(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseAlterTable(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseDropTable(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseCreateIndex(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseDropIndex(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseCreateView(SqlCursor& in, Owned<SqlStatement>& statement);
  ReturnCode ParseDropView(SqlCursor& in, Owned<SqlStatement>& statement);
  static ReturnCode ParseOptionalColumns(SqlCursor& in, Owned<SqlNodeColumns>& list);

  // definitions.cpp
  static ReturnCode ParseDataType(SqlCursor& in, Owned<SqlNodeDataType>& type);
  ReturnCode ParseColumnDefinition(SqlCursor& in, Owned<SqlNodeColumnDefinition>& definition);
  ReturnCode ParseColumnDefinitions(SqlCursor& in, Owned<SqlNodeColumnDefinitions>& list);

  /// The state of the parse under way; null when idle.
  Progress* progress_ = nullptr;
};

}  // namespace morvath
