#pragma once

#include <cstdint>

#include "morvath/model/classes/table.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::CursorUtil {

/// A copy of the filter, or for null a new one that selects everything.
HRESULT CloneFilter(IQueryFilter* filter, IQueryFilter** clone);

/// The condition that an object id of `table` is, or with `negate` is not, among the values of
/// `column` in those rows of `related` whose `keyField` holds `key`.
HRESULT CreateIDWhereClause(ITable* table, ITable* related, TextView column, TextView keyField,
                            int32_t key, VARIANT_BOOL negate, String& clause);

/// The same for a list of ids, which goes into one IN list however long it is.
HRESULT CreateIDWhereClause(ITable* table, int64_t count, const int64_t* ids, VARIANT_BOOL negate,
                            String& clause);

/// Joins a condition to the filter's where clause with AND.
HRESULT AddIDWhereClause(IQueryFilter* filter, TextView clause);

}  // namespace morvath::CursorUtil
