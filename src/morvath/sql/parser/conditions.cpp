// The rules for conditions and predicates.

#include "morvath/sql/tree/conditions.h"

#include <utility>

#include "morvath/sql/parser/progress.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/subqueries.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

// ParseComparison tries the symbols in this order, and each symbol of two characters stands ahead
// of the single character that it starts with.
constexpr std::pair<const char16_t*, SqlOperator> kComparisonSymbols[] = {
    {u"=", eOpEqual}, {u"<>", eOpNotEqual},       {u"<=", eOpLessOrEqual},
    {u"<", eOpLess},  {u">=", eOpGreaterOrEqual}, {u">", eOpGreater},
};

// These two put an operator on top of `left`.

SqlReturnCode Connect(SqlNodePtr& left, SqlOperator op, SqlNodePtr&& right) {
  // The old tree is moved into the new node before `left` is overwritten, so it becomes the left
  // child. `right` is null for NOT.
  left = std::make_unique<SqlNodeBoolean>(op, std::move(left), std::move(right));
  return eSuccess;
}

// Works as Connect does, but for predicates. An `escape` of 0 means that the pattern has no escape
// character.
SqlReturnCode Compare(SqlNodePtr& left, SqlOperator op, SqlNodePtr right, char16_t escape = 0) {
  left = std::make_unique<SqlNodeComparison>(op, std::move(left), std::move(right), escape);
  return eSuccess;
}

}  // namespace

// Recurses for the right side, so a OR b OR c becomes a OR (b OR c). Its operands are whole
// boolean terms, which makes AND bind tighter: a OR b AND c is a OR (b AND c).
SqlReturnCode SqlParse::ParseSearchCondition(SqlCursor& in, SqlNodePtr& node) {
  const Level level(*progress_);
  // Each nested rule makes this test before it goes on, so that long or deeply nested input ends
  // in an error and not in unbounded recursion.
  if (level.TooDeep()) return eSemanticError;
  if (auto failure = ParseBooleanTerm(in, node)) return failure;
  if (!in.TakeWord(u"OR")) return eSuccess;

  SqlNodePtr right;
  if (auto failure = ParseSearchCondition(in, right)) return failure;
  return Connect(node, eOpOr, std::move(right));
}

SqlReturnCode SqlParse::ParseBooleanTerm(SqlCursor& in, SqlNodePtr& node) {
  const Level level(*progress_);
  if (level.TooDeep()) return eSemanticError;
  if (auto failure = ParseBooleanFactor(in, node)) return failure;
  if (!in.TakeWord(u"AND")) return eSuccess;

  SqlNodePtr right;
  if (auto failure = ParseBooleanTerm(in, right)) return failure;
  return Connect(node, eOpAnd, std::move(right));
}

SqlReturnCode SqlParse::ParseBooleanFactor(SqlCursor& in, SqlNodePtr& node) {
  const Level level(*progress_);
  if (level.TooDeep()) return eSemanticError;
  // NOT covers just the next primary: NOT a = 1 AND b = 2 negates the first comparison only.
  const bool negated = in.TakeWord(u"NOT");
  if (auto failure = ParseBooleanPrimary(in, node)) return failure;
  return negated ? Connect(node, eOpNot, nullptr) : eSuccess;
}

// An opening bracket may start a condition, as in (a = 1), or an expression, as in (a + 1) > 2.
// The condition is tried first; if it fails, the cursor goes back to the bracket and the whole is
// read as a predicate. Once a condition has been read, a missing closing bracket is final.
SqlReturnCode SqlParse::ParseBooleanPrimary(SqlCursor& in, SqlNodePtr& node) {
  const SqlCursor::Mark start = in.Here();
  if (in.TakeSymbol(u"(")) {
    if (ParseSearchCondition(in, node) == eSuccess) return CloseParenthesis(in);
    in.MoveTo(start);
  }
  return ParsePredicate(in, node);
}

// Reads an expression and the comparison after it. On failure the expression is kept in `leftOver`
// for the second attempt in ParseBooleanPrimary. For (a + 1) > 2 the first attempt reads a + 1 and
// finds no comparison; the second reaches the same start through ParseParenthesised and takes the
// finished node. Without this, each level of brackets would double the work.
SqlReturnCode SqlParse::ParsePredicate(SqlCursor& in, SqlNodePtr& node) {
  if (in.TakeWord(u"EXISTS")) return ParseExists(in, node);

  const SqlCursor::Mark start = in.Here();
  const ReturnCode left = ParseExpression(in, node);
  // Taken before the comparison is tried, which may move the cursor on before it fails.
  const SqlCursor::Mark end = in.Here();
  const ReturnCode result = left == eSuccess ? ParseComparison(in, node) : left;
  if (result != eSuccess) {
    // The node is still the bare left expression, since ParseComparison replaces it only when it
    // succeeds. The stored result is that of the expression, not of the failed comparison.
    progress_->leftOver = {start, end, left, std::move(node), progress_->deepest};
  }
  return result;
}

SqlReturnCode SqlParse::ParseExists(SqlCursor& in, SqlNodePtr& node) {
  Owned<SqlSelectStatement> subquery;
  // Any failure inside the subquery is reported as a syntax error, whatever its own code was.
  if (!in.TakeSymbol(u"(") || ParseSelect(in, subquery) != eSuccess) return eSyntaxError;
  Emplace<SqlNodeExists>(node, std::move(subquery));
  return CloseParenthesis(in);
}

// Expects the left operand in `node` and puts the comparison on top of it. The first symbol or
// word that matches decides the rule, and no other is tried after it.
SqlReturnCode SqlParse::ParseComparison(SqlCursor& in, SqlNodePtr& node) {
  for (const auto& [symbol, op] : kComparisonSymbols) {
    if (!in.TakeSymbol(symbol)) continue;
    SqlNodePtr right;
    if (auto failure = ParseExpression(in, right)) return failure;
    return Compare(node, op, std::move(right));
  }
  if (in.TakeWord(u"IS")) return ParseIsNull(in, node);

  // The symbols have been tried by now, so NOT can only go with the words below: a NOT LIKE b is
  // read, a NOT = b is a syntax error.
  const bool negated = in.TakeWord(u"NOT");
  if (in.TakeWord(u"LIKE")) return ParseLike(in, negated, node);
  if (in.TakeWord(u"IN")) return ParseIn(in, negated, node);
  if (in.TakeWord(u"BETWEEN")) return ParseBetween(in, negated, node);
  if (in.TakeWords(u"SIMILAR", u"TO")) return ParseSimilarTo(in, negated, node);
  return eSyntaxError;
}

SqlReturnCode SqlParse::ParseIsNull(SqlCursor& in, SqlNodePtr& node) {
  const bool negated = in.TakeWord(u"NOT");
  SqlNodePtr null;
  if (auto failure = ParseNull(in, null)) return failure;
  return Compare(node, negated ? eOpIsNotNull : eOpIsNull, std::move(null));
}

SqlReturnCode SqlParse::ParseLike(SqlCursor& in, bool negated, SqlNodePtr& node) {
  SqlNodePtr pattern;
  if (auto failure = ParseExpression(in, pattern)) return failure;
  String escape;
  // ESCAPE must be followed by a string of exactly one character, so an empty string is refused
  // and can't be confused with a missing ESCAPE below.
  if (in.TakeWord(u"ESCAPE") && (!in.TakeString(escape) || escape.size() != 1)) return eSyntaxError;
  return Compare(node, negated ? eOpNotLike : eOpLike, std::move(pattern),
                 escape.empty() ? u'\0' : escape.front());
}

SqlReturnCode SqlParse::ParseSimilarTo(SqlCursor& in, bool negated, SqlNodePtr& node) {
  SqlNodePtr pattern;
  // Unlike LIKE, which accepts any expression as its pattern, this takes only a string.
  if (auto failure = ParseString(in, pattern)) return failure;
  return Compare(node, negated ? eOpNotSimilarTo : eOpSimilarTo, std::move(pattern));
}

SqlReturnCode SqlParse::ParseIn(SqlCursor& in, bool negated, SqlNodePtr& node) {
  if (!in.TakeSymbol(u"(")) return eSyntaxError;
  Owned<SqlNodeValues> list;
  // The node holds either a subquery or a list of elements. Peeking leaves SELECT in place for
  // ParseSelect to read.
  if (in.Peek().IsWord(u"SELECT")) {
    auto& subquery = Emplace<SqlNodeValues>(list).subquery;
    if (ParseSelect(in, subquery) != eSuccess) return eSyntaxError;
    // The left side is compared with a single value, so the subquery must select exactly one item.
    if (subquery->selectList->items.size() != 1) return eSyntaxError;
  } else if (auto failure = ParseValueList(in, list)) {
    return failure;
  }
  if (auto failure = CloseParenthesis(in)) return failure;
  return Compare(node, negated ? eOpNotIn : eOpIn, std::move(list));
}

// Keeps the lower bound as the first element and the upper as the second. ParseExpression doesn't
// take AND, so in a BETWEEN 1 AND 2 AND b = 3 the first AND is read here and the second is left
// for ParseBooleanTerm.
SqlReturnCode SqlParse::ParseBetween(SqlCursor& in, bool negated, SqlNodePtr& node) {
  auto bounds = std::make_unique<SqlNodeValues>();
  if (auto failure = ParseExpression(in, bounds->elements.emplace_back())) return failure;
  if (!in.TakeWord(u"AND")) return eSyntaxError;
  if (auto failure = ParseExpression(in, bounds->elements.emplace_back())) return failure;
  return Compare(node, negated ? eOpNotBetween : eOpBetween, std::move(bounds));
}

}  // namespace morvath
