/*
 * Breaks a WHERE tree into its comparisons, so that a caller can read each as column, operator and
 * values, and take over those it can answer itself. SqlSubClauseEnumerator walks the tree once, on
 * the first Reset or Next, and makes a SqlSubClause2 for each comparison not yet extracted.
 * Extract marks the comparison in the tree as TRUE, and UnExtract takes that back.
 * WhereClauseWalker instead lists the nodes with their parents. Both hold plain pointers into the
 * tree, which has to outlive their use.
 */
#include "morvath/sql/walkers/sub_clauses.h"

#include <memory>

#include "morvath/sql/functions/function.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/conditions.h"
#include "morvath/sql/tree/literals.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/subqueries.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

const SqlNodeColumn* ColumnOf(const SqlNode* node) {
  return node && node->nodeType == eNodeColumn ? static_cast<const SqlNodeColumn*>(node) : nullptr;
}

const SqlNodeFunction* FunctionOf(const SqlNode* node) {
  return node && node->nodeType == eNodeFunction ? static_cast<const SqlNodeFunction*>(node)
                                                 : nullptr;
}

bool IsPlainLiteral(const SqlNode& node) {
  return node.nodeType == eNodeString || node.nodeType == eNodeNumber ||
         node.nodeType == eNodeDatetime || node.nodeType == eNodeInterval;
}

/// The predicate bits of an operator, plain and negated.
struct PredicateBits {
  int32_t op;
  uint32_t plain;
  uint32_t negated;
};

// Negating swaps a bit with its opposite: less is 0x4 and its negation 0x20, the plain bit of
// greater-or-equal. A new operator needs a row here, or GetClauseType falls back to 0x1, the bit
// of equality.
constexpr PredicateBits kPredicates[] = {
    {eOpEqual, 0x1, 0x2},
    {eOpNotEqual, 0x2, 0x1},
    {eOpLessOrEqual, 0x10, 0x8},
    {eOpLess, 0x4, 0x20},
    {eOpGreaterOrEqual, 0x20, 0x4},
    {eOpGreater, 0x8, 0x10},
    {eOpLike, 0x400, 0x800},
    {eOpNotLike, 0x800, 0x400},
    {eOpIn, 0x100, 0x200},
    {eOpNotIn, 0x200, 0x100},
    {eOpBetween, 0x40, 0x80},
    {eOpNotBetween, 0x80, 0x40},
    {eOpSimilarTo, 0x10000, 0x20000},
    {eOpNotSimilarTo, 0x20000, 0x10000},
    {eOpIsNull, 0x1000, 0x2000},
    {eOpIsNotNull, 0x2000, 0x1000},
};

// Turns an order comparison around for a column on the right: 5 < x reads as x > 5, so 0x4 becomes
// 0x8.
uint32_t Mirrored(uint32_t bits) {
  switch (bits) {
    case 0x4:
      return 0x8;
    case 0x8:
      return 0x4;
    case 0x10:
      return 0x20;
    case 0x20:
      return 0x10;
    default:
      return bits;
  }
}

}  // namespace

// Looks for a bare column on both sides before it tries functions, so UPPER(a) = b takes b, on the
// right, and leaves UPPER(a) as the value. Of two columns the left one wins. A function counts
// only if its first argument is a column.
SqlSubClause2::SqlSubClause2(SqlNodeComparison* comparison, bool extractable, bool negated)
    : comparison_(comparison), negated_(negated), extractable_(extractable) {
  if (!comparison) return;
  const SqlNode* sides[2] = {comparison->left.get(), comparison->right.get()};
  for (int side = 0; side < 2 && !valid_; ++side) {
    if (const SqlNodeColumn* column = ColumnOf(sides[side])) {
      fieldName_ = column->name;
      qualifier_ = column->qualifier;
      columnOnLeft_ = side == 0;
      valid_ = true;
    }
  }
  for (int side = 0; side < 2 && !valid_; ++side) {
    const SqlNodeFunction* function = FunctionOf(sides[side]);
    const SqlNodeColumn* column = function ? ColumnOf(function->arguments[0].get()) : nullptr;
    if (!column) continue;
    fieldName_ = column->name;
    qualifier_ = column->qualifier;
    hasFunction_ = true;
    functionId_ = function->function.id;
    columnOnLeft_ = side == 0;
    valid_ = true;
  }
}

bool SqlSubClause2::GetComparisonNode(SqlNodeComparison** comparison) const {
  if (!comparison) return false;
  *comparison = comparison_;
  return true;
}

const SqlNode* SqlSubClause2::ValueOperand() const {
  if (!comparison_) return nullptr;
  return (columnOnLeft_ ? comparison_->right : comparison_->left).get();
}

// The negation is applied first and the mirror second. For NOT (5 < x), less negated gives 0x20,
// and the mirror turns that into 0x10, so the clause reads x <= 5.
uint32_t SqlSubClause2::GetClauseType() const {
  uint32_t bits = 0x1;
  if (comparison_) {
    for (const PredicateBits& entry : kPredicates) {
      if (entry.op == comparison_->op) bits = negated_ ? entry.negated : entry.plain;
    }
  }
  return columnOnLeft_ ? bits : Mirrored(bits);
}

VARTYPE SqlSubClause2::GetVariantType() const {
  const SqlNode* value = ValueOperand();
  if (!value) return VT_EMPTY;
  switch (value->dataType) {
    case eDataNumeric:
      return VT_R8;
    case eDataDatetime:
      return value->fieldType == qeltFieldTypeTimestampOffset ? VT_UNKNOWN : VT_DATE;
    case eDataString:
      return VT_BSTR;
    default:
      return value->value.isNull ? VT_NULL : VT_EMPTY;
  }
}

// Tells whether the pattern itself matches. NOT LIKE and an outer NOT don't turn the answer
// around, so the caller has to take them from GetClauseType.
bool SqlSubClause2::IsLike(const String& value, bool caseSensitive) const {
  if (!comparison_ || (comparison_->op != eOpLike && comparison_->op != eOpNotLike)) return false;
  const SqlNode* pattern = ValueOperand();
  if (!pattern || pattern->nodeType != eNodeString) return false;
  return SqlParse::PatternMatch(value, pattern->value.text, caseSensitive, 0);
}

// True when the value side is known without reading a row. A list is stricter than a lone value:
// it takes plain literals only, so x IN (1, NULL) is not simple, nor is a list with a parameter
// that has been set. An empty list is.
bool SqlSubClause2::IsSimple() const {
  if (!comparison_) return false;
  const bool like = comparison_->op == eOpLike || comparison_->op == eOpNotLike;
  // A pattern that a column holds is no comparison that values can answer.
  if (like && (comparison_->escape != 0 || !columnOnLeft_)) return false;
  const SqlNode* value = ValueOperand();
  if (!value) return false;
  switch (value->nodeType) {
    case eNodeString:
    case eNodeNumber:
    case eNodeDatetime:
    case eNodeInterval:
    case eNodeNull:
      return true;
    case eNodeParameter:
      return static_cast<const SqlNodeParameter*>(value)->isSet;
    case eNodeScalarSubquery:
      return static_cast<const SqlNodeScalarSubquery*>(value)->result != nullptr;
    case eNodeValues: {
      const auto& list = static_cast<const SqlNodeValues&>(*value);
      if (list.subquery) return false;
      for (const auto& element : list.elements) {
        if (!element || !IsPlainLiteral(*element)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

HRESULT SqlSubClause2::Extract() {
  if (!CanExtract()) return E_FAIL;
  comparison_->extracted = true;
  comparison_->value.SetTruth(true);
  return S_OK;
}

void SqlSubClause2::UnExtract() {
  if (!comparison_) return;
  comparison_->extracted = false;
  comparison_->value.SetNull();
}

bool SqlSubClause2::IsExtracted() const { return comparison_ && comparison_->extracted; }

// A scalar subquery gives its result, or null before there is one. Null also stands for a data
// type without a case, such as a boolean, so a null here needn't be an SQL NULL.
Variant SqlSubClause2::ValueOf(const SqlNode& given) {
  const SqlNode* node = &given;
  if (node->nodeType == eNodeScalarSubquery) {
    node = static_cast<const SqlNodeScalarSubquery*>(node)->result.get();
    if (!node) return Variant::Null();
  }
  if (node->value.isNull) return Variant::Null();
  switch (node->dataType) {
    case eDataNumeric:
      return Variant(node->value.number);
    case eDataDatetime:
      if (node->value.object) return Variant(node->value.object.Get());
      return Variant::Date(node->value.number);
    case eDataString:
      return Variant(String(node->value.text));
    default:
      return Variant::Null();
  }
}

// Picks the operand and its count for Next, so it has to run before the first Next, and again when
// the list's length changes. A single value counts as a list of one; without an operand Next gives
// false whatever the count.
void SqlSubClause2::Reset() {
  cursor_ = 0;
  values_ = ValueOperand();
  valueCount_ = values_ && values_->nodeType == eNodeValues
                    ? static_cast<const SqlNodeValues*>(values_)->elements.size()
                    : 1;
}

bool SqlSubClause2::Next(Variant& value) {
  if (!values_ || cursor_ >= valueCount_) return false;
  const SqlNode* node = values_;
  if (values_->nodeType == eNodeValues) {
    node = static_cast<const SqlNodeValues*>(values_)->elements[cursor_].get();
  }
  ++cursor_;
  value = node ? ValueOf(*node) : Variant::Null();
  return true;
}

void SqlSubClause2::GetValues(std::vector<Variant>& values) const {
  values.clear();
  const SqlNode* operand = ValueOperand();
  if (!operand) return;
  if (operand->nodeType != eNodeValues) {
    values.push_back(ValueOf(*operand));
    return;
  }
  for (const auto& element : static_cast<const SqlNodeValues*>(operand)->elements) {
    values.push_back(element ? ValueOf(*element) : Variant::Null());
  }
}

// A cursor of -1 means that the tree hasn't been walked. Later calls only rewind, so sub-clauses
// handed out stay in place, and those extracted since the walk are still listed.
HRESULT SqlSubClauseEnumerator::Reset() {
  if (cursor_ == -1) {
    if (where_) {
      Traverse(where_, true, false);
    } else {
      Traverse(start_, true, false);
    }
  }
  cursor_ = 0;
  return S_OK;
}

HRESULT SqlSubClauseEnumerator::Next(SqlSubClause2** subClause) {
  if (!subClause) return E_POINTER;
  *subClause = nullptr;
  if (cursor_ == -1) Reset();
  if (cursor_ < 0) return E_FAIL;
  if (static_cast<size_t>(cursor_) >= subClauses_.size()) return S_FALSE;
  *subClause = subClauses_[cursor_++].get();
  return S_OK;
}

void SqlSubClauseEnumerator::CreateSubClause(SqlNodeComparison* comparison, bool extractable,
                                             bool negated) {
  subClauses_.push_back(std::make_unique<SqlSubClause2>(comparison, extractable, negated));
}

// A clause evaluates an extracted comparison as TRUE, and a NOT right above it; under a second NOT
// that would turn the answer around, so such a comparison is never extractable. The parser limits
// the nesting, so the recursion is bounded.
void SqlSubClauseEnumerator::Traverse(SqlNode* node, bool extractable, bool negated, int32_t nots) {
  // Recurses into the left operand and loops on the right one, so sub-clauses come out from left
  // to right.
  while (node) {
    switch (node->nodeType) {
      case eNodeWhere:
        node = static_cast<SqlNodeWhere*>(node)->root.get();
        negated = false;
        continue;
      case eNodeBoolean: {
        auto& connective = static_cast<SqlNodeBoolean&>(*node);
        if (connective.op == eOpNot) {
          // Holds for the first NOT only: in NOT NOT a = 1 the second finds nots at 1.
          extractable = extractable && nots == 0;
          negated = !negated;
          ++nots;
          node = connective.left.get();
          continue;
        }
        // Only an AND that is not negated can spare an operand. In a = 1 AND (b = 2 OR c = 3), the
        // first is extractable, while a TRUE for b = 2 would make the OR true for every row.
        const bool operandsExtractable = extractable && !negated && connective.op == eOpAnd;
        Traverse(connective.left.get(), operandsExtractable, negated, nots);
        extractable = operandsExtractable;
        node = connective.right.get();
        continue;
      }
      case eNodeComparison: {
        auto& comparison = static_cast<SqlNodeComparison&>(*node);
        if (!comparison.extracted) CreateSubClause(&comparison, extractable, negated);
        return;
      }
      default:
        return;
    }
  }
}

// Made on first use and then shared: each caller gets the same enumerator, with its cursor where
// it was left, so call Reset to start over. The clause keeps ownership.
bool SqlNodeWhere::GetSubClauses(SqlSubClauseEnumerator** enumerator) {
  if (!enumerator) return false;
  if (!subClauses_) subClauses_ = std::make_shared<SqlSubClauseEnumerator>(this);
  *enumerator = subClauses_.get();
  return true;
}

HRESULT WhereClauseWalker::Reset() {
  if (cursor_ == -1 && start_) Traverse(Add(start_, nullptr));
  cursor_ = 0;
  return S_OK;
}

HRESULT WhereClauseWalker::Next(Node& entry) {
  if (cursor_ < 0) Reset();
  if (static_cast<size_t>(cursor_) >= nodes_.size()) return S_FALSE;
  entry = nodes_[cursor_++];
  return S_OK;
}

WhereClauseWalker::Node& WhereClauseWalker::Add(SqlNode* node, SqlNode* parent) {
  return nodes_.emplace_back(Node{node, parent});
}

// Lists a parent before its children and left before right: a = 1 AND NOT b = 2 gives the WHERE,
// AND, a = 1, NOT, b = 2. The entry comes by value, so it doesn't depend on where nodes_ keeps it
// while Add appends more.
void WhereClauseWalker::Traverse(Node entry) {
  SqlNode* node = entry.node;
  if (!node) return;
  if (node->nodeType == eNodeWhere) {
    SqlNode* root = static_cast<SqlNodeWhere*>(node)->root.get();
    if (root) Traverse(Add(root, node));
    return;
  }
  if (node->nodeType != eNodeBoolean) return;
  auto& connective = static_cast<SqlNodeBoolean&>(*node);
  if (connective.left) Traverse(Add(connective.left.get(), node));
  if (connective.op != eOpNot && connective.right) Traverse(Add(connective.right.get(), node));
}

}  // namespace morvath
