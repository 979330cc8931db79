/*
 * Takes a where clause apart into single comparisons of a field with a value, and checks such
 * clauses against two sets of fields. The text is parsed into a tree, and ComparisonWalk goes
 * through it from left to right, carrying the current AND or OR along and appending to the
 * caller's list. ValidateWhereClauseFields builds on the same walk and then looks up both sides of
 * each comparison as field names.
 */
#include "morvath/quality/utilities/where_clause_comparisons.h"

#include <algorithm>

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/collections.h"
#include "morvath/quality/utilities/quality_names.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/statements/select.h"
#include "morvath/sql/statistics/query_builder_checks.h"
#include "morvath/sql/tree/conditions.h"
#include "morvath/sql/tree/roots.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath::VettorUtilities {
namespace {

bool WriteSide(const SqlNode& node, String& text) {
  String written;
  // Leading spaces of the written text are cut, since the result is later compared as a name; a
  // text of nothing but spaces becomes empty.
  if (!node.Write(written, false, nullptr)) return false;
  const size_t first = written.find_first_not_of(u' ');
  text = first == String::npos ? String() : written.substr(first);
  return true;
}

/// Walks the AND and OR terms of a condition, appending one clause for each comparison.
class ComparisonWalk {
 public:
  explicit ComparisonWalk(std::vector<QueryBuilderClause>& clauses) : clauses_(clauses) {}

  bool Walk(const SqlNode& node) {
    if (node.nodeType == eNodeBoolean) {
      const auto& term = static_cast<const SqlNodeBoolean&>(node);
      // The outermost term is met first, so the first comparison gets its operator. For (a = 1 AND
      // b = 2) OR c = 3 the connectors are 16, 15 and 16; a lone comparison keeps 0.
      if (connector_ == 0) connector_ = term.op;
      if (!term.left || !Walk(*term.left)) return false;
      connector_ = term.op;
      // A NOT has no right operand.
      return term.right && Walk(*term.right);
    }
    if (node.nodeType == eNodeComparison) {
      return AddComparison(static_cast<const SqlNodeComparison&>(node));
    }
    return false;
  }

 private:
  bool AddComparison(const SqlNodeComparison& comparison) {
    if (!comparison.left || !comparison.right) return false;
    // When both sides are columns, the left one is the field and the right one the value.
    const bool fieldOnLeft = comparison.left->nodeType == eNodeColumn;
    if (!fieldOnLeft && comparison.right->nodeType != eNodeColumn) return false;
    if (comparison.op == eOpBetween || comparison.op == eOpNotBetween) return false;
    const SqlNode& field = fieldOnLeft ? *comparison.left : *comparison.right;
    const SqlNode& value = fieldOnLeft ? *comparison.right : *comparison.left;
    if (!IsValueNode(value.nodeType)) return false;

    QueryBuilderClause clause;
    clause.connector = connector_;
    // A comparison with its field on the right is turned round: 5 < AGE is kept as AGE > 5.
    clause.comparison = fieldOnLeft ? comparison.op : MirroredOperator(comparison.op);
    if (!WriteSide(field, clause.field) || !WriteSide(value, clause.value)) return false;
    if (comparison.escape) clause.escape = String(1, comparison.escape);
    clauses_.push_back(std::move(clause));
    if (value.nodeType != eNodeValues) return true;
    // The clause stays even when its subquery is refused.
    const auto& list = static_cast<const SqlNodeValues&>(value);
    return !list.subquery || IsAcceptedSubquery(list.subquery.get());
  }

  std::vector<QueryBuilderClause>& clauses_;
  int32_t connector_ = 0;
};

}  // namespace

HRESULT ExtractWhereClauseComparisons(const String& whereClause,
                                      std::vector<QueryBuilderClause>& clauses) {
  if (whereClause.empty()) return S_OK;
  std::unique_ptr<SqlNodeWhere> where;
  if (SqlParse().ParseWhereClause(whereClause, where) != eSuccess || !where) return E_FAIL;
  if (!where->root) return E_FAIL;
  return ComparisonWalk(clauses).Walk(*where->root) ? S_OK : E_FAIL;
}

TextView GetSqlOperatorString(int32_t comparison) {
  // Codes start at 1, so code 4 reads entry 3, "<"; the order of the entries must follow the
  // codes.
  constexpr TextView kOperators[] = {u"=", u"<>", u"<=", u"<", u">=", u">"};
  return comparison >= 1 && comparison <= 6 ? kOperators[comparison - 1] : TextView();
}

HRESULT ValidateWhereClauseFields(ITable* table, IUnknown* other, TextView whereClause) {
  if (!table || !other || whereClause.empty()) return E_INVALIDARG;
  const IDETableInfoPtr definition(other);
  if (!definition) return E_INVALIDARG;
  std::vector<QueryBuilderClause> clauses;
  if (FAILED(ExtractWhereClauseComparisons(String(whereClause), clauses))) return E_FAIL;

  IFieldsPtr fields;
  VARIANT_BOOL isRecord = VARIANT_FALSE;
  IArrayPtr otherFields;
  if (FAILED(table->get_Fields(&fields)) || FAILED(definition->get_SupportsTableInfo(&isRecord)) ||
      !isRecord || FAILED(definition->get_FieldInfos(&otherFields))) {
    return E_FAIL;
  }
  // A walk that succeeded has appended at least one clause, so this never passes on an empty list.
  // Both sides must be names: A = B can pass, while a literal is refused unless a field of the
  // other table bears that very text.
  const bool allKnown = std::ranges::all_of(clauses, [&](const QueryBuilderClause& clause) {
    return FieldExists(fields, clause.field) && !clause.value.empty() &&
           ContainsItemNamed(otherFields, clause.value);
  });
  return allKnown ? S_OK : E_FAIL;
}

}  // namespace morvath::VettorUtilities
