/*
 * Finds the subqueries of a statement or tree once, in the constructor, and then hands them out
 * one by one. The constructor picks the clauses by statement type and runs Traverse over them in
 * turn, which appends the matching nodes to found_. Next only moves cursor_ along that list, so a
 * later change to the tree goes unnoticed. The list holds bare pointers, so the tree must outlive
 * the enumerator.
 */
#include "morvath/sql/walkers/subquery_enumerator.h"

#include "morvath/sql/functions/function.h"
#include "morvath/sql/functions/window.h"
#include "morvath/sql/statements/ordering.h"
#include "morvath/sql/statements/row_statements.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/statements/select_list.h"
#include "morvath/sql/statements/tables.h"
#include "morvath/sql/tree/case.h"
#include "morvath/sql/tree/column.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

// The cast is unchecked, so nodeType must have been tested before the call.
template <class Node>
const Node& As(const SqlNode& node) {
  return static_cast<const Node&>(node);
}

}  // namespace

// The order of the Traverse calls is the order in which Next returns the nodes. A null statement
// or another statement type leaves the list empty, and Next then answers S_FALSE at once.
SqlSubQueryEnumerator::SqlSubQueryEnumerator(const SqlStatement* statement) {
  if (!statement) return;
  switch (statement->statementType) {
    case eStatementDelete: {
      const auto& remove = static_cast<const SqlDeleteStatement&>(*statement);
      Traverse(remove.table.get());
      Traverse(remove.where.get());
      break;
    }
    case eStatementInsert: {
      const auto& insert = static_cast<const SqlInsertStatement&>(*statement);
      Traverse(insert.table.get());
      Traverse(insert.columns.get());
      Traverse(insert.values.get());
      break;
    }
    case eStatementSelect: {
      const auto& select = static_cast<const SqlSelectStatement&>(*statement);
      Traverse(select.selectList.get());
      Traverse(select.tables.get());
      Traverse(select.where.get());
      Traverse(select.groupBy.get());
      Traverse(select.having.get());
      Traverse(select.orderBy.get());
      break;
    }
    case eStatementUpdate: {
      const auto& update = static_cast<const SqlUpdateStatement&>(*statement);
      Traverse(update.table.get());
      Traverse(update.columns.get());
      Traverse(update.values.get());
      Traverse(update.where.get());
      break;
    }
    default:
      break;
  }
}

SqlSubQueryEnumerator::SqlSubQueryEnumerator(const SqlNode* node) { Traverse(node); }

HRESULT SqlSubQueryEnumerator::Reset() {
  cursor_ = 0;
  return S_OK;
}

HRESULT SqlSubQueryEnumerator::Next(const SqlNode** node) {
  if (!node) return E_POINTER;
  *node = nullptr;
  // The cursor stays at the end, so further calls keep answering S_FALSE until Reset.
  if (cursor_ >= found_.size()) return S_FALSE;
  *node = found_[cursor_++];
  return S_OK;
}

// The parser limits the nesting of what it builds, so this recursion is bounded.
void SqlSubQueryEnumerator::Traverse(const SqlNode* node) {
  // Absent parts, such as a select without a where clause, arrive as null and end here, so callers
  // need no test of their own.
  if (!node) return;
  const auto each = [this](const auto& items) {
    for (const auto& item : items) Traverse(item.get());
  };
  switch (node->nodeType) {
    case eNodeExists:
    case eNodeScalarSubquery:
    case eNodeTableSubquery:
      found_.push_back(node);
      break;
    case eNodeValues:
      // A list made by a query is recorded as the list node itself. A written list is searched
      // element by element, so (1, (SELECT ...)) yields the scalar subquery inside it.
      if (As<SqlNodeValues>(*node).subquery) {
        found_.push_back(node);
      } else {
        each(As<SqlNodeValues>(*node).elements);
      }
      break;
    case eNodeWhere:
    case eNodeExpressionRoot:
      Traverse(As<SqlRoot>(*node).root.get());
      break;
    case eNodeSortSpecification:
      Traverse(As<SqlNodeSortSpecification>(*node).key.get());
      break;
    case eNodeSelectSublist:
      Traverse(As<SqlNodeSelectSublist>(*node).item.get());
      break;
    case eNodeOrderBy:
      each(As<SqlNodeOrderBy>(*node).items);
      break;
    case eNodeGroupBy:
      each(As<SqlNodeGroupBy>(*node).items);
      break;
    case eNodeColumns:
      each(As<SqlNodeColumns>(*node).items);
      break;
    case eNodeTables:
      each(As<SqlNodeTables>(*node).references);
      break;
    case eNodeSelectList:
      each(As<SqlNodeSelectList>(*node).items);
      break;
    case eNodeBoolean:
    case eNodeComparison:
    case eNodeExpression:
      // Left goes before right to keep the written order; an operand that is null adds nothing.
      Traverse(As<SqlOperatorNode>(*node).left.get());
      Traverse(As<SqlOperatorNode>(*node).right.get());
      break;
    case eNodeFunction:
      each(As<SqlNodeFunction>(*node).arguments);
      break;
    case eNodeOver: {
      // The ordering of a window takes any expression, so a sub-query may stand there too.
      const auto& over = As<SqlNodeOver>(*node);
      Traverse(over.partition.get());
      Traverse(over.orderBy.get());
      break;
    }
    case eNodeCase: {
      const auto& choice = As<SqlNodeCase>(*node);
      Traverse(choice.operand.get());
      each(choice.whens);
      each(choice.thens);
      Traverse(choice.elseResult.get());
      break;
    }
    // Node types without a case end the search. A new node type with children needs a case above,
    // or the subqueries below it are missed.
    default:
      break;
  }
}

}  // namespace morvath
