// The rules for value expressions.

#include <algorithm>
#include <optional>
#include <utility>

#include "morvath/sql/parser/progress.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/tree/case.h"
#include "morvath/sql/tree/expression.h"
#include "morvath/sql/tree/interval.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/subqueries.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

// An empty result ends the loop in ParseExpression; the operator is then left for an outer rule.
std::optional<SqlOperator> TakeAdditiveOperator(SqlCursor& in) {
  if (in.TakeSymbol(u"+")) return eOpAdd;
  if (in.TakeSymbol(u"-")) return eOpSubtract;
  if (in.TakeSymbol(u"||")) return eOpConcatenate;
  return std::nullopt;
}

std::optional<SqlOperator> TakeMultiplicativeOperator(SqlCursor& in) {
  if (in.TakeSymbol(u"*")) return eOpMultiply;
  if (in.TakeSymbol(u"/")) return eOpDivide;
  return std::nullopt;
}

/// Puts an operator on top of `left`.
void Combine(SqlNodePtr& left, SqlOperator op, SqlNodePtr&& right) {
  // The old tree is moved into the new node before `left` is replaced. `right` is null for
  // negation.
  left = std::make_unique<SqlNodeExpression>(op, std::move(left), std::move(right));
}

/// A literal that holds a number changes its own sign.
void Negate(SqlNodePtr& node) {
  if (auto* numeric = dynamic_cast<SqlNodeNumeric*>(node.get())) {
    numeric->Negate();
  } else if (node->nodeType == eNodeInterval) {
    static_cast<SqlNodeInterval&>(*node).Negate();
  } else if (node->nodeType == eNodeDatetime && !node->value.object) {
    static_cast<SqlNodeDatetime&>(*node).Negate();
  } else if (node->nodeType == eNodeNumber) {
    node->value.number = 0 - node->value.number;  // An integer has no negative zero.
  } else {
    Combine(node, eOpNegate, nullptr);
  }
}

}  // namespace

// Reads terms joined by additive operators and groups them from the left, so a - b - c is (a - b)
// - c.
SqlReturnCode SqlParse::ParseExpression(SqlCursor& in, SqlNodePtr& node) {
  // ParsePredicate may have read this very expression before its comparison failed. The stored
  // outcome, a failure included, is then used as it is, but only when the start is the same.
  if (auto& known = progress_->leftOver; known && known->start == in.Here()) {
    const ReturnCode result = known->result;
    node = std::move(known->node);
    in.MoveTo(known->end);
    // The depth reached in the first reading must count here as well, or reused expressions would
    // escape the limit.
    progress_->deepest = std::max(progress_->deepest, known->deepest);
    // The node has been moved out, so the entry can't serve a second time.
    known.reset();
    return result;
  }

  Level level(*progress_);
  if (level.TooDeep()) return eSemanticError;
  if (auto failure = ParseTerm(in, node)) return failure;
  while (const auto op = TakeAdditiveOperator(in)) {
    SqlNodePtr right;
    if (auto failure = ParseTerm(in, right)) return failure;
    Combine(node, *op, std::move(right));
    // The loop doesn't recurse, yet each operator makes the tree one level higher, so it is
    // counted by hand.
    level.Deepen();
  }
  return eSuccess;
}

// Supplies the operands of ParseExpression, which is why a + b * c groups as a + (b * c).
SqlReturnCode SqlParse::ParseTerm(SqlCursor& in, SqlNodePtr& node) {
  Level level(*progress_);
  if (level.TooDeep()) return eSemanticError;
  if (auto failure = ParseFactor(in, node)) return failure;
  while (const auto op = TakeMultiplicativeOperator(in)) {
    SqlNodePtr right;
    if (auto failure = ParseFactor(in, right)) return failure;
    Combine(node, *op, std::move(right));
    level.Deepen();
  }
  return eSuccess;
}

SqlReturnCode SqlParse::ParseFactor(SqlCursor& in, SqlNodePtr& node) {
  const Level level(*progress_);
  if (level.TooDeep()) return eSemanticError;
  // The sign belongs to the next primary alone, so -a * b is (-a) * b.
  const bool negative = in.TakeSign();
  if (auto failure = ParsePrimary(in, node)) return failure;
  if (negative) Negate(node);
  return eSuccess;
}

// Tries the alternatives in turn and leaves columns for last. Errors of the failed attempts are
// dropped, so a malformed function call is reported as whatever the final rule makes of it.
SqlReturnCode SqlParse::ParsePrimary(SqlCursor& in, SqlNodePtr& node) {
  if (in.TakeSymbol(u"(")) return ParseParenthesised(in, node);
  if (ParseParameter(in, node) == eSuccess) return eSuccess;

  // The mark is taken after the attempt at a parameter, so ParseParameter must leave the cursor
  // where it was when it fails. Literals and functions may move it, as it is put back after them.
  const SqlCursor::Mark start = in.Here();
  if (ParseLiteral(in, node) == eSuccess) return eSuccess;
  in.MoveTo(start);
  if (ParseFunction(in, node) == eSuccess) return eSuccess;
  in.MoveTo(start);
  return ParseCaseOrColumn(in, node);
}

// The caller has already taken the opening bracket. If the content isn't an expression, it is read
// again as a subquery, and an error then comes from that second reading.
SqlReturnCode SqlParse::ParseParenthesised(SqlCursor& in, SqlNodePtr& node) {
  const SqlCursor::Mark start = in.Here();
  if (ParseExpression(in, node) != eSuccess) {
    in.MoveTo(start);
    Owned<SqlSelectStatement> subquery;
    if (auto failure = ParseSelect(in, subquery)) return failure;
    // A scalar subquery stands for a single value, so it must select exactly one item.
    if (subquery->selectList->items.size() != 1) return eSyntaxError;
    Emplace<SqlNodeScalarSubquery>(node, std::move(subquery));
  }
  return CloseParenthesis(in);
}

// CASE may open a CASE expression or be the name of a column. The expression is tried first, and
// after a syntax error the word is read again as a column.
SqlReturnCode SqlParse::ParseCaseOrColumn(SqlCursor& in, SqlNodePtr& node) {
  const SqlCursor::Mark start = in.Here();
  if (in.TakeWord(u"CASE")) {
    // A changed count shows that a CASE further in has already had its second attempt. In "CASE -
    // CASE" the inner one fails, raises the count from 0 to 1 and becomes a column; the outer then
    // lacks a WHEN and returns its error without another try.
    const int32_t columnsBefore = progress_->columnsNamedCase;
    const ReturnCode result = ParseCase(in, node);
    if (result == eSuccess || result == eSemanticError) return result;
    // Second attempts don't nest, or "CASE - CASE - ..." would take exponential time.
    if (progress_->columnsNamedCase != columnsBefore) return result;
    ++progress_->columnsNamedCase;
    in.MoveTo(start);
  }
  return ParseColumn(in, node);
}

SqlReturnCode SqlParse::ParseCase(SqlCursor& in, SqlNodePtr& node) {
  auto& choice = Emplace<SqlNodeCase>(node);
  // Without an operand each WHEN holds a whole condition; with one it holds a value to compare
  // with the operand.
  if (!in.Peek().IsWord(u"WHEN")) {
    if (auto failure = ParseExpression(in, choice.operand)) return failure;
  }
  while (in.TakeWord(u"WHEN")) {
    // `whens` and `thens` grow together, so equal positions belong together once the parse has
    // succeeded.
    SqlNodePtr& when = choice.whens.emplace_back();
    if (auto failure =
            choice.operand ? ParseExpression(in, when) : ParseSearchCondition(in, when)) {
      return failure;
    }
    if (auto failure = in.ExpectWord(u"THEN")) return failure;
    if (auto failure = ParseExpression(in, choice.thens.emplace_back())) return failure;
  }
  if (choice.whens.empty()) return eSyntaxError;
  // Without ELSE the result stays null.
  if (in.TakeWord(u"ELSE")) {
    if (auto failure = ParseExpression(in, choice.elseResult)) return failure;
  }
  return in.ExpectWord(u"END");
}

SqlReturnCode SqlParse::ParseValueList(SqlCursor& in, Owned<SqlNodeValues>& list) {
  return ParseCommaList(in, Emplace<SqlNodeValues>(list).elements,
                        [&](SqlNodePtr& element) { return ParseExpression(in, element); });
}

}  // namespace morvath
