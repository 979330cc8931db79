/*
 * Writes a SELECT over tables that are joined one after another, as text. Both public functions
 * write the select list first, then let a shared template walk the map of links while their lambda
 * appends an INNER JOIN for each, and last add the WHERE clause and the semicolon. They differ in
 * the ON condition: one writes it from column pairs, the other takes a finished condition and
 * qualifies it inside the caller's map.
 */
#include "morvath/linearref/queries/join_table_queries.h"

#include <unordered_set>

#include "morvath/linearref/queries/query_qualification.h"

namespace morvath::VettorLocationReferencing::QueryUtils {
namespace {

String SelectFrom(const String& primaryTable, const TableColumnList& columns) {
  String query = u"SELECT ";
  const size_t listStart = query.size();
  for (const auto& [table, column] : columns) {
    if (query.size() != listStart) query += u", ";
    query += table + u"." + column;
  }
  return query + u" FROM " + primaryTable;
}

/// Follows the chain from the primary table, calling `join` with each table and its map entry. The
/// chain ends before a table that it has joined already: a statement cannot name one table twice
/// without aliases.
template <class Map, class Join>
void FollowChain(const String& primaryTable, Map& joins, Join join) {
  std::unordered_set<String, TextHash, TextHash> joined = {primaryTable};
  String current = primaryTable;
  for (auto link = joins.find(current); link != joins.end(); link = joins.find(current)) {
    // With links A to B and B to A, B is joined, then A is refused because the set started with
    // it. Without this test such a ring would never end.
    if (!joined.insert(link->second.first).second) return;
    join(current, link->second);
    current = link->second.first;
  }
}

String Finish(String query, const String& whereClause) {
  // The clause is appended as it was given, so its columns must already be qualified where two
  // joined tables share a name.
  if (!whereClause.empty()) query += u" WHERE " + whereClause;
  return query + u";";
}

}  // namespace

String CreateJoinTableQueryFromAttribute(const String& primaryTable, const TableColumnList& columns,
                                         const AttributeJoinMap& joins, const String& whereClause,
                                         int32_t queryKind) {
  if (queryKind != kJoinTableQueryKind) return String();
  String query = SelectFrom(primaryTable, columns);
  FollowChain(primaryTable, joins, [&](const String& current, const auto& link) {
    const auto& [next, pairs] = link;
    query += u" INNER JOIN " + next + u" ON ";
    const size_t conditionStart = query.size();
    for (const auto& [own, other] : pairs) {
      if (query.size() != conditionStart) query += u" AND ";
      // A pair holds the current table's column first, but the condition names the next table
      // first: from P to S, the pairs (A, B) and (C, D) give "S.B = P.A AND S.D = P.C".
      query += next + u"." + other + u" = " + current + u"." + own;
    }
  });
  return Finish(std::move(query), whereClause);
}

String CreateJoinTableQueryFromDefQuery(const String& primaryTable, const TableColumnList& columns,
                                        ConditionJoinMap& joins, const String& whereClause,
                                        int32_t queryKind) {
  if (queryKind != kJoinTableQueryKind) return String();
  String query = SelectFrom(primaryTable, columns);
  FollowChain(primaryTable, joins, [&](const String& current, auto& link) {
    auto& [next, condition] = link;
    // `condition` refers into the map, so the caller's entry keeps the qualified text after the
    // call. The result is not checked, because a clause that cannot be read is left unchanged and
    // is then joined as it stands.
    QualifyAttributeComparisonQuery(current, next, condition);
    query += u" INNER JOIN " + next + u" ON " + condition;
  });
  return Finish(std::move(query), whereClause);
}

}  // namespace morvath::VettorLocationReferencing::QueryUtils
