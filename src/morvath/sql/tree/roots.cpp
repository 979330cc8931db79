/*
 * Ties a parse tree to its symbol table and runs it through build, check and evaluation, keeping
 * the result of the last build or check. Evaluation first loads the row into the symbol table,
 * then computes the tree and copies its result to the root node. A condition yields a truth value,
 * an expression a typed value. For conditions, a walk over the predicates at the top also marks
 * comparisons as answered elsewhere.
 */
#include "morvath/sql/tree/roots.h"

#include <utility>

#include "morvath/sql/tree/conditions.h"
#include "morvath/sql/tree/variant_values.h"

namespace morvath {
namespace {

/// How a predicate stands under the NOTs at the top of a condition.
enum class Negation { kNone, kDirect, kDeeper };

/// Whether `test(predicate, negation)` holds for every predicate under the NOT, AND and OR at the
/// top of a condition.
template <class Test>
bool EveryPredicate(SqlNode* node, const Test& test, Negation negation = Negation::kNone) {
  while (node && node->nodeType == eNodeBoolean) {
    const auto& connective = static_cast<SqlNodeBoolean&>(*node);
    const bool negated = negation != Negation::kNone || connective.op == eOpNot;
    // In NOT a = 1 the comparison is kDirect. In NOT (a = 1 AND b = 2) both are kDeeper, and so is
    // a comparison under two NOTs.
    const bool direct = negation == Negation::kNone && connective.op == eOpNot && connective.left &&
                        connective.left->nodeType != eNodeBoolean;
    const Negation below = !negated ? Negation::kNone
                           : direct ? Negation::kDirect
                                    : Negation::kDeeper;
    if (!EveryPredicate(connective.left.get(), test, below)) return false;
    // The negation can stay as it is: a NOT has no right operand, and for AND and OR it equals
    // what was passed to the left.
    node = connective.right.get();
  }
  return !node || test(*node, negation);
}

// Clearing the mark ignores the negation, so it reaches each comparison that marking could have
// set.
void MarkComparisons(SqlNode* condition, bool extracted) {
  EveryPredicate(condition, [extracted](SqlNode& node, Negation negation) {
    // An extracted comparison is TRUE, and so is a NOT right above it. Under any other NOT that
    // would turn the answer around, so such a comparison is left to be evaluated.
    if (node.nodeType == eNodeComparison && (!extracted || negation != Negation::kDeeper)) {
      static_cast<SqlNodeComparison&>(node).extracted = extracted;
    }
    return true;
  });
}

bool HasStarColumn(const SqlSymbolTable& table) {
  for (int32_t i = 0; i < table.GetColumnCount(); ++i) {
    if (table.ColumnAt(i)->IsStar()) return true;
  }
  return false;
}

}  // namespace

SqlRoot::SqlRoot(NodeType nodeType, DataType dataType, SqlNodePtr root)
    : SqlNode(nodeType, dataType), root(std::move(root)) {}

bool SqlRoot::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  return root && root->Write(out, qualify, helper);
}

SqlReturnCode SqlRoot::BuildRoot(bool having) {
  if (!root) return returnCode_ = eSyntaxError;
  // A second build goes on with the table that is there, so its contents are kept.
  if (!symbolTable) symbolTable = std::make_unique<SqlSymbolTable>();
  return returnCode_ = root->BuildSymbolTable(*symbolTable, having);
}

SqlReturnCode SqlRoot::CheckRoot(bool having) {
  if (!root || !symbolTable) return returnCode_ = eSymbolTableError;
  return returnCode_ = root->SemanticCheck(*symbolTable, having);
}

bool SqlRoot::EvaluateRoot(std::span<const Variant> values) {
  // The order matters: the columns must hold the new row before the tree reads them, and a failure
  // there stops the evaluation.
  return root && symbolTable && symbolTable->SetColumnValues(values) &&
         root->Evaluate(*symbolTable);
}

SqlNodeWhere::SqlNodeWhere(SqlNodePtr root) : SqlRoot(eNodeWhere, eDataBoolean, std::move(root)) {}

SqlReturnCode SqlNodeWhere::SemanticCheck() {
  // A star is refused before the tree is checked. Without a symbol table this test is skipped, and
  // CheckRoot returns eSymbolTableError.
  if (symbolTable && HasStarColumn(*symbolTable)) return returnCode_ = eSyntaxError;
  return CheckRoot(having);
}

bool SqlNodeWhere::Evaluate(std::span<const Variant> values) {
  if (!EvaluateRoot(values)) return false;
  // UNKNOWN stays visible in the value, although the call returns false for it as for FALSE. If
  // the evaluation fails, the value is not touched.
  value.isNull = root->value.isNull;
  value.number = root->value.number;
  return value.IsTrue();
}

int32_t SqlNodeWhere::GetParameterCount() const {
  return symbolTable ? symbolTable->GetParameterCount() : 0;
}

bool SqlNodeWhere::SetParameterValue(int32_t index, const VARIANT& parameter) {
  return symbolTable && symbolTable->SetParameterValue(index, parameter);
}

bool SqlNodeWhere::GetParameterValue(int32_t index, Variant& parameter) const {
  return symbolTable && symbolTable->GetParameterValue(index, parameter);
}

void SqlNodeWhere::Extract() { MarkComparisons(root.get(), true); }

void SqlNodeWhere::UnExtract() { MarkComparisons(root.get(), false); }

bool SqlNodeWhere::IsExtracted() const {
  // The walk holds for an empty tree, so a missing root is ruled out first.
  return root && EveryPredicate(root.get(), [](const SqlNode& node, Negation) {
           return IsExtractedComparison(node);
         });
}

SqlExpression::SqlExpression(SqlNodePtr root)
    : SqlRoot(eNodeExpressionRoot, eDataUnknown, std::move(root)) {}

SqlReturnCode SqlExpression::SemanticCheck() {
  CheckRoot(false);
  // TakeValue goes by this node's field type, so the types must be copied here before the first
  // evaluation.
  if (root) CopyTypes(*root);
  return returnCode_;
}

bool SqlExpression::Evaluate(std::span<const Variant> values) {
  return EvaluateRoot(values) && TakeValue(*root);
}

bool SqlExpression::GetValue(Variant& result) const { return SqlUtil::GetValue(this, result); }

}  // namespace morvath
