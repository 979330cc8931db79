#pragma once

// SELECTs over several tables joined in their WHERE clause, and small clause helpers.

#include <tuple>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/utilities/attribute_comparison.h"

namespace morvath::VettorLocationReferencing {
namespace QueryUtils {

/// A column of a select list and the table that it belongs to: (table, column).
using TableColumn = std::pair<String, String>;
/// A column of a select list, the alias that qualifies it, and the table of that alias.
struct AliasedColumn {
  String column;
  String alias;
  String table;
};

/// SELECT table.column, ... FROM each table once, in the order they first appear, WHERE the pairs
/// of every comparison are equal, qualified by its table names; with `matchNulls`, two nulls are
/// equal too. Ends in ";". A column entry with no column still brings its table.
String CreateQueryForMultipleTables(const std::vector<TableColumn>& columns,
                                    const std::vector<VettorAttributeComparisonHelper>& comparisons,
                                    bool matchNulls);

/// The same over aliased tables: each (table, alias) once in the FROM list, the columns and pairs
/// qualified by the aliases, and nulls always matching.
String CreateSelectQuery(const std::vector<AliasedColumn>& columns,
                         const std::vector<VettorAttributeComparisonHelper>& comparisons);

/// "column IS NULL".
String MakeIsNullClause(const String& column);

/// Doubles every single quote, so that the text can stand inside a quoted SQL string.
void EscapeSingleQuotes(String& text);

}  // namespace QueryUtils

using QueryUtils::EscapeSingleQuotes;

}  // namespace morvath::VettorLocationReferencing
