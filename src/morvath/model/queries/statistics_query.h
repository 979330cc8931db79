#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct ICursor;
struct IQueryFilter;

/// A table whose database computes aggregates of its rows.
struct ITableStatisticsQuery : IUnknown {
  static constexpr GUID kId = "{D1F9CAA0-0111-48E8-AEBC-3F88581E4407}"_guid;

  /// The filter's sub-fields may hold aggregates, and its postfix clause GROUP BY, HAVING and
  /// ORDER BY. Each row of the cursor is one row of the result.
  virtual HRESULT QueryStatistics(IQueryFilter* filter, ICursor** cursor) = 0;
};
using ITableStatisticsQueryPtr = ComPtr<ITableStatisticsQuery>;

/// A table whose database runs a query over the result of another.
struct INestedTableQuery : IUnknown {
  static constexpr GUID kId = "{14447F7A-E8E6-4C64-BFCC-27F4FD8561E3}"_guid;

  /// Runs `inner` on the table's rows, then `outer`, which may be null, on the rows of that; and
  /// keeps those rows that `whereText` ("where ..." or empty) selects. The sub-fields of either
  /// filter may hold window functions and aggregates. Without `outer`, the inner postfix clause
  /// orders the result.
  virtual HRESULT QueryNested(IQueryFilter* inner, IQueryFilter* outer, TextView whereText,
                              ICursor** cursor) = 0;
  /// Runs a statement in which "{table}" stands for the table's rows that the filter selects,
  /// and "{where}" for " AND " and the filter's where clause, or for nothing when it has none.
  /// `filter` may be null.
  virtual HRESULT QueryStatement(TextView statement, IQueryFilter* filter, ICursor** cursor) = 0;
};
using INestedTableQueryPtr = ComPtr<INestedTableQuery>;

}  // namespace morvath
