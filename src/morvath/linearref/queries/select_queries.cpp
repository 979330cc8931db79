/*
 * Writes SELECT statements whose joins stand in the WHERE clause, and offers two small helpers for
 * clause text. Both builders go through the columns once, writing the select list and collecting
 * the tables, then write the FROM list and leave the join conditions to a shared template. The
 * FROM list comes from the columns alone, so a table that only a comparison names needs a column
 * entry too.
 */
#include "morvath/linearref/queries/select_queries.h"

namespace morvath::VettorLocationReferencing::QueryUtils {
namespace {

/// Appends each name once, in the order of first appearance.
template <class Name>
void AddOnce(std::vector<Name>& names, Name name) {
  for (const Name& held : names) {
    // Equality is exact. For (table, alias) pairs both parts count, so (T, a) and (T, b) stay two
    // entries and a table can be joined to itself.
    if (held == name) return;
  }
  names.push_back(std::move(name));
}

/// The conjunction of every pair of every comparison, each qualified by the names that `primary`
/// and `secondary` pick from its comparison.
template <class Pick>
void AppendWhere(String& query, const std::vector<VettorAttributeComparisonHelper>& comparisons,
                 bool matchNulls, Pick primary, Pick secondary) {
  query += u" WHERE ";
  const size_t conditionStart = query.size();
  for (const auto& comparison : comparisons) {
    // `primary` and `secondary` are pointers to members, which lets one template qualify by table
    // names or by aliases.
    const String& p = comparison.*primary;
    const String& s = comparison.*secondary;
    for (const auto& [own, other] : comparison.fieldPairs) {
      const String left = p + u"." + own;
      const String right = s + u"." + other;
      if (query.size() != conditionStart) query += u" AND ";
      if (matchNulls) {
        // In SQL, NULL = NULL is not true, so the null case needs its own test. The outer
        // parentheses keep the OR inside its pair, since AND binds tighter and would otherwise
        // split the conditions around it.
        query += u"(" + left + u" = " + right + u" OR (" + left + u" IS NULL AND " + right +
                 u" IS NULL))";
      } else {
        query += left + u" = " + right;
      }
    }
  }
}

}  // namespace

String CreateQueryForMultipleTables(const std::vector<TableColumn>& columns,
                                    const std::vector<VettorAttributeComparisonHelper>& comparisons,
                                    bool matchNulls) {
  String query = u"SELECT ";
  const size_t listStart = query.size();
  std::vector<String> tables;
  for (const auto& [table, column] : columns) {
    // The table is recorded before the test for an empty column, so an entry without a column
    // still reaches the FROM list.
    AddOnce(tables, table);
    if (column.empty()) continue;
    if (query.size() != listStart) query += u", ";
    query += table + u"." + column;
  }
  query += u" FROM ";
  for (size_t index = 0; index < tables.size(); ++index) {
    if (index) query += u", ";
    query += tables[index];
  }
  AppendWhere(query, comparisons, matchNulls, &VettorAttributeComparisonHelper::primaryTable,
              &VettorAttributeComparisonHelper::secondaryTable);
  return query + u";";
}

String CreateSelectQuery(const std::vector<AliasedColumn>& columns,
                         const std::vector<VettorAttributeComparisonHelper>& comparisons) {
  String query = u"SELECT ";
  const size_t listStart = query.size();
  std::vector<std::pair<String, String>> tables;
  for (const auto& [column, alias, table] : columns) {
    AddOnce(tables, std::pair(table, alias));
    if (column.empty()) continue;
    if (query.size() != listStart) query += u", ";
    query += alias + u"." + column;
  }
  query += u" FROM ";
  for (size_t index = 0; index < tables.size(); ++index) {
    if (index) query += u", ";
    query += tables[index].first + u" " + tables[index].second;
  }
  // The FROM list gives the tables aliases, so the conditions must use those and not the table
  // names.
  AppendWhere(query, comparisons, true, &VettorAttributeComparisonHelper::primaryAlias,
              &VettorAttributeComparisonHelper::secondaryAlias);
  return query + u";";
}

String MakeIsNullClause(const String& column) { return column + u" IS NULL"; }

void EscapeSingleQuotes(String& text) {
  String escaped;
  escaped.reserve(text.size());
  for (const char16_t unit : text) {
    escaped.push_back(unit);
    // "O'Hara" becomes "O''Hara". A second call would double the quotes again, so a text must pass
    // through here just once.
    if (unit == u'\'') escaped.push_back(u'\'');
  }
  text = std::move(escaped);
}

}  // namespace morvath::VettorLocationReferencing::QueryUtils
