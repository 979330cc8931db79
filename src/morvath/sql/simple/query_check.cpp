/*
 * Gives types to the nodes of a parsed where clause, refuses operands that do not fit together,
 * and answers questions about its columns, order and null tests. SemanticCheck settles the
 * operands of a node before the node itself, and leaves comparisons to TypeCheck and arithmetic to
 * DatatypeCheck. While typesGiven_ is false it collects the columns; afterwards it looks their
 * types up by the positions given then, so the collecting walk has to come first. The
 * SetColumnTypes overloads end in TakeColumnTypes, which checks the tree again and leaves the
 * outcome in status_.
 */
#include <new>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/sql/simple/sql_query.h"
#include "morvath/sql/tree/node.h"

// The checks of the simple where-clause engine, and what a caller may ask about a clause.

namespace morvath {
namespace {

// A field type that falls to the default becomes eDataUnknown, and a clause that uses such a
// column then fails with eNoColumnType in SemanticCheck.
SqlQuery::DataType DataTypeOf(qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
    case qeltFieldTypeInteger:
    case qeltFieldTypeSingle:
    case qeltFieldTypeDouble:
    case qeltFieldTypeOID:
    case qeltFieldTypeBigInteger:
      return SqlQuery::eDataNumeric;
    case qeltFieldTypeString:
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return SqlQuery::eDataString;
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
    case qeltFieldTypeTimestampOffset:
      return SqlQuery::eDataDatetime;
    default:
      return SqlQuery::eDataUnknown;
  }
}

}  // namespace

bool SqlQuery::SetColumnTypes(const std::vector<qeltFieldType>& types) {
  std::vector<DataType> mapped;
  for (qeltFieldType type : types) mapped.push_back(DataTypeOf(type));
  return TakeColumnTypes(std::move(mapped));
}

bool SqlQuery::SetColumnTypes(const BaseArray<qeltFieldType>& types) {
  // The cast picks the overload for a vector. Without it the call would come back to this same
  // method.
  return SetColumnTypes(static_cast<const std::vector<qeltFieldType>&>(types));
}

bool SqlQuery::SetColumnTypes(const std::vector<DataType>& types) { return TakeColumnTypes(types); }

bool SqlQuery::SetColumnTypes(const BaseArray<DataType>& types) {
  return TakeColumnTypes(static_cast<const std::vector<DataType>&>(types));
}

/// A second call replaces the types of the first.
bool SqlQuery::TakeColumnTypes(std::vector<DataType> types) {
  // There must be one type for each mention of a column, in the order of columns_: height > 1 AND
  // height < 9 takes two. On a wrong count nothing is changed. True means that the types were
  // taken; whether the clause fits them is told by status_.
  if (types.size() != columns_.size()) return false;
  columnTypes_.assign(types.begin(), types.end());
  numberTest_ = NumberTest::kNotMade;
  SetColumnSemanticCheck();
  return true;
}

void SqlQuery::SetColumnSemanticCheck() {
  // Set before the walk, so that SemanticCheck looks the columns up in columnTypes_ and does not
  // add them to columns_ again. unknownType_ is cleared because an earlier walk may have set it.
  typesGiven_ = true;
  unknownType_ = false;
  if (!nodes_) return;
  const ReturnCode result = SemanticCheck(ROOT_SQLNODE, false);
  status_ = result == eSuccess && unknownType_ ? eUnknownDataType : result;
}

// An operand of unknown type takes the type of the other, so in name = NULL the null becomes a
// string if name is one. Two unknown operands pass, but LIKE, which wants strings, notes them in
// unknownType_. The comparison itself is numeric, as is a boolean node.
SqlQuery::ReturnCode SqlQuery::TypeCheck(SqlNode& node, SqlNode& left, SqlNode& right) {
  if (left.dataType == eDataUnknown) left.dataType = right.dataType;
  if (right.dataType == eDataUnknown) right.dataType = left.dataType;
  if (left.dataType != right.dataType) return eSemanticError;
  if (node.op == eOpLike || node.op == eOpNotLike) {
    if (left.dataType == eDataUnknown) {
      unknownType_ = true;
    } else if (left.dataType != eDataString) {
      return eSemanticError;
    }
  }
  node.dataType = eDataNumeric;
  return eSuccess;
}

// Works out the type of an arithmetic node from its operands, which must have their types by now.
// Two dates can be subtracted but not added, and a number may be added to a date on either side. A
// result that stays unknown is noted in unknownType_ and is no failure.
SqlQuery::ReturnCode SqlQuery::DatatypeCheck(SqlNode& node) {
  const SqlNode* left = ToNode(node.left);
  const SqlNode* right = ToNode(node.right);
  if (!left) return eBadNode;
  if (left->dataType == eDataString || (right && right->dataType == eDataString)) {
    return eSemanticError;
  }
  const DataType l = left->dataType;
  DataType result = eDataUnknown;
  if (node.op == eOpNegate) {
    if (l == eDataDatetime) return eSemanticError;
    result = l;
  } else {
    if (!right) return eBadNode;
    const DataType r = right->dataType;
    const bool product = node.op == eOpMultiply || node.op == eOpDivide;
    if (product) {
      if (l == eDataDatetime || r == eDataDatetime) return eSemanticError;
      result = l == eDataUnknown || r == eDataUnknown ? eDataUnknown : eDataNumeric;
    } else if (l == eDataUnknown || r == eDataUnknown) {
      result = eDataUnknown;
    } else if (node.op == eOpAdd) {
      if (l == eDataDatetime && r == eDataDatetime) return eSemanticError;
      result = l == eDataNumeric && r == eDataNumeric ? eDataNumeric : eDataDatetime;
    } else if (node.op == eOpSubtract) {
      if (l == eDataNumeric && r == eDataDatetime) return eSemanticError;
      // Number minus date is ruled out by now. Equal types, date minus date included, give a
      // number, and what remains is a date minus a number, which is a date.
      result = l == r ? eDataNumeric : eDataDatetime;
    } else {
      return eBadNode;
    }
  }
  if (result == eDataUnknown) unknownType_ = true;
  node.dataType = result;
  return eSuccess;
}

// The parser limits the nesting, so this recursion is bounded; value lists are chains that are
// walked in a loop.
SqlQuery::ReturnCode SqlQuery::SemanticCheck(int32_t index, bool caseSensitive) {
  if (index == NO_SQLNODE) return eSuccess;
  SqlNode* node = ToNode(index);
  if (!node) return eBadNode;
  switch (node->kind) {
    case eBadNodeType:
      return eSuccess;
    case eHeaderNode:
      return SemanticCheck(node->left, caseSensitive);
    case eRootNode:
      // The condition is on the left. The ordering column on the right, which IsOrdered reads, is
      // not visited and so takes no place in columns_.
      return SemanticCheck(node->left, caseSensitive);
    case eColumnListNode: {
      // Never made by the parser: a first column, and the rest of a list.
      for (int32_t entry = index; entry != NO_SQLNODE; entry = ToNode(entry)->right) {
        if (ToNode(entry)->kind != eColumnListNode) return eBadNode;
        if (auto failure = SemanticCheck(ToNode(entry)->left, caseSensitive)) return failure;
      }
      const SqlNode* first = ToNode(node->left);
      if (!first || first->kind != eColumnNode) return eSuccess;
      const TextView name = ToString(first->right);
      for (int32_t entry = node->right; entry != NO_SQLNODE; entry = ToNode(entry)->right) {
        const SqlNode* other = ToNode(ToNode(entry)->left);
        if (!other || other->kind != eColumnNode) continue;
        const TextView otherName = ToString(other->right);
        if (caseSensitive ? name == otherName : EqualsNoCase(name, otherName)) {
          return eSemanticError;
        }
      }
      return eSuccess;
    }
    case eValueListNode: {
      // The first pass finds the one type that the known elements share, and the second gives it
      // to the links and to elements still unknown. IN (1, NULL, 2) becomes numeric with its null,
      // IN (1, 'a') is refused, and a list of nulls stays unknown.
      DataType common = eDataUnknown;
      for (int32_t entry = index; entry != NO_SQLNODE; entry = ToNode(entry)->right) {
        SqlNode* link = ToNode(entry);
        if (!link || link->kind != eValueListNode) return eBadNode;
        if (auto failure = SemanticCheck(link->left, caseSensitive)) return failure;
        const DataType type = ToNode(link->left)->dataType;
        if (type == eDataUnknown) continue;
        if (common != eDataUnknown && common != type) return eSemanticError;
        common = type;
      }
      for (int32_t entry = index; entry != NO_SQLNODE; entry = ToNode(entry)->right) {
        ToNode(entry)->dataType = common;
        SqlNode* element = ToNode(ToNode(entry)->left);
        if (element->dataType == eDataUnknown) element->dataType = common;
      }
      return eSuccess;
    }
    case eBooleanNode:
      if (auto failure = SemanticCheck(node->left, caseSensitive)) return failure;
      if (auto failure = SemanticCheck(node->right, caseSensitive)) return failure;
      ToNode(index)->dataType = eDataNumeric;
      return eSuccess;
    case eComparisonNode: {
      if (auto failure = SemanticCheck(node->left, caseSensitive)) return failure;
      if (auto failure = SemanticCheck(node->right, caseSensitive)) return failure;
      SqlNode& comparison = *ToNode(index);
      SqlNode* left = ToNode(comparison.left);
      SqlNode* right = ToNode(comparison.right);
      if (!left || !right) return eBadNode;
      // For a value list the right operand is its first link, whose type stands for the whole
      // list, so one TypeCheck covers it.
      const ReturnCode result = TypeCheck(comparison, *left, *right);
      // The elements of a list take the type that its head took.
      if (result == eSuccess && right->kind == eValueListNode) {
        for (int32_t entry = right->right; entry != NO_SQLNODE; entry = ToNode(entry)->right) {
          if (ToNode(entry)->dataType == eDataUnknown) ToNode(entry)->dataType = right->dataType;
        }
      }
      return result;
    }
    case eExpressionNode:
      if (auto failure = SemanticCheck(node->left, caseSensitive)) return failure;
      if (auto failure = SemanticCheck(node->right, caseSensitive)) return failure;
      return DatatypeCheck(*ToNode(index));
    case eFunctionNode: {
      const FunctionDef& row = FunctionDefs[node->op];
      for (int32_t i = 0; i < 3; ++i) {
        const int32_t argument = ToNode(index)->arguments[i];
        if (argument == NO_SQLNODE) continue;
        if (auto failure = SemanticCheck(argument, caseSensitive)) return failure;
        // An argument beyond the count in the row has no expected type and passes with whatever
        // type it has. The number of arguments is not checked here.
        const DataType expected = i < row.argumentCount ? row.arguments[i] : eDataUnknown;
        const DataType given = ToNode(argument)->dataType;
        if (expected != eDataUnknown && given != eDataUnknown && given != expected) {
          return eSemanticError;
        }
      }
      return eSuccess;
    }
    case eColumnNode:
      // Without types this walk collects the columns: the node gets the next free position, 2 for
      // the third mention, and its name and qualifier are added at that index. A second such walk
      // would add the columns again.
      if (!typesGiven_) {
        try {
          node->position = static_cast<int32_t>(columns_.size());
          columns_.emplace_back(ToString(node->right));
          qualifiers_.emplace_back(ToString(node->left));
        } catch (const std::bad_alloc&) {
          return eOutOfMemory;
        }
        node->dataType = eDataUnknown;
        return eSuccess;
      }
      if (node->position < 0 || static_cast<size_t>(node->position) >= columnTypes_.size()) {
        return eNoColumnType;
      }
      node->dataType = columnTypes_[node->position];
      return node->dataType == eDataUnknown ? eNoColumnType : eSuccess;
    case eStringNode:
      node->dataType = eDataString;
      return eSuccess;
    case eNumberNode:
      node->dataType = eDataNumeric;
      return eSuccess;
    case eDateNode:
      node->dataType = eDataDatetime;
      return eSuccess;
    case eNullNode:
      // Set back on each walk, since TypeCheck may have given the null a type that came from
      // earlier column types.
      node->dataType = eDataUnknown;
      return eSuccess;
  }
  return eBadNode;
}

void SqlQuery::FreeTreeSemantic(int32_t index) {
  // The nodes own nothing that a check made, so there is nothing to let go of.
  (void)index;
}

bool SqlQuery::QueryExpressionColumns(StringArray& columns) const {
  columns.assign(columns_.begin(), columns_.end());
  return true;
}

bool SqlQuery::QueryExpressionColumnQualifiers(StringArray& qualifiers) const {
  qualifiers.assign(qualifiers_.begin(), qualifiers_.end());
  return true;
}

// Visits the comparisons from left to right. The left side is a recursion and the right side a
// turn of the loop, so a chain that grows to the right uses no more stack. With stopAtTrue the
// result tells whether a test gave true; without it the walk goes on to the end, and the result is
// that of the rightmost branch.
template <class Test>
bool SqlQuery::WalkComparisons(int32_t index, bool stopAtTrue, const Test& test) const {
  for (;;) {
    const SqlNode* node = ToNode(index);
    if (!node) return false;
    switch (node->kind) {
      case eHeaderNode:
      case eRootNode:
        index = node->left;
        continue;
      case eBooleanNode:
        if (WalkComparisons(node->left, stopAtTrue, test) && stopAtTrue) return true;
        index = node->right;
        continue;
      case eComparisonNode:
        return test(*node);
      default:
        return false;
    }
  }
}

bool SqlQuery::QueryColumnTypes(BaseArray<DataType>& types, int32_t index) const {
  if (typesGiven_) {
    types.assign(columnTypes_.begin(), columnTypes_.end());
    return true;
  }
  // An array of the right size is kept, so types that the caller has put in it stay, and only
  // unknown entries are filled below.
  if (types.size() != columns_.size()) types.assign(columns_.size(), eDataUnknown);
  // A column on the left takes the type of the value on its right: height > 10 AND name = 'x'
  // gives a number and a string.
  return WalkComparisons(index, false, [&](const SqlNode& comparison) {
    const SqlNode* column = ToNode(comparison.left);
    const SqlNode* value = ToNode(comparison.right);
    if (!column || column->kind != eColumnNode || !value) return false;
    // A negative position turns into a huge one here, so the one comparison with the size covers
    // both ends.
    const size_t position = static_cast<size_t>(column->position);
    if (position < types.size() && types[position] == eDataUnknown) {
      types[position] = value->dataType;
    }
    return true;
  });
}

bool SqlQuery::IsOrdered(String& column, bool& descending) const {
  const SqlNode* root = ToNode(rootIndex_);
  const SqlNode* order = root ? ToNode(root->right) : nullptr;
  if (!order) return false;
  // Written before the kind is tested, so `descending` may change even when the result is false.
  descending = root->descending;
  if (order->kind != eColumnNode) return false;
  column = ToString(order->right);
  return true;
}

bool SqlQuery::ColumnHasNullTest(const char16_t* column) const {
  return column && RecursiveColumnHasNullTest(column, ROOT_SQLNODE);
}

// Looks for an equality or inequality with the column on the left and a null on the right, and
// stops at the first. The name is compared without regard to case, and the qualifier plays no
// part.
bool SqlQuery::RecursiveColumnHasNullTest(const char16_t* column, int32_t index) const {
  return WalkComparisons(index, true, [&](const SqlNode& comparison) {
    const SqlNode* left = ToNode(comparison.left);
    const SqlNode* right = ToNode(comparison.right);
    return (comparison.op == eOpEqual || comparison.op == eOpNotEqual) && left &&
           left->kind == eColumnNode && EqualsNoCase(ToString(left->right), column) && right &&
           right->kind == eNullNode;
  });
}

}  // namespace morvath
