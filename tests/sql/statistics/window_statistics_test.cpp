// Window functions and the analytic rows that statistics are computed over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/sql/statistics/statistic_types.h"
#include "morvath/sql/statistics/statistics_session.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

#include "sql/statistics/statistics_fixture.h"

namespace morvath {
namespace {

TEST_F(Statistics, ComputesWindowFunctionsOverTheRows) {
  AnalyticRequestPart rank{u"", kStatisticRank, u"r"};
  rank.orderBy = u"Val";
  AnalyticRequestPart previous{u"Val", kStatisticLag, u"prev"};
  previous.partitionBy = u"Zone";
  previous.orderBy = u"OBJECTID";
  previous.lagLeadOffset = 1;
  AnalyticRequestPart running{u"Val", kStatisticSum, u"run"};
  running.orderBy = u"OBJECTID";
  running.frameUnits = 1;
  running.frameBetween = true;
  running.frameStart = eBoundPreceding;
  running.frameStartOffset = 1;
  running.frameEnd = eBoundCurrentRow;
  AnalyticRequestPart median{u"Val", kStatisticPercentileCont, u"med", 0.5};
  median.orderBy = u"Val";
  median.partitionBy = u"Zone";
  AnalyticRequest analytic;
  analytic.parts = {rank, previous, running, median};
  analytic.orderBy = u"OBJECTID";

  IRecordSetPtr records;
  ASSERT_OK(StatisticsSession().QueryAnalytic(
      Table(), analytic, {}, MakeQueryFilter({}, u"OBJECTID"), kAnyColumn, &records));
  const ValueRows rows = Rows(records);
  ASSERT_EQ(rows.size(), kParcels.size());
  std::map<String, std::vector<double>> zoneValues;
  for (const Parcel& parcel : kParcels) zoneValues[parcel.zone].push_back(parcel.value);
  for (size_t i = 0; i < kParcels.size(); ++i) {
    const Parcel& parcel = kParcels[i];
    const auto below = std::ranges::count_if(
        kParcels, [&](const Parcel& other) { return other.value < parcel.value; });
    std::optional<double> before;
    for (size_t j = 0; j < i; ++j) {
      if (kParcels[j].zone == parcel.zone) before = kParcels[j].value;
    }
    std::vector<double> values = zoneValues[parcel.zone];
    std::ranges::sort(values);
    const double position = 0.5 * (values.size() - 1);
    const auto low = static_cast<size_t>(position);
    const double middle =
        values[low] +
        (position - low) * (values[std::min(low + 1, values.size() - 1)] - values[low]);

    EXPECT_EQ(AsDouble(rows[i][0]), static_cast<double>(i + 1));
    EXPECT_EQ(AsDouble(rows[i][1]), static_cast<double>(below + 1)) << i;
    EXPECT_EQ(ToDouble(rows[i][2]), before) << i;
    EXPECT_DOUBLE_EQ(AsDouble(rows[i][3]), parcel.value + (i > 0 ? kParcels[i - 1].value : 0));
    EXPECT_DOUBLE_EQ(AsDouble(rows[i][4]), middle) << i;
  }
}

// The rows of one window: the parcels of the current row's partition sorted by a key, with nulls
// first as the database sorts them, and where the current row stands among them.
struct Window {
  std::vector<const Parcel*> rows;
  size_t at = 0;

  std::vector<double> Values() const {
    std::vector<double> values;
    for (const Parcel* row : rows) values.push_back(row->value);
    return values;
  }
  // The position of the first row whose key equals the current row's key.
  size_t Peers(const std::function<double(const Parcel&)>& key, bool last) const {
    size_t found = at;
    if (!last) {
      while (found > 0 && key(*rows[found - 1]) == key(*rows[at])) --found;
    } else {
      while (found + 1 < rows.size() && key(*rows[found + 1]) == key(*rows[at])) ++found;
    }
    return found;
  }
};

double PopKey(const Parcel& parcel) { return parcel.pop ? *parcel.pop : -1; }
double ValKey(const Parcel& parcel) { return parcel.value; }

TEST_F(Statistics, EachWindowFunctionEqualsTheOneComputedFromTheRows) {
  using Expected = std::function<std::optional<double>(const Window&)>;
  const auto sum = [](const std::vector<double>& values) {
    return std::accumulate(values.begin(), values.end(), 0.0);
  };
  const auto percentile = [](std::vector<double> values, double fraction, bool continuous) {
    std::ranges::sort(values);
    if (!continuous) {
      const auto rank = static_cast<size_t>(std::ceil(fraction * values.size()));
      return values[std::max<size_t>(rank, 1) - 1];
    }
    const double position = fraction * (values.size() - 1);
    const auto low = static_cast<size_t>(position);
    return values[low] +
           (position - low) * (values[std::min(low + 1, values.size() - 1)] - values[low]);
  };
  // Over the rows where both population and value are known: y is the population.
  const auto regression = [](const Window& window, int32_t type) -> std::optional<double> {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const Parcel* row : window.rows) {
      if (!row->pop) continue;
      const double x = row->value, y = *row->pop;
      n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
    if (n * sxx - sx * sx == 0) return std::nullopt;  // one value of x: no line
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    if (type == kStatisticRegrSlope) return slope;
    if (type == kStatisticRegrIntercept) return (sy - slope * sx) / n;
    const double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    return r * r;
  };
  const Expected ranked = [](const Window& window) {
    return static_cast<double>(window.Peers(PopKey, false) + 1);
  };
  AnalyticRequestPart lastValue{u"Val", kStatisticLastValue, {}, 0, u"Val"};
  lastValue.frameUnits = 1;
  lastValue.frameBetween = true;
  lastValue.frameStart = eBoundUnboundedPreceding;
  lastValue.frameEnd = eBoundUnboundedFollowing;
  const struct Case {
    AnalyticRequestPart part;
    std::function<double(const Parcel&)> sortKey;  // of the expected window
    Expected expected;
  } cases[] = {
      {{u"Val", kStatisticCount},
       ValKey,
       [](const Window& w) { return static_cast<double>(w.rows.size()); }},
      {{u"Val", kStatisticSum}, ValKey, [&](const Window& w) { return sum(w.Values()); }},
      {{u"Val", kStatisticMin}, ValKey, [](const Window& w) { return w.Values().front(); }},
      {{u"Val", kStatisticMax}, ValKey, [](const Window& w) { return w.Values().back(); }},
      {{u"Val", kStatisticAvg}, ValKey, [](const Window& w) { return Mean(w.Values()); }},
      {{u"Val", kStatisticStdDev},
       ValKey,
       [](const Window& w) { return std::sqrt(SampleVariance(w.Values())); }},
      {{u"Val", kStatisticVar}, ValKey, [](const Window& w) { return SampleVariance(w.Values()); }},
      {{u"Val", kStatisticPercentileDisc, {}, 0.5, u"Val"},
       ValKey,
       [&](const Window& w) { return percentile(w.Values(), 0.5, false); }},
      {{u"Val", kStatisticPercentileCont, {}, 0.25, u"Val"},
       ValKey,
       [&](const Window& w) { return percentile(w.Values(), 0.25, true); }},
      {{u"Val", kStatisticFirstValue, {}, 0, u"Val"},
       ValKey,
       [](const Window& w) { return w.Values().front(); }},
      {lastValue, ValKey, [](const Window& w) { return w.Values().back(); }},
      {{u"Val", kStatisticLag, {}, 0, u"Val", {}, 1},
       ValKey,
       [](const Window& w) -> std::optional<double> {
         if (w.at < 1) return std::nullopt;
         return w.rows[w.at - 1]->value;
       }},
      {{u"Val", kStatisticLead, {}, 0, u"Val", {}, 2},
       ValKey,
       [](const Window& w) -> std::optional<double> {
         if (w.at + 2 >= w.rows.size()) return std::nullopt;
         return w.rows[w.at + 2]->value;
       }},
      {{u"", kStatisticPercentRank, {}, 0, u"Pop"},
       PopKey,
       [](const Window& w) {
         return w.rows.size() < 2 ? 0.0
                                  : static_cast<double>(w.Peers(PopKey, false)) /
                                        static_cast<double>(w.rows.size() - 1);
       }},
      {{u"", kStatisticRank, {}, 0, u"Pop"}, PopKey, ranked},
      {{u"2", kStatisticNtile, {}, 0, u"Val"},
       ValKey,
       [](const Window& w) {
         // The first bucket takes the odd row.
         const size_t first = (w.rows.size() + 1) / 2;
         return w.at < first ? 1.0 : 2.0;
       }},
      {{u"", kStatisticCumeDist, {}, 0, u"Pop"},
       PopKey,
       [](const Window& w) {
         return static_cast<double>(w.Peers(PopKey, true) + 1) / static_cast<double>(w.rows.size());
       }},
      {{u"", kStatisticRowNumber, {}, 0, u"Val"},
       ValKey,
       [](const Window& w) { return static_cast<double>(w.at + 1); }},
      {{u"", kStatisticDenseRank, {}, 0, u"Pop"},
       PopKey,
       [](const Window& w) {
         std::vector<double> keys;
         for (size_t i = 0; i <= w.at; ++i) keys.push_back(PopKey(*w.rows[i]));
         keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
         return static_cast<double>(keys.size());
       }},
      {{u"Pop, Val", kStatisticRegrSlope},
       ValKey,
       [&](const Window& w) { return regression(w, kStatisticRegrSlope); }},
      {{u"Pop, Val", kStatisticRegrIntercept},
       ValKey,
       [&](const Window& w) { return regression(w, kStatisticRegrIntercept); }},
      {{u"Pop, Val", kStatisticRegrR2},
       ValKey,
       [&](const Window& w) { return regression(w, kStatisticRegrR2); }},
  };
  for (const Case& test : cases) {
    // By zone, and over all the rows at once.
    for (const bool byZone : {true, false}) {
      AnalyticRequestPart part = test.part;
      part.outStatisticFieldName = u"answer";
      if (byZone) part.partitionBy = u"Zone";
      AnalyticRequest analytic;
      analytic.parts = {part};
      analytic.orderBy = u"OBJECTID";
      IRecordSetPtr records;
      ASSERT_OK(StatisticsSession().QueryAnalytic(
          Table(), analytic, {}, MakeQueryFilter({}, u"OBJECTID"), kAnyColumn, &records))
          << part.statisticType;
      const ValueRows rows = Rows(records);
      ASSERT_EQ(rows.size(), kParcels.size());
      for (size_t i = 0; i < kParcels.size(); ++i) {
        Window window;
        for (const Parcel& other : kParcels) {
          if (!byZone || other.zone == kParcels[i].zone) window.rows.push_back(&other);
        }
        std::ranges::stable_sort(window.rows, {},
                                 [&](const Parcel* row) { return test.sortKey(*row); });
        window.at =
            static_cast<size_t>(std::ranges::find(window.rows, &kParcels[i]) - window.rows.begin());
        const std::optional<double> expected = test.expected(window);
        const std::optional<double> answer = ToDouble(rows[i][1]);
        ASSERT_EQ(answer.has_value(), expected.has_value())
            << part.statisticType << " row " << i << " by zone " << byZone;
        if (expected) {
          EXPECT_NEAR(*answer, *expected, 1e-9)
              << part.statisticType << " row " << i << " by zone " << byZone;
        }
      }
    }
  }
}

TEST_F(Statistics, RefusesAWindowWhosePartitionOrOrderingIsRefused) {
  const StatisticsValidator noZone = [](const char16_t* column) {
    return !EqualsNoCase(column, u"Zone");
  };
  // A refused text leaves its keyword with nothing after it, which the check of the select list
  // refuses.
  const struct {
    const char16_t* partitionBy;
    const char16_t* orderBy;
    bool validate;
    const char16_t* window;
  } cases[] = {
      {u"Pop", u"Val", true, nullptr},
      {u"Zone", u"Val", true, u"OVER(PARTITION BY  ORDER BY "},
      {u"Pop", u"Zone DESC", true, u"OVER(PARTITION BY Pop ORDER BY )"},
      {u"Pop) FROM Parcels WHERE (1", u"Val", false, u"OVER(PARTITION BY  ORDER BY "},
      {u"Pop", u"Val) LIMIT (1", false, u"OVER(PARTITION BY (Pop) ORDER BY )"},
  };
  for (const auto& test : cases) {
    AnalyticRequestPart part{u"", kStatisticRank, u"r"};
    part.partitionBy = test.partitionBy;
    part.orderBy = test.orderBy;
    AnalyticRequest analytic;
    analytic.parts = {part};
    StatisticsSession session(test.validate);
    String selectList, where, orderBy;
    KivCoreUtil::StringMap referenced;
    ASSERT_OK(session.BuildAnalyticSQL(Table(), analytic, noZone, selectList, where, orderBy,
                                       referenced));
    if (test.window) {
      EXPECT_NE(selectList.find(test.window), String::npos) << ToUtf8(selectList);
    }
    IRecordSetPtr records;
    const HRESULT queried =
        StatisticsSession(test.validate)
            .QueryAnalytic(Table(), analytic, {}, MakeQueryFilter({}, u"Val"), noZone, &records);
    EXPECT_EQ(queried, test.window ? kErrorInvalidSql : S_OK) << ToUtf8(selectList);
    EXPECT_EQ(records == nullptr, test.window != nullptr) << ToUtf8(selectList);
  }
}

TEST_F(Statistics, KeepsOnlyTheAnalyticRowsThatItsWhereClauseSelects) {
  AnalyticRequestPart number{u"", kStatisticRowNumber, u"n"};
  number.orderBy = u"Val DESC";
  AnalyticRequest analytic;
  analytic.parts = {number};
  analytic.whereClause = u"n <= 2";
  analytic.orderBy = u"n";
  IRecordSetPtr records;
  ASSERT_OK(StatisticsSession().QueryAnalytic(Table(), analytic, {}, MakeQueryFilter({}, u"Val"),
                                              kAnyColumn, &records));
  EXPECT_EQ(Rows(records), (ValueRows{{9.5, int32_t{1}}, {8.0, int32_t{2}}}));
}

/// The rows of the five highest values, numbered n from the highest, with statistics over them.
AnalyticRequest TopFiveWithStatistics() {
  AnalyticRequestPart number{u"", kStatisticRowNumber, u"n"};
  number.orderBy = u"Val DESC";
  AnalyticRequest analytic;
  analytic.parts = {number};
  analytic.whereClause = u"n <= 5";
  analytic.withStatistics = true;
  return analytic;
}

TEST_F(Statistics, ComputesStatisticsOverTheAnalyticRowsThatTheFilterChooses) {
  // The five parcels of the highest values are 7, 4, 6, 3 and 5 (numbered from 1); of them only
  // 5 lies in the box, and 5 and 7 are in zone B.
  const AnalyticRequest analytic = TopFiveWithStatistics();
  StatisticsRequest request;
  request.parts = {{u"Val", kStatisticSum, u"total"}, {u"Val", kStatisticCount, u"parcels"}};

  const ISpatialFilterPtr box = MakeSpatialFilter(MakeBox({0, 0, 4, 4}, reference_));
  const ISpatialFilterPtr boxOfB =
      MakeSpatialFilter(MakeBox({0, 0, 4, 4}, reference_), qeltSpatialRelIntersects, u"Zone = 'B'");
  const struct {
    IQueryFilterPtr filter;
    double total;
    int32_t parcels;
  } cases[] = {
      {MakeQueryFilter(), 9.5 + 8.0 + 7.0 + 4.0 + 3.5, 5},
      {IQueryFilterPtr(box), 3.5, 1},
      {MakeQueryFilter(u"Zone = 'B'"), 9.5 + 3.5, 2},
      {IQueryFilterPtr(boxOfB), 3.5, 1},
      {MakeQueryFilter(u"Zone = 'C'"), 8.0, 1},
  };
  for (const auto& test : cases) {
    ASSERT_OK(test.filter->put_SubFields(u"Val"));  // the rows of the inner query bring it along
    IRecordSetPtr records;
    ASSERT_OK(StatisticsSession().QueryAnalytic(Table(), analytic, request, test.filter, kAnyColumn,
                                                &records))
        << ToUtf8(TextOf(test.filter, &IQueryFilter::get_WhereClause));
    const ValueRows rows = Rows(records);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(AsDouble(rows[0][0]), test.total);
    EXPECT_EQ(AsDouble(rows[0][1]), test.parcels);
  }
}

TEST_F(Statistics, ShowsTheWindowRowsThatTheFilterChoosesWhenNoStatisticIsAsked) {
  const AnalyticRequest analytic = TopFiveWithStatistics();
  const struct {
    const char16_t* where;
    ValueRows rows;
  } cases[] = {
      {u"",
       {{9.5, int32_t{1}},
        {8.0, int32_t{2}},
        {7.0, int32_t{3}},
        {4.0, int32_t{4}},
        {3.5, int32_t{5}}}},
      {u"Zone = 'B'", {{9.5, int32_t{1}}, {3.5, int32_t{5}}}},
  };
  for (const auto& test : cases) {
    IRecordSetPtr records;
    ASSERT_OK(StatisticsSession().QueryAnalytic(
        Table(), analytic, {}, MakeQueryFilter(test.where, u"Val"), kAnyColumn, &records));
    EXPECT_EQ(FieldNames(records), (std::vector<String>{u"Parcels.Val", u"n"}))
        << ToUtf8(test.where);
    ValueRows rows = Rows(records);
    std::ranges::sort(rows, {}, [](const auto& row) { return AsDouble(row[1]); });
    EXPECT_EQ(rows, test.rows) << ToUtf8(test.where);
  }
}

}  // namespace
}  // namespace morvath
