/*
 * Builds SELECT texts that join two tables on pairs of columns. The inner and left joins share one
 * generator, and the right join is a left join of the mirrored comparison. The full outer join is
 * put together from a left and a right join with UNION ALL, where optional null tests narrow the
 * right half. Names and conditions are inserted unquoted and unchecked, apart from a final
 * semicolon that the outer join drops, so a where text has to use the comparison's aliases.
 */
#include "morvath/linearref/queries/join_queries.h"

namespace morvath::VettorLocationReferencing::QueryUtils {
namespace {

/// Appends the columns by the alias, ", " before each unless the list has not begun.
void AppendColumns(String& query, size_t listStart, const std::vector<String>& columns,
                   const String& alias) {
  for (const String& column : columns) {
    if (column.empty()) continue;
    // Comparing with the start of the list, not with an empty query, lets a second call continue
    // the list of the first and keeps skipped names from leaving stray commas.
    if (query.size() != listStart) query += u", ";
    query += alias + u"." + column;
  }
}

// Tables t and u with aliases a and b, columns id and rid and the pair (id, rid) give "SELECT
// a.id, b.rid FROM t a INNER JOIN u b ON a.id = b.rid". The join keyword brings its own blanks on
// both sides.
String GenerateJoinQuery(const std::vector<String>& primaryColumns,
                         const std::vector<String>& secondaryColumns,
                         const VettorAttributeComparisonHelper& comparison, bool withCount,
                         const String& whereClause, TextView joinKeyword) {
  String query = u"SELECT ";
  if (withCount) query += u"COUNT(*) as count, ";
  // Taken after the count, which already ends in a comma, so that the first column adds none.
  const size_t listStart = query.size();
  AppendColumns(query, listStart, primaryColumns, comparison.primaryAlias);
  AppendColumns(query, listStart, secondaryColumns, comparison.secondaryAlias);
  query += u" FROM " + comparison.primaryTable + u" " + comparison.primaryAlias;
  query += joinKeyword + comparison.secondaryTable + u" " + comparison.secondaryAlias + u" ON ";
  const size_t conditionStart = query.size();
  for (const auto& [own, other] : comparison.fieldPairs) {
    if (query.size() != conditionStart) query += u" AND ";
    query +=
        comparison.primaryAlias + u"." + own + u" = " + comparison.secondaryAlias + u"." + other;
  }
  if (!whereClause.empty()) query += u" WHERE " + whereClause;
  return query;
}

// Tables, aliases and the two sides of each pair must all swap together, or the ON clause would
// put a column under the wrong alias.
VettorAttributeComparisonHelper Mirrored(const VettorAttributeComparisonHelper& comparison) {
  VettorAttributeComparisonHelper::FieldPairs pairs;
  for (const auto& [own, other] : comparison.fieldPairs) pairs.emplace_back(other, own);
  return VettorAttributeComparisonHelper(comparison.secondaryTable, comparison.secondaryAlias,
                                         comparison.primaryTable, comparison.primaryAlias,
                                         std::move(pairs));
}

/// Removes a ";" that ends the text, with any blanks after it.
void DropFinalSemicolon(String& query) {
  size_t end = query.size();
  while (end > 0 && (query[end - 1] == u' ' || query[end - 1] == u'\t' || query[end - 1] == u'\r' ||
                     query[end - 1] == u'\n')) {
    --end;
  }
  // Removes one semicolon and the blanks behind it; text without a final semicolon keeps its
  // trailing blanks.
  if (end > 0 && query[end - 1] == u';') query.resize(end - 1);
}

/// The key columns of the comparison's primary table, each tested for null, joined by OR.
void AppendNullTerms(String& terms, const VettorAttributeComparisonHelper& comparison) {
  // Continues whatever `terms` already holds, so two calls in a row make a single OR list.
  for (const auto& pair : comparison.fieldPairs) {
    if (!terms.empty()) terms += u" OR ";
    terms += comparison.primaryAlias + u"." + pair.first + u" IS NULL";
  }
}

}  // namespace

String GenerateInnerJoinQuery(const std::vector<String>& primaryColumns,
                              const std::vector<String>& secondaryColumns,
                              const VettorAttributeComparisonHelper& comparison, bool withCount,
                              const String& whereClause) {
  return GenerateJoinQuery(primaryColumns, secondaryColumns, comparison, withCount, whereClause,
                           u" INNER JOIN ");
}

String GenerateLeftJoinQuery(const std::vector<String>& primaryColumns,
                             const std::vector<String>& secondaryColumns,
                             const VettorAttributeComparisonHelper& comparison,
                             const String& whereClause) {
  return GenerateJoinQuery(primaryColumns, secondaryColumns, comparison, false, whereClause,
                           u" LEFT JOIN ");
}

String GenerateRightJoinQuery(const std::vector<String>& primaryColumns,
                              const std::vector<String>& secondaryColumns,
                              const VettorAttributeComparisonHelper& comparison,
                              const String& whereClause) {
  // The column lists swap along with the comparison, since each list is written with the alias at
  // its position. The secondary columns therefore come first in the result.
  return GenerateLeftJoinQuery(secondaryColumns, primaryColumns, Mirrored(comparison), whereClause);
}

String GenerateFullOuterJoinQuery(const std::vector<String>& leftPrimaryColumns,
                                  const std::vector<String>& leftSecondaryColumns,
                                  const VettorAttributeComparisonHelper& leftComparison,
                                  const std::vector<String>& rightPrimaryColumns,
                                  const std::vector<String>& rightSecondaryColumns,
                                  const VettorAttributeComparisonHelper& rightComparison,
                                  const String& leftWhereClause, const String& rightWhereClause,
                                  bool rightNullFilter, bool twoSidedNullFilter) {
  String query = GenerateLeftJoinQuery(leftPrimaryColumns, leftSecondaryColumns, leftComparison,
                                       leftWhereClause);
  // The left where text may end in a semicolon, which would end the statement before the UNION
  // ALL.
  DropFinalSemicolon(query);

  std::vector<String> conditions;
  String right = rightWhereClause;
  DropFinalSemicolon(right);
  if (!right.empty()) conditions.push_back(right);
  // The right join keeps the rows of the right part's secondary table; its primary table is the
  // one that may have no match.
  if (rightNullFilter) {
    // UNION ALL removes no duplicates, so where both halves join the same tables on the same
    // pairs, a matched pair would appear twice without this filter.
    String terms;
    AppendNullTerms(terms, rightComparison);
    conditions.push_back(terms);
  }
  if (twoSidedNullFilter) {
    String terms;
    // These terms end up in the right SELECT, so the left part's primary alias must name a table
    // there as well.
    AppendNullTerms(terms, leftComparison);
    AppendNullTerms(terms, rightComparison);
    conditions.push_back(terms);
  }
  String where;
  if (conditions.size() == 1) {
    where = conditions.front();
  } else {
    // The brackets matter because AND binds tighter than OR: "x = 1" with two null tests becomes
    // "(x = 1) AND (b.id IS NULL OR b.k IS NULL)". With no conditions the text stays empty and no
    // WHERE is written.
    for (const String& condition : conditions) {
      if (!where.empty()) where += u" AND ";
      where += u"(" + condition + u")";
    }
  }
  // UNION ALL pairs columns by position and needs equal counts, and the right half lists its
  // secondary columns first, so callers have to choose the four lists with that order in mind.
  return query + u" UNION ALL " +
         GenerateRightJoinQuery(rightPrimaryColumns, rightSecondaryColumns, rightComparison, where);
}

}  // namespace morvath::VettorLocationReferencing::QueryUtils
