#include <optional>
#include <span>

#include "morvath/sql/simple/sql_query.h"
#include "morvath/sql/tree/node.h"

// The evaluation of a condition on numbers alone: a flat copy of the nodes of a clause that only
// compares numeric columns, read without the variants and the general walk, with the answers that
// the general way gives, its nulls included.

namespace morvath {
namespace {

constexpr int32_t kFalse = 0;
constexpr int32_t kTrue = 1;
constexpr int32_t kNull = 2;

/// =, <>, <, <=, > or >=.
bool IsComparison(int32_t op) { return op >= eOpEqual && op <= eOpGreater; }

int32_t Compare(SqlOperator op, double a, double b) { return SqlQuery::Holds(op, a, b); }

}  // namespace

bool SqlQuery::HasNumberTest() {
  if (numberTest_ != NumberTest::kNotMade) return numberTest_ == NumberTest::kMade;
  numberSteps_.clear();
  numberTest_ = NumberTest::kNone;
  const SqlNode* root = ToNode(rootIndex_);
  if (!root || root->left == NO_SQLNODE) return false;
  if (AddNumberSteps(root->left) < 0) {
    numberSteps_.clear();
    return false;
  }
  numberTest_ = NumberTest::kMade;
  return true;
}

int32_t SqlQuery::AddNumberSteps(int32_t index) {
  const SqlNode* node = ToNode(index);
  if (!node) return -1;
  const auto isColumn = [this](const SqlNode* operand) {
    return operand && operand->kind == eColumnNode && operand->dataType == eDataNumeric &&
           operand->position >= 0 && static_cast<size_t>(operand->position) < columns_.size();
  };
  const auto isNumber = [](const SqlNode* operand) {
    return operand && operand->kind == eNumberNode && operand->dataType == eDataNumeric;
  };
  NumberStep step;
  step.op = static_cast<SqlOperator>(node->op);
  if (node->kind == eBooleanNode) {
    if (node->op != eOpNot && node->op != eOpAnd && node->op != eOpOr) return -1;
    step.kind = node->op == eOpNot   ? NumberStep::kNot
                : node->op == eOpAnd ? NumberStep::kAnd
                                     : NumberStep::kOr;
    step.a = AddNumberSteps(node->left);
    if (step.a < 0) return -1;
    if (step.kind != NumberStep::kNot) {
      step.b = AddNumberSteps(node->right);
      if (step.b < 0) return -1;
    }
  } else if (node->kind == eComparisonNode && IsComparison(node->op)) {
    const SqlNode* left = ToNode(node->left);
    const SqlNode* right = ToNode(node->right);
    if (isColumn(left) && right && right->kind == eNullNode) {
      step.kind = NumberStep::kNullTest;
      step.a = left->position;
    } else if (isColumn(left) && isNumber(right)) {
      step.kind = NumberStep::kWithNumber;
      step.a = left->position;
      step.number = right->literal;
    } else if (isNumber(left) && isColumn(right)) {
      step.kind = NumberStep::kWithNumber;
      step.numberFirst = true;
      step.a = right->position;
      step.number = left->literal;
    } else if (isColumn(left) && isColumn(right)) {
      step.kind = NumberStep::kWithColumn;
      step.a = left->position;
      step.b = right->position;
    } else {
      return -1;
    }
  } else {
    return -1;
  }
  numberSteps_.push_back(step);
  return static_cast<int32_t>(numberSteps_.size() - 1);
}

bool SqlQuery::EvaluateNumbers(std::span<const std::optional<double>> values) {
  if (!HasNumberTest()) return false;
  if (values.size() < columns_.size()) {
    status_ = eMissingValues;
    return false;
  }
  status_ = eSuccess;
  return EvaluateNumberStep(values, static_cast<int32_t>(numberSteps_.size() - 1)) == kTrue;
}

// The steps nest as the nodes do, which the parser limits, so this recursion is bounded.
int32_t SqlQuery::EvaluateNumberStep(std::span<const std::optional<double>> values,
                                     int32_t index) const {
  const NumberStep& step = numberSteps_[static_cast<size_t>(index)];
  switch (step.kind) {
    case NumberStep::kWithNumber: {
      const std::optional<double>& value = values[static_cast<size_t>(step.a)];
      if (!value) return kNull;
      return step.numberFirst ? Compare(step.op, step.number, *value)
                              : Compare(step.op, *value, step.number);
    }
    case NumberStep::kWithColumn: {
      const std::optional<double>& a = values[static_cast<size_t>(step.a)];
      const std::optional<double>& b = values[static_cast<size_t>(step.b)];
      if (!a || !b) return kNull;
      return Compare(step.op, *a, *b);
    }
    case NumberStep::kNullTest: {
      // As the general way reads a comparison with NULL: only = asks for one.
      const bool isNull = !values[static_cast<size_t>(step.a)];
      return (step.op == eOpEqual ? isNull : !isNull) ? kTrue : kFalse;
    }
    case NumberStep::kNot: {
      const int32_t operand = EvaluateNumberStep(values, step.a);
      return operand == kNull ? kNull : operand == kTrue ? kFalse : kTrue;
    }
    case NumberStep::kAnd:
    case NumberStep::kOr: {
      // The left operand decides alone when it is false for AND or true for OR. Else a null on
      // the right makes the whole null; a right that decides, decides; and otherwise the left,
      // null or not, is the answer.
      const bool isAnd = step.kind == NumberStep::kAnd;
      const int32_t left = EvaluateNumberStep(values, step.a);
      if (left == (isAnd ? kFalse : kTrue)) return left;
      const int32_t right = EvaluateNumberStep(values, step.b);
      if (right == kNull) return kNull;
      if (right == (isAnd ? kFalse : kTrue)) return right;
      return left;
    }
  }
  return kFalse;
}

}  // namespace morvath
