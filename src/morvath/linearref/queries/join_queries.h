#pragma once

// SELECTs over two tables joined on pairs of columns, for the relationship rules that the dataset
// records run over the staged tables. They write every name and where text as given.

#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/quality/utilities/attribute_comparison.h"

namespace morvath::VettorLocationReferencing::QueryUtils {

/// SELECT [COUNT(*) as count, ] the primary columns by the primary alias and the secondary ones by
/// the secondary alias, FROM primary INNER JOIN secondary ON the pairs, [WHERE where]. Empty
/// column names are skipped.
String GenerateInnerJoinQuery(const std::vector<String>& primaryColumns,
                              const std::vector<String>& secondaryColumns,
                              const VettorAttributeComparisonHelper& comparison, bool withCount,
                              const String& whereClause);

/// The same with LEFT JOIN and without the count.
String GenerateLeftJoinQuery(const std::vector<String>& primaryColumns,
                             const std::vector<String>& secondaryColumns,
                             const VettorAttributeComparisonHelper& comparison,
                             const String& whereClause);

/// The left join of the comparison turned round: the secondary table, and its columns, first.
String GenerateRightJoinQuery(const std::vector<String>& primaryColumns,
                              const std::vector<String>& secondaryColumns,
                              const VettorAttributeComparisonHelper& comparison,
                              const String& whereClause);

/// The left join of the left part, UNION ALL, the right join of the right part. The right SELECT
/// has one WHERE that joins its where text and the null filters asked for, each in brackets, by
/// AND. A null filter keeps the rows of the right join that found no match in its joined table: it
/// tests that table's key columns, the first of each pair; the two-sided one also those of the
/// left part's pairs. So with the right-side filter, and parts that mirror each other, the union
/// is the full outer join, each row once.
String GenerateFullOuterJoinQuery(const std::vector<String>& leftPrimaryColumns,
                                  const std::vector<String>& leftSecondaryColumns,
                                  const VettorAttributeComparisonHelper& leftComparison,
                                  const std::vector<String>& rightPrimaryColumns,
                                  const std::vector<String>& rightSecondaryColumns,
                                  const VettorAttributeComparisonHelper& rightComparison,
                                  const String& leftWhereClause, const String& rightWhereClause,
                                  bool rightNullFilter, bool twoSidedNullFilter);

}  // namespace morvath::VettorLocationReferencing::QueryUtils
