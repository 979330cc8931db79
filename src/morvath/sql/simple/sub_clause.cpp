/*
 * Takes one column's comparison out of the conditions joined by AND, so that it can be answered on
 * its own while the query evaluates the rest. ExtractSubClause searches down from the root, and
 * the search unlinks the comparison by changing a single node above it, after saving a copy of
 * that node. The comparison's own nodes stay in the query's store, where the sub-clause reads its
 * type and values by index, so it depends on the query staying alive. Deleting the sub-clause
 * writes the saved node back. With several extracted, release them in reverse order, since each
 * copy holds the links as they stood at its own extraction.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "morvath/core/idsets/rec_num_set.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/sql/simple/sql_query.h"
#include "morvath/sql/tree/node.h"

// The comparison on one column, pulled out of the top-level conjuncts of a simple clause.

namespace morvath {
namespace {

using QueryNode = SqlQuery::SqlNode;

// A null node is left out, so a comparison with one, or an IN list that holds one, is reported as
// eNotSimple.
bool IsLiteral(const QueryNode& node) {
  return node.kind == SqlQuery::eStringNode || node.kind == SqlQuery::eNumberNode ||
         node.kind == SqlQuery::eDateNode;
}

/// The comparison as the column sees it, before NOT and the order of the operands count.
SqlSubClause::SubClauseTypeEnum TypeOf(int32_t op, bool negated) {
  using Type = SqlSubClause::SubClauseTypeEnum;
  // Each row pairs an operator's type with its logical complement, which is what NOT turns it
  // into. IN shares the types of equality and differs only in having several values: A NOT IN (1,
  // 2) is eNotEqual with two values.
  static constexpr struct {
    int32_t op;
    Type plain;
    Type negated;
  } kTypes[] = {
      {eOpEqual, SqlSubClause::eEqual, SqlSubClause::eNotEqual},
      {eOpIn, SqlSubClause::eEqual, SqlSubClause::eNotEqual},
      {eOpNotEqual, SqlSubClause::eNotEqual, SqlSubClause::eEqual},
      {eOpNotIn, SqlSubClause::eNotEqual, SqlSubClause::eEqual},
      {eOpLessOrEqual, SqlSubClause::eLessOrEqual, SqlSubClause::eGreater},
      {eOpLess, SqlSubClause::eLess, SqlSubClause::eGreaterOrEqual},
      {eOpGreaterOrEqual, SqlSubClause::eGreaterOrEqual, SqlSubClause::eLess},
      {eOpGreater, SqlSubClause::eGreater, SqlSubClause::eLessOrEqual},
      {eOpLike, SqlSubClause::eLike, SqlSubClause::eNotLike},
      {eOpNotLike, SqlSubClause::eNotLike, SqlSubClause::eLike},
  };
  for (const auto& entry : kTypes) {
    if (entry.op == op) return negated ? entry.negated : entry.plain;
  }
  return SqlSubClause::eNoSubClause;
}

// Swaps the direction for a column on the right: 5 < A says the same as A > 5. Equality and LIKE
// types pass unchanged.
SqlSubClause::SubClauseTypeEnum Mirrored(SqlSubClause::SubClauseTypeEnum type) {
  switch (type) {
    case SqlSubClause::eGreater:
      return SqlSubClause::eLess;
    case SqlSubClause::eLess:
      return SqlSubClause::eGreater;
    case SqlSubClause::eGreaterOrEqual:
      return SqlSubClause::eLessOrEqual;
    case SqlSubClause::eLessOrEqual:
      return SqlSubClause::eGreaterOrEqual;
    default:
      return type;
  }
}

}  // namespace

SqlSubClause* SqlQuery::ExtractSubClause(const String& column) {
  if (!nodes_) return nullptr;
  // The number steps were built from the links that the search is about to change, so they must be
  // worked out again.
  numberTest_ = NumberTest::kNotMade;
  SqlSubClause* subClause = nullptr;
  try {
    subClause = new SqlSubClause(*this, column);
    int32_t other = NO_SQLNODE;
    subClause->RecursiveSearch(rootIndex_, &other, false);
    if (subClause->comparison_ != NO_SQLNODE && subClause->saved_) {
      subClause->simple_ = subClause->IsSimple(ToNode(subClause->comparison_));
    }
    // Deleting here also undoes a change that the search made to the nodes, through the
    // destructor.
    if (subClause->GetClauseType() == SqlSubClause::eNoSubClause) {
      delete subClause;
      return nullptr;
    }
    subClauses_.push_back(subClause);
  } catch (const std::bad_alloc&) {
    // Still null when the allocation of the sub-clause itself failed; otherwise the delete puts
    // the saved node back.
    delete subClause;
    return nullptr;
  }
  return subClause;
}

void SqlQuery::ReleaseSubClause(SqlSubClause* subClause) {
  // Only the pointer's value is compared, so null, another query's sub-clause or one already
  // released is ignored without being read.
  const auto found = std::find(subClauses_.begin(), subClauses_.end(), subClause);
  if (found == subClauses_.end()) return;
  subClauses_.erase(found);
  // Read before the delete, which frees it. Restoring it ends the eNoRemainingClause state that
  // pulling out the whole condition causes.
  const ReturnCode before = subClause->statusBefore_;
  delete subClause;
  numberTest_ = NumberTest::kNotMade;
  status_ = before;
}

SqlSubClause::SqlSubClause(SqlQuery& owner, const String& column)
    : owner_(owner), column_(column), statusBefore_(owner.status_) {}

// Nothing was changed when nothing was saved. ToNode gives null once the query's node store is
// gone, and then there is nothing to restore.
SqlSubClause::~SqlSubClause() {
  if (!saved_) return;
  if (QueryNode* node = owner_.ToNode(rewired_)) *node = std::move(*saved_);
}

// Must run before the caller alters the node, as the copy is what the destructor restores. It runs
// at most once for a sub-clause, because each caller then returns eExtracted, which ends the
// search.
void SqlSubClause::Rewire(int32_t index) {
  rewired_ = index;
  saved_ = std::make_unique<QueryNode>(*owner_.ToNode(index));
}

// The search follows only AND, NOT and the root, and the parser limits their nesting.
SqlSubClause::RecursiveSearchEnum SqlSubClause::RecursiveSearch(int32_t index,
                                                                int32_t* otherOperand,
                                                                bool underNot) {
  QueryNode* node = owner_.ToNode(index);
  if (!node) return eNoNode;
  switch (node->kind) {
    case SqlQuery::eRootNode: {
      int32_t other = SqlQuery::NO_SQLNODE;
      const RecursiveSearchEnum found = RecursiveSearch(node->left, &other, false);
      // The whole condition is the comparison, possibly under NOT. The root is left without a
      // condition, and the new status makes IsValid false until the release.
      if (found == eIsComparison) {
        Rewire(index);
        owner_.ToNode(index)->left = SqlQuery::NO_SQLNODE;
        owner_.status_ = SqlQuery::eNoRemainingClause;
        return eExtracted;
      }
      // The AND directly below loses an operand, so the root skips it and points to the operand
      // that remains.
      if (found == eOperandOfAnd) {
        Rewire(index);
        owner_.ToNode(index)->left = other;
        return eExtracted;
      }
      return found;
    }
    case SqlQuery::eBooleanNode: {
      // NOT over AND or OR can't be split into conjuncts, so only a comparison directly under a
      // NOT is taken. A second NOT ends the search as well.
      if (underNot) return eNotFound;
      if (node->op == eOpNot) {
        const RecursiveSearchEnum found = RecursiveSearch(node->left, otherOperand, true);
        if (found == eIsComparison) negated_ = true;
        return found;
      }
      if (node->op != eOpAnd) return eNotFound;
      const int32_t operands[2] = {node->left, node->right};
      // The left side is tried first and the first match wins, so a further comparison on the same
      // column stays in the query.
      for (int32_t side = 0; side < 2; ++side) {
        int32_t other = SqlQuery::NO_SQLNODE;
        const RecursiveSearchEnum found = RecursiveSearch(operands[side], &other, false);
        // This AND can't remove itself; it hands its other operand up for the node above to link.
        // In (A = 1 AND B = 2) AND C = 3, extracting A makes the inner AND return B = 2, and the
        // outer AND takes that as its left operand.
        if (found == eIsComparison) {
          *otherOperand = operands[1 - side];
          return eOperandOfAnd;
        }
        if (found == eOperandOfAnd) {
          Rewire(index);
          QueryNode& rewired = *owner_.ToNode(index);
          (side == 0 ? rewired.left : rewired.right) = other;
          return eExtracted;
        }
        if (found == eExtracted) return eExtracted;
      }
      return eNotFound;
    }
    case SqlQuery::eComparisonNode: {
      const QueryNode* left = owner_.ToNode(node->left);
      const QueryNode* right = owner_.ToNode(node->right);
      // Only the name counts, without regard to case; a qualifier before the column is not looked
      // at.
      const auto names = [&](const QueryNode* operand) {
        return operand && operand->kind == SqlQuery::eColumnNode &&
               EqualsNoCase(owner_.ToString(operand->right), column_);
      };
      // Between two columns only the left one is matched: A = B is found for A but not for B.
      if (names(left)) {
        columnOnLeft_ = true;
      } else if (left && left->kind != SqlQuery::eColumnNode && names(right)) {
        columnOnLeft_ = false;
      } else {
        return eNotFound;
      }
      comparison_ = index;
      return eIsComparison;
    }
    default:
      return eNotFound;
  }
}

const QueryNode* SqlSubClause::ValueOperand() const {
  const QueryNode* comparison = owner_.ToNode(comparison_);
  if (!comparison) return nullptr;
  return owner_.ToNode(columnOnLeft_ ? comparison->right : comparison->left);
}

bool SqlSubClause::IsSimple(const QueryNode* comparison) const {
  if (!comparison || comparison->kind != SqlQuery::eComparisonNode) return false;
  const bool like = comparison->op == eOpLike || comparison->op == eOpNotLike;
  // A pattern matched against a column is no comparison that values can answer.
  if (like && (comparison->escape != 0 || !columnOnLeft_)) return false;
  const QueryNode* value = ValueOperand();
  if (!value) return false;
  if (value->kind != SqlQuery::eValueListNode) return IsLiteral(*value);
  // A list is a chain: `left` is the element and `right` the next entry, with -1 at the end, for
  // which ToNode gives null.
  for (const QueryNode* entry = value; entry; entry = owner_.ToNode(entry->right)) {
    const QueryNode* element = owner_.ToNode(entry->left);
    if (!element || !IsLiteral(*element)) return false;
  }
  return true;
}

// NOT is applied before mirroring. For NOT (5 < A), eLess becomes eGreaterOrEqual and then, with
// the column on the right, eLessOrEqual, that is A <= 5. A comparison that isn't simple is still
// pulled out, and its caller must evaluate it by other means.
SqlSubClause::SubClauseTypeEnum SqlSubClause::GetClauseType() const {
  const QueryNode* comparison = owner_.ToNode(comparison_);
  if (!comparison) return eNoSubClause;
  if (!simple_) return eNotSimple;
  const SubClauseTypeEnum type = TypeOf(comparison->op, negated_);
  return columnOnLeft_ ? type : Mirrored(type);
}

VARTYPE SqlSubClause::GetVariantType() const {
  const QueryNode* value = ValueOperand();
  if (!value) return VT_EMPTY;
  switch (value->dataType) {
    case SqlQuery::eDataNumeric:
      return VT_R8;
    case SqlQuery::eDataDatetime:
      return VT_DATE;
    case SqlQuery::eDataString:
      return VT_BSTR;
    default:
      return value->kind == SqlQuery::eNullNode ? VT_NULL : VT_EMPTY;
  }
}

// Tells only whether the pattern matches, for NOT LIKE too, so the caller must invert the answer
// for eNotLike. The escape can be 0 because IsSimple turns down patterns that have one.
bool SqlSubClause::IsLike(const String& value, bool caseSensitive) const {
  const QueryNode* comparison = owner_.ToNode(comparison_);
  const QueryNode* pattern = ValueOperand();
  if (!comparison || (comparison->op != eOpLike && comparison->op != eOpNotLike)) return false;
  if (!pattern || pattern->kind != SqlQuery::eStringNode) return false;
  const TextView text = owner_.ToString(pattern->position);
  return SqlQuery::PatternMatch(value.c_str(), value.GetLength(), text.data(),
                                static_cast<int32_t>(text.size()), caseSensitive, 0);
}

/// A date that carries an offset is given as its instant in UTC.
Variant SqlSubClause::LiteralValue(const SqlQuery& owner, const QueryNode& node) {
  switch (node.kind) {
    case SqlQuery::eStringNode:
      return Variant(String(owner.ToString(node.position)));
    case SqlQuery::eNumberNode:
      return Variant(node.literal);
    case SqlQuery::eDateNode: {
      double date = node.literal;
      const ITimestampOffsetPtr timestamp(node.literalObject);
      if (timestamp) timestamp->get_UtcDateTime(&date);
      return Variant::Date(date);
    }
    default:
      return Variant::Null();
  }
}

// Gives a null variant for a value list, whose entries come from GetValueList, and also when there
// is no operand. The result is true in either case.
bool SqlSubClause::GetComparisonValue(Variant& value) const {
  const QueryNode* operand = ValueOperand();
  value = operand ? LiteralValue(owner_, *operand) : Variant::Null();
  return true;
}

bool SqlSubClause::GetValueList(BaseArray<Variant*>& values) const {
  // Drops the old pointers without deleting the variants, so the caller must have freed them
  // before.
  values.clear();
  values.shrink_to_fit();
  const QueryNode* operand = ValueOperand();
  if (!operand) return true;
  try {
    if (operand->kind != SqlQuery::eValueListNode) {
      values.push_back(new Variant(LiteralValue(owner_, *operand)));
      return true;
    }
    for (const QueryNode* entry = operand; entry; entry = owner_.ToNode(entry->right)) {
      const QueryNode* element = owner_.ToNode(entry->left);
      values.push_back(new Variant(element ? LiteralValue(owner_, *element) : Variant::Null()));
    }
  } catch (const std::bad_alloc&) {
    for (Variant* value : values) delete value;
    values.clear();
    return false;
  }
  return true;
}

// Record numbers count from 1. They are the ids themselves, or with `shift` the ids raised by one,
// so that id 0 is record 1. A value is taken as it is, so that A < 2.4 holds for id 2 and A = 2.4
// for no id.
HRESULT SqlSubClause::AddIDValues(RecNumSet* set, bool shift) const {
  if (!set) return E_INVALIDARG;
  const SubClauseTypeEnum type = GetClauseType();
  if (type < eGreater || type > eNotEqual) return E_FAIL;
  const int64_t raise = shift ? 1 : 0;
  const auto numberOf = [](const VARIANT& value, double& number) {
    Variant converted(value);
    RETURN_IF_FAILED(converted.TryChangeType(VT_R8));
    number = converted.dblVal;
    // A NaN would pass the range test in addUpTo and reach the cast to an integer, which is
    // undefined for it.
    return std::isnan(number) ? DISP_E_TYPEMISMATCH : S_OK;
  };
  const auto addUpTo = [&](double last) {
    if (last + raise < 1) return S_OK;
    // The limit is applied before the cast, as a larger double doesn't fit the integer. With
    // `shift`, a value at or above INT32_MAX then gives a top one too high and is reported as an
    // overflow.
    const int64_t top = static_cast<int64_t>(std::min(last, double{INT32_MAX})) + raise;
    if (top > INT32_MAX) return DISP_E_OVERFLOW;
    set->AddRange(1, static_cast<int32_t>(top));
    return S_OK;
  };

  HRESULT result = S_OK;
  if (type == eEqual || type == eNotEqual) {
    BaseArray<Variant*> values;
    GetValueList(values);
    // Walking backwards leaves the failure of the first bad value in the list as the result, since
    // later assignments replace earlier ones. The good values are still added, and each variant is
    // deleted here because GetValueList hands over ownership.
    for (auto value = values.rbegin(); value != values.rend(); ++value) {
      double number = 0;
      const HRESULT converted = numberOf(**value, number);
      if (FAILED(converted)) {
        // Fractions and numbers outside the record range equal no id and are skipped without an
        // error.
        result = converted;
      } else if (number + raise >= 1 && number + raise <= INT32_MAX &&
                 std::floor(number) == number) {
        set->Add(static_cast<int32_t>(number + raise));
      }
      delete *value;
    }
  } else {
    Variant value;
    GetComparisonValue(value);
    double number = 0;
    result = numberOf(value, number);
    if (SUCCEEDED(result)) {
      // Ids below a value are those up to the whole number under it; up to a value, its floor.
      const bool strict = type == eLess || type == eGreaterOrEqual;
      // The greater types compute the ids they exclude, so >= shares the bound of <. For A >= 2.4,
      // ceil gives 3 and the last id is 2; for A >= 2 it is 1. For A > 2 floor gives 2.
      const double last = strict ? std::ceil(number) - 1 : std::floor(number);
      result = addUpTo(last);
    }
  }
  // Turns the excluded records into the selected ones. It acts on the set as a whole, including
  // records that were there before the call.
  if (type == eGreater || type == eGreaterOrEqual || type == eNotEqual) set->Not();
  return result;
}

}  // namespace morvath
