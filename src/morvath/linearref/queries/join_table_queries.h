#pragma once

// A SELECT that joins a primary table to a chain of further tables by inner joins.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing::QueryUtils {

/// The only query kind that gives a statement; every other gives the empty text.
inline constexpr int32_t kJoinTableQueryKind = 15;

/// (table, column) pairs, each written as table.column.
using TableColumnList = std::vector<std::pair<String, String>>;
/// For the table joined so far (matched exactly), the next table and the column pairs (column of
/// the current table, column of the next) that join it.
using AttributeJoinMap =
    std::unordered_map<String, std::pair<String, std::vector<std::pair<String, String>>>, TextHash,
                       TextHash>;
/// For the table joined so far, the next table and the condition that joins it, as a where
/// clause over the two tables' columns.
using ConditionJoinMap = std::unordered_map<String, std::pair<String, String>, TextHash, TextHash>;

/// SELECT, the columns, FROM the primary table, an INNER JOIN for each link of the chain, the
/// where clause when there is one, and ";". The chain ends at the first table that has no next
/// one, or that it has joined already.
String CreateJoinTableQueryFromAttribute(const String& primaryTable, const TableColumnList& columns,
                                         const AttributeJoinMap& joins, const String& whereClause,
                                         int32_t queryKind);

/// The same, with each condition qualified in place: its columns by the current table, and the
/// columns it compares them with by the next. A condition that can't be qualified stays as it is.
String CreateJoinTableQueryFromDefQuery(const String& primaryTable, const TableColumnList& columns,
                                        ConditionJoinMap& joins, const String& whereClause,
                                        int32_t queryKind);

}  // namespace morvath::VettorLocationReferencing::QueryUtils
