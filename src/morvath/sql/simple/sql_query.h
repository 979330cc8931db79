#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/model/enums/field_types.h"
#include "morvath/model/enums/sql_syntax.h"
#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/containers/base_array.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/text/string_array.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

class SqlSubClause;

/// A small where-clause engine beside the full parser, for storage that keeps its rows itself: a
/// condition and an optional one-column ORDER BY, parsed into a flat array of nodes, checked
/// against the column types, and evaluated on one row of values at a time. It differs from the
/// full evaluator on purpose: IN with nulls, LIKE's regard for case, blank padding and division
/// are its own.
///
///     SqlQuery query(u"AREA > 10 AND NAME LIKE 'A%'");
///     query.SetColumnTypes(std::vector<qeltFieldType>{qeltFieldTypeDouble, qeltFieldTypeString});
///     std::vector<Variant> row = {12.5, u"Alder"};
///     if (query.IsValid() && query.EvaluateExpression(row)) { /* selected */ }
///
/// Text from outside may nest at most 2,000 levels, counting each operator of a chain of sums or
/// products, so no walk over the nodes exhausts the stack.
class SqlQuery {
 public:
  enum DataType : int32_t {
    eDataUnknown = 0,
    eDataNumeric = 1,
    eDataDatetime = 2,
    eDataString = 3,
  };

  enum NodeType : int32_t {
    eBadNodeType = 0,
    eHeaderNode = 1,
    eColumnListNode = 2,
    eRootNode = 3,
    eValueListNode = 4,
    eBooleanNode = 5,
    eComparisonNode = 6,
    eExpressionNode = 7,
    eFunctionNode = 8,
    eColumnNode = 9,
    eStringNode = 10,
    eNumberNode = 11,
    eDateNode = 12,
    eNullNode = 13,
  };

  enum ReturnCode : int32_t {
    eSuccess = 0,
    eOutOfMemory = 1,
    eNoColumnType = 2,
    eSyntaxError = 3,
    eBadNode = 4,
    eMissingValues = 5,
    eSemanticError = 6,
    eNoRemainingClause = 7,
    eUnknownDataType = 8,
  };

  static constexpr int32_t NO_SQLNODE = -1;
  static constexpr int32_t NO_STRING = -1;
  static constexpr int32_t ROOT_SQLNODE = 0;
  static constexpr int32_t m_maxStackDepth = 2000;

  /// One row of the function table.
  struct FunctionDef {
    const char16_t* name;
    qeltSQLFunctionName id;
    DataType result;  ///< eDataUnknown for CAST, whose target decides
    int32_t argumentCount;
    std::array<DataType, 3> arguments;        ///< eDataUnknown: any
    std::array<const char16_t*, 2> keywords;  ///< before the second and the third argument
  };
  static const std::array<FunctionDef, 31> FunctionDefs;

  /// Every node has the same fields; which of them count depends on the kind.
  struct SqlNode {
    NodeType kind = eBadNodeType;
    DataType dataType = eDataUnknown;
    bool isNull = true;
    bool isObject = false;  ///< `object` holds an ITimestampOffset
    double number = 0;      ///< numbers, truth (1 or 0) and OLE dates
    TextView text;          ///< borrowed from the pool, a row's value or a function's result
    IUnknownPtr object;

    int32_t op = 0;      ///< operator; for a function, its row of the table
    int32_t left = -1;   ///< operand; root: condition; value list: element; column: qualifier
    int32_t right = -1;  ///< operand; root: order-by node; value list: next; column: name
    std::array<int32_t, 3> arguments = {-1, -1, -1};
    int32_t resultSlot = -1;  ///< a text function's slot in the function results
    int32_t part = -1;        ///< EXTRACT's part, TRIM's mode, CAST's target
    int32_t position = -1;    ///< a column's entry in the column list; a string literal's text
    char16_t escape = 0;
    bool descending = false;
    double literal = 0;  ///< a number or a date as written
    IUnknownPtr literalObject;
  };

  explicit SqlQuery(const String& whereClause);
  ~SqlQuery();
  SqlQuery(const SqlQuery&) = delete;
  SqlQuery& operator=(const SqlQuery&) = delete;

  bool IsValid() const { return status_ == eSuccess; }
  ReturnCode GetReturnCode() const { return status_; }

  // The vocabulary.
  static void GetKeywords(StringArray& keywords);
  static bool GetFunctionName(qeltSQLFunctionName function, String* name);
  static bool GetSpecialCharacter(qeltSQLSpecialCharacters kind, char* character);
  static uint32_t GetSupportedPredicates() { return 0x3F3F; }
  static uint32_t GetSupportedClauses() { return 0; }
  static bool GetIdentifierCase() { return false; }
  static bool GetDelimitedIdentifierCase() { return false; }
  static bool GetStringComparisonCase() { return true; }

  // One type for each column reference, in the order of QueryExpressionColumns. False, changing
  // nothing, for another count.
  bool SetColumnTypes(const std::vector<qeltFieldType>& types);
  bool SetColumnTypes(const BaseArray<qeltFieldType>& types);
  bool SetColumnTypes(const std::vector<DataType>& types);
  bool SetColumnTypes(const BaseArray<DataType>& types);

  /// A name for each column reference, twice for a column named twice.
  bool QueryExpressionColumns(StringArray& columns) const;
  /// What stands before each of them, or "".
  bool QueryExpressionColumnQualifiers(StringArray& qualifiers) const;
  /// The given types, or those that the comparisons of a chain of AND and OR suggest.
  bool QueryColumnTypes(BaseArray<DataType>& types, int32_t node = ROOT_SQLNODE) const;

  /// Whether the condition is true for a row: one value for each column reference.
  bool EvaluateExpression(std::vector<Variant>& values);
  bool EvaluateExpression(BaseArray<Variant*>& values);

  /// Whether `EvaluateNumbers` answers for the condition as it stands: one made only of
  /// comparisons by =, <>, <, <=, > and >= of numeric columns with numbers or with each other,
  /// IS NULL and IS NOT NULL tests of numeric columns, and AND, OR and NOT over them. Worked out
  /// once, and again after the column types change or a sub-clause is pulled out or put back.
  bool HasNumberTest();
  /// What `EvaluateExpression` answers for a row whose every column reference holds a number of
  /// type VT_I2, VT_I4, VT_R4 or VT_R8, given as its double, or a null or empty value, given as
  /// nullopt; without the walk over the nodes, which keep what they held. False when
  /// `HasNumberTest` is.
  bool EvaluateNumbers(std::span<const std::optional<double>> values);

  /// False without ORDER BY, and for an ORDER BY by a column's number.
  bool IsOrdered(String& column, bool& descending) const;
  /// Whether the clause tests the column with IS NULL or IS NOT NULL.
  bool ColumnHasNullTest(const char16_t* column) const;

  /// Pulls the comparison on the column out of the top-level conjuncts, so that the rest can be
  /// evaluated without it. Null when there is none. The query keeps the sub-clause.
  SqlSubClause* ExtractSubClause(const String& column);
  /// Puts the comparison back and frees the sub-clause, when it is one of this query's.
  void ReleaseSubClause(SqlSubClause* subClause);

  /// Whether `a op b` holds, for =, <>, <, <=, > and >=; false for any other operator.
  template <class Value>
  static bool Holds(SqlOperator op, Value a, Value b) {
    switch (op) {
      case eOpEqual:
        return a == b;
      case eOpNotEqual:
        return a != b;
      case eOpLess:
        return a < b;
      case eOpLessOrEqual:
        return a <= b;
      case eOpGreater:
        return a > b;
      case eOpGreaterOrEqual:
        return a >= b;
      default:
        return false;
    }
  }

  /// LIKE. A length of -3 means a NUL-terminated text, -1 an empty one; other negative lengths
  /// match nothing. Linear in the text for each "%" of the pattern, and without recursion.
  static bool PatternMatch(const char16_t* text, int32_t textLength, const char16_t* pattern,
                           int32_t patternLength, bool caseSensitive, char16_t escape);

  // What the grammar reads.
  struct Cursor {
    const char16_t* position;
    const char16_t* end;
  };
  enum class TokenKind { kEnd, kSymbol, kNumber, kString, kIdentifier, kKeyword, kError };
  struct Token {
    TokenKind kind = TokenKind::kEnd;
    String text;
  };

 protected:
  // The node store.
  int32_t AllocateNode(NodeType kind);
  int32_t AllocateSpace(int32_t characters);
  int32_t AllocateString(TextView text);
  /// Null for an index that names no node. Inline, since evaluation asks for every node per row.
  SqlNode* ToNode(int32_t index) {
    if (!nodes_ || index < 0 || static_cast<size_t>(index) >= nodes_->size()) return nullptr;
    return &(*nodes_)[static_cast<size_t>(index)];
  }
  const SqlNode* ToNode(int32_t index) const { return const_cast<SqlQuery*>(this)->ToNode(index); }
  TextView ToString(int32_t index) const;
  void FreeTree();

  // The grammar. Each rule returns the first failure it meets.
  ReturnCode Parse();
  ReturnCode ParsePredicate(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseBoolean(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseAnd(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseNot(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseComparison(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseValueList(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseExpression(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseTimes(Cursor& in, int32_t* node, Token& token);
  using Rule = ReturnCode (SqlQuery::*)(Cursor&, int32_t*, Token&);
  /// Operands joined by the operators, left-nested.
  ReturnCode ParseChain(Cursor& in, int32_t* node, Token& token,
                        std::span<const std::pair<TextView, SqlOperator>> ops, Rule operand);
  ReturnCode ParseNeg(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseTerm(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseSimpleterm(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseFunction(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseColumn(Cursor& in, int32_t* node, Token& token);
  ReturnCode ParseOrderby(Cursor& in, int32_t* node, bool* descending, Token& token);
  ReturnCode GetIdentifier(const Token& token, int32_t* string);
  ReturnCode GetString(const Token& token, int32_t* string);
  ReturnCode GetDate(Cursor& in, Token& token, int32_t* node);
  bool FollowsParenthesis(const char16_t* position) const;
  static void ReadToken(Cursor& in, Token& token);

  // The checks.
  ReturnCode SemanticCheck(int32_t node, bool caseSensitive);
  ReturnCode TypeCheck(SqlNode& node, SqlNode& left, SqlNode& right);
  ReturnCode DatatypeCheck(SqlNode& node);
  void SetColumnSemanticCheck();
  void FreeTreeSemantic(int32_t node);

  // The evaluation.
  bool EvaluateNode(std::vector<Variant>& values, SqlNode* node);
  bool RecursiveColumnHasNullTest(const char16_t* column, int32_t node) const;

 private:
  friend class SqlSubClause;
  class Level;

  bool TakeColumnTypes(std::vector<DataType> types);
  /// Answers `test` of the comparisons under the root, AND, OR and NOT: of the last one, or with
  /// `stopAtTrue` of the first that passes. Any other node answers false.
  template <class Test>
  bool WalkComparisons(int32_t index, bool stopAtTrue, const Test& test) const;
  bool EvaluateColumn(std::vector<Variant>& values, SqlNode& node);
  bool EvaluateBoolean(std::vector<Variant>& values, SqlNode& node);
  bool EvaluateComparison(std::vector<Variant>& values, SqlNode& node);
  bool CompareValues(SqlNode& node, SqlNode& left, SqlNode& right, bool& result);
  bool EvaluateArithmetic(std::vector<Variant>& values, SqlNode& node);
  bool EvaluateFunction(std::vector<Variant>& values, SqlNode& node);
  bool ComputeText(SqlNode& node, const FunctionDef& function, SqlNode* const* arguments);
  bool ComputeCast(SqlNode& node, SqlNode& source);
  bool ComputeExtract(SqlNode& node, SqlNode& source);
  bool SetTextResult(SqlNode& node, String text);
  ReturnCode Fail(ReturnCode code);

  String clause_;
  std::unique_ptr<std::vector<SqlNode>> nodes_;  ///< null after a failed parse
  std::vector<char16_t> pool_;
  int32_t rootIndex_ = NO_SQLNODE;

  StringArray columns_;
  StringArray qualifiers_;
  BaseArray<DataType> columnTypes_;
  bool typesGiven_ = false;
  bool unknownType_ = false;
  ReturnCode status_ = eSuccess;
  std::vector<SqlSubClause*> subClauses_;
  StringArray functionResults_;
  int32_t depth_ = 0;

  /// How an operand read from a place in the text came out. A "(" is read first as a condition and
  /// then, when that fails, again as an operand; the second reading takes up what the first one
  /// read there, so that nested parentheses cost linear time. Kept only while the text is parsed.
  struct ParsedOperand {
    const char16_t* end;
    ReturnCode result;
    int32_t node;
    int32_t depth;
  };
  std::unordered_map<const char16_t*, ParsedOperand> parsedOperands_;

  /// The values of an IN list made only of literals, sorted once, so that a row searches them
  /// rather than walking the list. Numbers and dates (as compared) are in `numbers`, texts without
  /// their trailing blanks in `texts`. Kept by the index of the list's first node.
  struct LiteralList {
    std::vector<double> numbers;
    std::vector<TextView> texts;
    bool holdsNull = false;
  };
  std::unordered_map<int32_t, LiteralList> literalLists_;
  const LiteralList* LiteralListOf(const SqlNode& list) const;
  void KeepLiteralList(const SqlNode& list);
  bool IsInLiteralList(const LiteralList& list, const SqlNode& value) const;

  /// A node of the condition as `EvaluateNumbers` reads it. The steps are kept in the order in
  /// which they end, so the condition is the last; `a` and `b` are columns' entries in the column
  /// list, or steps for NOT, AND and OR.
  struct NumberStep {
    enum Kind : uint8_t { kWithNumber, kWithColumn, kNullTest, kNot, kAnd, kOr } kind = kNot;
    SqlOperator op = eOpEqual;
    bool numberFirst = false;  ///< the number is the left operand
    int32_t a = -1;
    int32_t b = -1;
    double number = 0;
  };
  enum class NumberTest : uint8_t { kNotMade, kNone, kMade };
  NumberTest numberTest_ = NumberTest::kNotMade;
  std::vector<NumberStep> numberSteps_;
  /// The step of the node and those under it, or -1 when `EvaluateNumbers` can't answer for it.
  int32_t AddNumberSteps(int32_t index);
  /// 0 false, 1 true, 2 null, as the general way leaves the node's number and null.
  int32_t EvaluateNumberStep(std::span<const std::optional<double>> values, int32_t step) const;
};

/// The comparison on one column that `SqlQuery::ExtractSubClause` pulled out of a clause, as a type
/// and values, or as the record numbers it selects.
class SqlSubClause {
 public:
  enum SubClauseTypeEnum : int32_t {
    eNoSubClause = 0,
    eGreater = 1,
    eGreaterOrEqual = 2,
    eLess = 3,
    eLessOrEqual = 4,
    eEqual = 5,
    eNotEqual = 6,
    eLike = 7,
    eNotLike = 8,
    eNotSimple = 9,
  };

  SubClauseTypeEnum GetClauseType() const;
  /// The variant type of the compared values: VT_R8, VT_DATE or VT_BSTR; VT_NULL for a NULL.
  VARTYPE GetVariantType() const;
  /// Whether the value matches the LIKE pattern of the comparison.
  bool IsLike(const String& value, bool caseSensitive) const;
  bool GetComparisonValue(Variant& value) const;
  /// One new variant for each value, which the caller owns.
  bool GetValueList(BaseArray<Variant*>& values) const;
  /// Adds the record numbers, from 1, of the ids that the comparison selects; with `shift` each is
  /// one more than its id. A type other than 1 to 6 is E_FAIL; a value that is no number gives its
  /// conversion's failure.
  HRESULT AddIDValues(class RecNumSet* set, bool shift) const;

 private:
  friend class SqlQuery;
  enum RecursiveSearchEnum : int32_t {
    eNoNode = 0,
    eNotFound = 1,
    eExtracted = 2,
    eIsComparison = 3,
    eOperandOfAnd = 4,
  };

  SqlSubClause(SqlQuery& owner, const String& column);
  ~SqlSubClause();

  RecursiveSearchEnum RecursiveSearch(int32_t node, int32_t* otherOperand, bool underNot);
  void Rewire(int32_t index);
  bool IsSimple(const SqlQuery::SqlNode* comparison) const;
  const SqlQuery::SqlNode* ValueOperand() const;
  static Variant LiteralValue(const SqlQuery& owner, const SqlQuery::SqlNode& node);

  SqlQuery& owner_;
  int32_t comparison_ = SqlQuery::NO_SQLNODE;
  String column_;
  int32_t rewired_ = SqlQuery::NO_SQLNODE;
  std::unique_ptr<SqlQuery::SqlNode> saved_;
  SqlQuery::ReturnCode statusBefore_ = SqlQuery::eSuccess;
  bool negated_ = false;
  bool columnOnLeft_ = true;
  bool simple_ = true;
};

}  // namespace morvath
