#pragma once

// The comparisons of the where clauses that data-quality rules carry, one field against a value.

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ITable;

/// One comparison of a where clause, seen from its field.
struct QueryBuilderClause {
  /// -1 as it is made; callers set the field's index in their table.
  int32_t fieldIndex = -1;
  /// The AND (15) or OR (16) that joins it to what comes before; 0 in a clause of one comparison.
  int32_t connector = 0;
  String field;
  /// The parser's code of the comparison, as read from the field's side.
  int32_t comparison = 0;
  String value;
  /// The escape character of a LIKE pattern; empty for none.
  String escape;
};

namespace VettorUtilities {

/// Appends the comparisons of the clause, through its AND and OR terms. E_FAIL for a clause that
/// doesn't parse, or has a NOT, a BETWEEN, a comparison without a field or with a function, a CASE
/// or a parameter; the comparisons found before stay. An empty clause has none.
HRESULT ExtractWhereClauseComparisons(const String& whereClause,
                                      std::vector<QueryBuilderClause>& clauses);

/// The SQL text of a comparison code from "=" (1) to ">" (6); empty for any other.
TextView GetSqlOperatorString(int32_t comparison);

/// Whether each comparison of the clause sets a field of `table` against a field that the field
/// infos of `other`, a table's definition, name: S_OK when all do, E_FAIL otherwise. E_INVALIDARG
/// for a null table, an empty clause, or an `other` that is no table definition.
HRESULT ValidateWhereClauseFields(ITable* table, IUnknown* other, TextView whereClause);

}  // namespace VettorUtilities
}  // namespace morvath
