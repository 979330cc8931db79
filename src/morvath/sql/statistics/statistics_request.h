#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "morvath/platform/framework/text/string.h"
#include "morvath/sql/functions/window.h"

namespace morvath {

/// What a statistic computes. The builders refuse any other value with E_INVALIDARG.
enum StatisticType : int32_t {
  kStatisticCount = 0,
  kStatisticSum = 1,
  kStatisticMin = 2,
  kStatisticMax = 3,
  kStatisticAvg = 4,
  kStatisticStdDev = 5,
  kStatisticVar = 6,
  kStatisticPercentileCont = 7,
  kStatisticPercentileDisc = 8,
  /// One row holding 1 when the query has any row, and 0 when it has none.
  kStatisticExceedsLimit = 9,
  kStatisticFirstValue = 10,
  kStatisticLastValue = 11,
  kStatisticLag = 12,
  kStatisticLead = 13,
  kStatisticPercentRank = 14,
  kStatisticRank = 15,
  kStatisticNtile = 16,
  kStatisticCumeDist = 17,
  kStatisticRowNumber = 18,
  kStatisticDenseRank = 19,
  kStatisticRegrSlope = 20,
  kStatisticRegrIntercept = 21,
  kStatisticRegrR2 = 22,
};

struct StatisticsRequestPart {
  /// The field or expression; may be empty only for the ranks, CUME_DIST and ROW_NUMBER.
  String onStatisticField;
  int32_t statisticType = kStatisticCount;
  /// Empty lets the builder name the column.
  String outStatisticFieldName;
  /// The fraction of a percentile.
  double percentileValue = 0;
  /// A percentile's direction: empty, "ASC" or "DESC".
  String percentileOrder;
};

struct StatisticsRequest {
  /// In the order of the output columns.
  std::vector<StatisticsRequestPart> parts;
  /// Empty gives one row for the whole table.
  String groupByFields;
  String havingClause;
  String orderBy;
  /// Every aggregate is taken over distinct values.
  bool distinctValues = false;
};

struct AnalyticRequestPart {
  String onStatisticField;
  int32_t statisticType = kStatisticCount;
  String outStatisticFieldName;
  double percentileValue = 0;
  /// The ORDER BY of the window; for a percentile, the ordering inside WITHIN GROUP.
  String orderBy;
  String partitionBy;
  /// The second argument of LAG and LEAD.
  int32_t lagLeadOffset = 0;
  /// 0: no frame clause; 2: RANGE; any other: ROWS.
  int32_t frameUnits = 0;
  /// Whether the frame has an end bound.
  bool frameBetween = false;
  WindowFrameBoundType frameStart = eBoundUnboundedPreceding;
  WindowFrameBoundType frameEnd = eBoundCurrentRow;
  int32_t frameStartOffset = 0;
  int32_t frameEndOffset = 0;
};

struct AnalyticRequest {
  std::vector<AnalyticRequestPart> parts;
  String orderBy;
  String whereClause;
  /// The statistics request given beside it is computed over the analytic query's rows.
  bool withStatistics = false;
};

/// What restricts the rows of a statistics query.
enum StatisticsQueryType : int32_t {
  StatisticsQuerySpatial = 0,
  StatisticsQueryAttribute = 1,
};

/// How far a table's storage computes statistics itself.
enum StatisticsSupportLevel : int32_t {
  StatisticsSupportNone = 0,
  /// As a query definition of the workspace.
  StatisticsSupportQueryDef = 1,
  /// Against a hook table: a query class over the table, or a table that answers statistics
  /// queries itself.
  StatisticsSupportQueryClass = 2,
};

/// Says whether a caller lets a query use a column.
using StatisticsValidator = std::function<bool(const char16_t* column)>;

}  // namespace morvath
