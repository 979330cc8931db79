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
#include "morvath/model/classes/wrapped_tables.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/sql/statistics/clause_sanitizer.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/statistic_types.h"
#include "morvath/sql/statistics/statistics_session.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

struct Parcel {
  String zone;
  std::optional<int32_t> pop;
  double value;
  double x;
  double y;
};

// Rows 3 and 6 have no population; rows 1 and 5 are in the box (0, 0) to (4, 4).
const std::vector<Parcel> kParcels = {
    {u"A", 10, 1.5, 1, 1}, {u"B", 20, 2.5, 6, 6}, {u"A", std::nullopt, 4.0, 7, 1},
    {u"C", 40, 8.0, 9, 9}, {u"B", 20, 3.5, 2, 3}, {u"A", std::nullopt, 7.0, 8, 8},
    {u"B", 70, 9.5, 5, 9}, {u"C", 5, 0.5, 9, 5},
};

const StatisticsValidator kAnyColumn = [](const char16_t*) { return true; };

double AsDouble(const Variant& value) { return ToDouble(value).value_or(NAN); }

class Statistics : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(workspace_.Features()->CreateFeatureClass(
        u"Parcels",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Zone", qeltFieldTypeString),
                    MakeField(u"Pop", qeltFieldTypeInteger), MakeField(u"Val", qeltFieldTypeDouble),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, reference_)}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &parcels_));
    for (const Parcel& parcel : kParcels) {
      IFeaturePtr feature;
      ASSERT_OK(parcels_->CreateFeature(&feature));
      ASSERT_OK(PutValueNamed(feature, u"Zone", Variant(parcel.zone)));
      ASSERT_OK(PutValueNamed(feature, u"Pop", parcel.pop ? Variant(*parcel.pop) : Variant()));
      ASSERT_OK(PutValueNamed(feature, u"Val", Variant(parcel.value)));
      ASSERT_OK(feature->putref_Shape(MakePoint(parcel.x, parcel.y, reference_)));
      ASSERT_OK(feature->Store());
    }
  }

  ITablePtr Table() const { return ITablePtr(parcels_); }

  static ValueRows Rows(IRecordSet* records) {
    ICursorPtr cursor;
    EXPECT_OK(records->get_Cursor(VARIANT_FALSE, &cursor));
    return ReadRows(cursor);
  }

  static std::vector<String> FieldNames(IRecordSet* records) {
    IFieldsPtr fields;
    EXPECT_OK(records->get_Fields(&fields));
    std::vector<String> names;
    int32_t count = 0;
    fields->get_FieldCount(&count);
    for (int32_t i = 0; i < count; ++i) {
      IFieldPtr field;
      fields->get_Field(i, &field);
      names.push_back(TextOf(field, &IField::get_Name));
    }
    return names;
  }

  HRESULT Query(const StatisticsRequest& request, IQueryFilter* filter, ValueRows& rows,
                StatisticsSession session = StatisticsSession()) const {
    IRecordSetPtr records;
    RETURN_IF_FAILED(session.QueryStatistics(Table(), request, filter, kAnyColumn, &records));
    rows = Rows(records);
    return S_OK;
  }

  ValueRows Query(const StatisticsRequest& request, IQueryFilter* filter = nullptr) const {
    ValueRows rows;
    EXPECT_OK(Query(request, filter, rows));
    return rows;
  }

  TempWorkspace workspace_;
  const ISpatialReferencePtr reference_ = MakeSpatialReference(4326);
  IFeatureClassPtr parcels_;
};

std::vector<double> Pops() {
  std::vector<double> pops;
  for (const Parcel& parcel : kParcels) {
    if (parcel.pop) pops.push_back(*parcel.pop);
  }
  return pops;
}

double Mean(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

double SampleVariance(const std::vector<double>& values) {
  const double mean = Mean(values);
  double squares = 0;
  for (const double value : values) squares += (value - mean) * (value - mean);
  return squares / (values.size() - 1);
}

TEST_F(Statistics, EachStatisticEqualsTheOneComputedFromTheRows) {
  std::vector<double> pops = Pops();
  std::ranges::sort(pops);
  const double median = (pops[2] + pops[3]) / 2;  // six values
  // The line of population over value, through the rows that have both.
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (const Parcel& parcel : kParcels) {
    if (!parcel.pop) continue;
    const double x = parcel.value, y = *parcel.pop;
    n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
  const struct {
    int32_t type;
    double percentile;
    const char16_t* order;
    double expected;
    const char16_t* field = u"Pop";
  } cases[] = {
      {kStatisticSum, 0, u"", std::accumulate(pops.begin(), pops.end(), 0.0)},
      {kStatisticMin, 0, u"", pops.front()},
      {kStatisticMax, 0, u"", pops.back()},
      {kStatisticAvg, 0, u"", Mean(pops)},
      {kStatisticStdDev, 0, u"", std::sqrt(SampleVariance(pops))},
      {kStatisticVar, 0, u"", SampleVariance(pops)},
      {kStatisticPercentileCont, 0.5, u"ASC", median},
      {kStatisticPercentileCont, 0.25, u" desc ", 35},  // between 40 and 20, from the top
      {kStatisticPercentileDisc, 0.3, u"", 10},
      {kStatisticPercentileDisc, 0.3, u"DESC", 40},
      {kStatisticRegrSlope, 0, u"", slope, u"Pop, Val"},
      {kStatisticRegrIntercept, 0, u"", (sy - slope * sx) / n, u"Pop, Val"},
      {kStatisticRegrR2, 0, u"", r * r, u"Pop, Val"},
  };
  for (const auto& test : cases) {
    StatisticsRequest request;
    request.parts = {{test.field, test.type, u"answer", test.percentile, test.order}};
    const ValueRows rows = Query(request);
    ASSERT_EQ(rows.size(), 1u) << test.type;
    EXPECT_NEAR(AsDouble(rows[0][0]), test.expected, 1e-9)
        << test.type << " " << ToUtf8(test.order);
  }
}

TEST_F(Statistics, CountsRowsValuesOrDistinctValues) {
  StatisticsRequest request;
  request.parts = {{u"Pop", kStatisticCount}};
  EXPECT_EQ(Query(request), (ValueRows{{int32_t{8}}}));

  ValueRows values;
  ASSERT_OK(Query(request, nullptr, values, StatisticsSession(true, false)));
  EXPECT_EQ(AsDouble(values[0][0]), 6);

  // Rows of 10, 20, 40, 20, 70 and 5: five distinct populations, even with the row-count flag.
  request.distinctValues = true;
  EXPECT_EQ(AsDouble(Query(request)[0][0]), 5);

  std::vector<double> pops = Pops();
  std::ranges::sort(pops);
  pops.erase(std::unique(pops.begin(), pops.end()), pops.end());
  request.parts = {{u"Pop", kStatisticSum},
                   {u"Pop", kStatisticAvg},
                   {u"Pop", kStatisticMin},
                   {u"Pop", kStatisticMax}};
  const ValueRows rows = Query(request);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(AsDouble(rows[0][0]), std::accumulate(pops.begin(), pops.end(), 0.0));
  EXPECT_DOUBLE_EQ(AsDouble(rows[0][1]), Mean(pops));
  EXPECT_EQ(AsDouble(rows[0][2]), pops.front());
  EXPECT_EQ(AsDouble(rows[0][3]), pops.back());
}

TEST_F(Statistics, GroupsFiltersAndOrdersTheGroups) {
  std::map<String, std::pair<int32_t, double>> zones;  // rows and sum of values
  for (const Parcel& parcel : kParcels) {
    zones[parcel.zone].first++;
    zones[parcel.zone].second += parcel.value;
  }
  StatisticsRequest request;
  request.parts = {{u"Val", kStatisticSum, u"total"}, {u"Zone", kStatisticCount, u"parcels"}};
  request.groupByFields = u"Zone";
  request.havingClause = u"COUNT(*) > 2";
  request.orderBy = u"total DESC";
  ValueRows expected;
  for (const auto& [zone, counts] : zones) {
    if (counts.first > 2) expected.push_back({zone, counts.second, counts.first});
  }
  std::ranges::sort(expected,
                    [](const auto& a, const auto& b) { return AsDouble(a[1]) > AsDouble(b[1]); });
  const ValueRows rows = Query(request);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], expected[i][0]);
    EXPECT_DOUBLE_EQ(AsDouble(rows[i][1]), AsDouble(expected[i][1]));
    EXPECT_EQ(AsDouble(rows[i][2]), AsDouble(expected[i][2]));
  }
}

TEST_F(Statistics, TakesOnlyTheRowsOfASpatialFilterAndAWhereClause) {
  StatisticsRequest request;
  request.parts = {{u"Val", kStatisticSum, u"total"}, {u"Pop", kStatisticMax}};
  const ISpatialFilterPtr box = MakeSpatialFilter(MakeBox({0, 0, 4, 4}, reference_));
  EXPECT_EQ(Query(request, box), (ValueRows{{Variant(1.5 + 3.5), Variant(int32_t{20})}}));

  request.parts = {{u"Pop", kStatisticCount, u"parcels"}};
  EXPECT_EQ(AsDouble(Query(request, box)[0][0]), 2);
  ASSERT_OK(box->put_WhereClause(u"Zone = 'B'"));
  EXPECT_EQ(AsDouble(Query(request, box)[0][0]), 1);
  EXPECT_EQ(AsDouble(Query(request, MakeQueryFilter(u"Val > 4"))[0][0]), 3);
}

/// A table that presents the parcels' rows through one of the wrapper interfaces.
template <class Wrapper>
class WrappedTable : public Implements<StubClass, Wrapper> {
 public:
  WrappedTable(IWorkspace* owner, ITable* wrapped)
      : Implements<StubClass, Wrapper>(MakeFields({MakeOIDField(u"OBJECTID")})), wrapped_(wrapped) {
    this->workspace = owner;
  }

  HRESULT get_WrappedTable(ITable** table) override { return Answer(table, wrapped_); }

 private:
  const ITablePtr wrapped_;
};

TEST_F(Statistics, TakeTheRowsOfTheTableThatAWrapperPresents) {
  const ITablePtr wrappers[] = {
      ITablePtr(MakeObject<WrappedTable<ITableWrapper>>(workspace_.Get(), Table())),
      ITablePtr(MakeObject<WrappedTable<ITableWrapper2>>(workspace_.Get(), Table())),
  };
  StatisticsRequest request;
  request.parts = {{u"Val", kStatisticSum, u"total"}};
  double total = 0;
  for (const Parcel& parcel : kParcels) total += parcel.value;
  for (const ITablePtr& wrapper : wrappers) {
    ITablePtr source, self;
    BString name;
    StatisticsSession::GetTablesAndName(wrapper, StatisticsSupportQueryClass, &source, &self,
                                        &name);
    EXPECT_EQ(source, Table());
    EXPECT_EQ(self, wrapper);
    EXPECT_EQ(name.View(), u"Parcels");

    IRecordSetPtr records;
    ASSERT_OK(StatisticsSession().QueryStatistics(wrapper, request, MakeQueryFilter(u"Val > 1"),
                                                  kAnyColumn, &records));
    EXPECT_EQ(Rows(records), (ValueRows{{total - 0.5}}));
  }
}

TEST_F(Statistics, TellsWhetherAnyRowExceedsTheLimit) {
  StatisticsRequest request;
  request.parts = {{u"Pop", kStatisticExceedsLimit, u"exceeds"}};
  IRecordSetPtr records;
  ASSERT_OK(StatisticsSession().QueryStatistics(Table(), request, MakeQueryFilter(u"Pop > 50"),
                                                kAnyColumn, &records));
  EXPECT_EQ(FieldNames(records), std::vector<String>{u"exceeds"});
  EXPECT_EQ(Rows(records), (ValueRows{{int32_t{1}}}));
  EXPECT_EQ(Query(request, MakeQueryFilter(u"Pop > 500")), (ValueRows{{int32_t{0}}}));
}

TEST_F(Statistics, NamesTheColumnsThatHaveNoOutputName) {
  StatisticsRequest request;
  request.parts = {{u"Val", kStatisticSum, u"total"}, {u"Pop", kStatisticCount}};
  IRecordSetPtr records;
  ASSERT_OK(StatisticsSession().QueryStatistics(Table(), request, nullptr, kAnyColumn, &records));
  EXPECT_EQ(FieldNames(records), (std::vector<String>{u"total", u"COUNT_EXPR1"}));
}

TEST_F(Statistics, RefusesWhatTheValidatorDoesNotAllow) {
  const StatisticsValidator onlyVal = [](const char16_t* column) {
    return EqualsNoCase(column, u"Val");
  };
  StatisticsRequest request;
  request.parts = {{u"Val", kStatisticSum, u"total"}};
  request.orderBy = u"total";  // an output name needs no permission
  IRecordSetPtr records;
  EXPECT_OK(StatisticsSession().QueryStatistics(Table(), request, nullptr, onlyVal, &records));
  request.groupByFields = u"Zone";
  EXPECT_EQ(StatisticsSession().QueryStatistics(Table(), request, nullptr, onlyVal, &records),
            E_FAIL);
}

TEST_F(Statistics, RefusesInjectionThroughEveryTextOfARequest) {
  const StatisticsRequestPart sum{u"Val", kStatisticSum, u"total"};
  const auto withPart = [&](StatisticsRequestPart part) {
    StatisticsRequest request;
    request.parts = {part};
    return request;
  };
  const auto withClauses = [&](TextView groupBy, TextView having, TextView orderBy) {
    StatisticsRequest request;
    request.parts = {sum};
    request.groupByFields = groupBy;
    request.havingClause = having;
    request.orderBy = orderBy;
    return request;
  };
  const StatisticsRequest requests[] = {
      withPart({u"Val); DELETE FROM Parcels; --", kStatisticSum}),
      withPart({u"Val) FROM Parcels; DELETE FROM Parcels", kStatisticSum}),
      withPart({u"Val", kStatisticSum, u"x FROM Parcels; DELETE FROM Parcels; --"}),
      withPart({u"Val", kStatisticPercentileCont, u"p", 0.5, u"ASC) AS p FROM Parcels; --"}),
      withPart({u"Val", kStatisticPercentileCont, u"p", 0.5, u"ASC, Zone"}),
      withClauses(u"Zone; DELETE FROM Parcels", u"", u""),
      withClauses(u"Zone", u"COUNT(*) > 0; DELETE FROM Parcels", u""),
      withClauses(u"", u"", u"total /* x */"),
      withClauses(u"", u"", u"total; DELETE FROM Parcels"),
  };
  for (bool validate : {true, false}) {
    for (const StatisticsRequest& request : requests) {
      IRecordSetPtr records;
      EXPECT_TRUE(FAILED(StatisticsSession(validate).QueryStatistics(Table(), request, nullptr,
                                                                     kAnyColumn, &records)))
          << validate << " " << ToUtf8(request.parts[0].onStatisticField);
    }
    StatisticsRequest plain = withPart(sum);
    IRecordSetPtr records;
    EXPECT_TRUE(FAILED(StatisticsSession(validate).QueryStatistics(
        Table(), plain, MakeQueryFilter(u"1 = 1; DELETE FROM Parcels"), kAnyColumn, &records)));
  }
  EXPECT_EQ(CountRows(Table()), 8);
}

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

TEST_F(Statistics, FitsARegressionLineThroughTheRowsWithBothValues) {
  for (const char16_t* where : {u"", u"Zone <> 'C'"}) {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const Parcel& parcel : kParcels) {
      if (!parcel.pop || (*where && parcel.zone == u"C")) continue;
      const double x = parcel.value, y = *parcel.pop;
      n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = sy / n - slope * sx / n;
    const double r2 = (intercept * sy + slope * sxy - sy * sy / n) / (syy - sy * sy / n);

    IRecordSetPtr records;
    ASSERT_OK(StatisticsSession().QueryRegression(
        Table(), u"Val", u"Pop", *where ? MakeQueryFilter(where) : nullptr, &records));
    EXPECT_EQ(FieldNames(records), (std::vector<String>{u"slope", u"intercept", u"R2"}));
    const ValueRows rows = Rows(records);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NEAR(AsDouble(rows[0][0]), slope, 1e-6) << ToUtf8(where);
    EXPECT_NEAR(AsDouble(rows[0][1]), intercept, 1e-6);
    EXPECT_NEAR(AsDouble(rows[0][2]), r2, 1e-6);
  }
}

TEST(StatisticsRequestPart, TakesOnlyASortDirectionAsPercentileOrder) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"A", qeltFieldTypeDouble)});
  InsertRow(table, {{u"A", 2.0}});
  const struct {
    const char16_t* order;
    HRESULT expected;
  } cases[] = {{u"", S_OK},
               {u"asc", S_OK},
               {u" DESC ", S_OK},
               {u"DESC NULLS FIRST", E_INVALIDARG},
               {u"ASCENDING", E_INVALIDARG},
               {u"; DROP TABLE T", E_INVALIDARG}};
  for (const auto& [order, expected] : cases) {
    StatisticsRequest request;
    request.parts = {{u"A", kStatisticPercentileDisc, u"p", 0.5, order}};
    IRecordSetPtr records;
    EXPECT_EQ(StatisticsSession().QueryStatistics(table, request, nullptr, kAnyColumn, &records),
              expected)
        << ToUtf8(order);
  }
}

TEST_F(Statistics, BuildsTheSqlOfARequest) {
  const auto part = [](TextView field, int32_t type, TextView name = {}) {
    return StatisticsRequestPart{String(field), type, String(name)};
  };
  const struct {
    std::vector<StatisticsRequestPart> parts;
    const char16_t* groupBy;
    bool distinct;
    bool validate;
    const char16_t* selectList;
    const char16_t* postfix;
  } cases[] = {
      {{part(u"Val", kStatisticSum, u"total"), part(u"Pop", kStatisticCount)},
       u"",
       false,
       true,
       u"SUM(Val) AS total, COUNT(*) AS COUNT_EXPR1",
       u""},
      {{part(u"Pop", kStatisticCount)},
       u"",
       true,
       true,
       u"COUNT(DISTINCT Pop) AS COUNT_EXPR0",
       u""},
      {{part(u"Val", kStatisticAvg)}, u"", false, true, u"AVG(Val * 1.0) AS AVG_EXPR0", u""},
      {{part(u"", kStatisticRank)}, u"", false, true, u"RANK() AS RANK_EXPR0", u""},
      {{part(u"Val", kStatisticExceedsLimit), part(u"Val", kStatisticMax)},
       u"",
       false,
       true,
       u"1 AS Exceedslimit_EXPR0, 1 AS Exceedslimit_EXPR1",
       u""},
      {{part(u"Val", kStatisticMax)},
       u"Zone, UPPER(Zone)",
       false,
       true,
       u"Zone,UPPER(Zone) AS Expr2, MAX(Val) AS MAX_EXPR0",
       u"GROUP BY  Zone,UPPER(Zone)"},
      {{part(u"Val", kStatisticMin)},
       u"Zone, UPPER(Zone)",
       false,
       false,
       u"(Zone),UPPER((Zone)) AS Expr2, MIN((Val)) AS MIN_EXPR0",
       u"GROUP BY  (Zone), UPPER((Zone))"},
  };
  for (const auto& test : cases) {
    StatisticsRequest request;
    request.parts = test.parts;
    request.groupByFields = test.groupBy;
    request.distinctValues = test.distinct;
    String selectList, groupBy, having, orderBy, outputName;
    KivCoreUtil::StringMap referenced;
    bool countOnly = false, exceedsLimit = false;
    ASSERT_OK(StatisticsSession(test.validate)
                  .BuildStatisticsSQL(Table(), request, kAnyColumn, selectList, groupBy, having,
                                      orderBy, referenced, countOnly, exceedsLimit, outputName));
    EXPECT_EQ(ToUtf8(selectList), ToUtf8(test.selectList));
    EXPECT_EQ(ToUtf8(groupBy), ToUtf8(test.postfix));
  }
}

TEST_F(Statistics, RestrictsAWhereClauseToTheIdsThatMeetASpatialFilter) {
  const struct {
    WKSEnvelope box;
    const char16_t* where;
    const char16_t* expected;
  } cases[] = {
      {{0, 0, 4, 4}, u"", u"Parcels.OBJECTID IN (1,5)"},
      {{0, 0, 4, 4}, u"Pop > 10", u"(Parcels.OBJECTID IN (1,5)) AND (Pop > 10)"},
      {{20, 20, 30, 30}, u"", u"Parcels.OBJECTID IN (-1)"},
  };
  for (const auto& test : cases) {
    BString where(test.where);
    ASSERT_OK(BuildObjectIdWhereClause(MakeSpatialFilter(MakeBox(test.box, reference_)), parcels_,
                                       where));
    EXPECT_EQ(ToUtf8(where.View()), ToUtf8(test.expected));
  }
  BString where(u"Pop > 10");
  EXPECT_EQ(BuildObjectIdWhereClause(MakeSpatialFilter(nullptr, qeltSpatialRelUndefined), parcels_,
                                     where),
            S_FALSE);
  EXPECT_EQ(where.View(), u"Pop > 10");
}

TEST_F(Statistics, ComputesAreaAndLengthOnlyForWholeNamesOutsideLiterals) {
  IFeatureClassPtr zones;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Zones",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString),
                  MakeGeometryField(u"Shape", qeltGeometryPolygon, reference_)}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &zones));
  const String area = TextOf(ObjectOf(zones, &IFeatureClass::get_AreaField), &IField::get_Name);
  ASSERT_FALSE(area.empty());
  String text = u"SUM(" + ToLower(area) + u") + " + area + u"_2 + '" + area + u"'";
  ASSERT_OK(ReplaceShapeMeasureFields(ITablePtr(zones), text));
  EXPECT_EQ(text, u"SUM(ST_AREA(Shape)) + " + area + u"_2 + '" + area + u"'");

  String plain = u"SUM(Val)";
  ASSERT_OK(ReplaceShapeMeasureFields(Table(), plain));
  EXPECT_EQ(plain, u"SUM(Val)");
}

// ---- The clause sanitiser

TEST(StatisticsClauses, SplitAtTopLevelCommas) {
  const struct {
    const char16_t* list;
    std::vector<String> items;
  } cases[] = {
      {u"a,'b,c',f(d,e)", {u"a", u"'b,c'", u"f(d,e)"}},
      {u"a,'x(',b", {u"a", u"'x(',b"}},  // the parenthesis inside the quotes still counts
      {u"", {u""}},
      {u"  a ,  b", {u"a ", u"b"}},
  };
  for (const auto& [list, items] : cases) EXPECT_EQ(SplitTopLevelList(list), items) << ToUtf8(list);
}

TEST(StatisticsClauses, WrapNamesOnlyAsWholeWordsOutsideLiterals) {
  EXPECT_EQ(ParenthesizeName(u"SUM(pop)", u"POP"), u"SUM((POP))");
  EXPECT_EQ(ParenthesizeName(u"POPULATION + pop", u"POP"), u"POPULATION + (POP)");
  EXPECT_EQ(ParenthesizeName(u"pop = 'the pop' OR 'pop' = pop", u"POP"),
            u"(POP) = 'the pop' OR 'pop' = (POP)");
  EXPECT_EQ(ParenthesizeName(u"RANK()", u"RANK"), u"(RANK)()");
}

TEST(StatisticsClauses, KeepTheCheckersTextOrTheCallersWithItsColumnsWrapped) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"Pop", qeltFieldTypeInteger)});
  KivCoreUtil::StringMap referenced;
  EXPECT_EQ(SanitizeClause(StatisticsClause::kOrderBy, u"Pop DESC", workspace, table, false,
                           nullptr, {}, &referenced),
            u" (Pop) DESC");
  EXPECT_EQ(referenced.Lookup(u"Pop"), u"Pop");
  const StatisticsValidator refuse = [](const char16_t*) { return false; };
  EXPECT_EQ(SanitizeClause(StatisticsClause::kOrderBy, u"total", workspace, table, true, refuse,
                           {u"TOTAL"}, nullptr),
            u" total ASC");  // the keyword goes, and its blank stays
  EXPECT_EQ(SanitizeClause(StatisticsClause::kSelect, u"total", workspace, table, true, refuse, {},
                           nullptr),
            u"");
  EXPECT_EQ(SanitizeClause(StatisticsClause::kHaving, u"Pop > 1; DROP TABLE T", workspace, table,
                           true, kAnyColumn, {}, nullptr),
            u"");
}

TEST(StatisticsClauses, RefuseWhatTheCheckerRefusesWithOrWithoutValidation) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"Pop", qeltFieldTypeInteger)});
  // Each item in parentheses, these would read as whole clauses that reach past their place.
  const struct {
    StatisticsClause kind;
    const char16_t* clause;
  } cases[] = {
      {StatisticsClause::kOrderBy, u"Pop) LIMIT (1"},
      {StatisticsClause::kGroupBy, u"Pop) UNION SELECT (OBJECTID"},
      {StatisticsClause::kSelect, u"Pop) FROM T WHERE (1"},
      {StatisticsClause::kHaving, u"COUNT(*) > 1; DROP TABLE T"},
  };
  for (const auto& [kind, clause] : cases) {
    for (const bool validate : {true, false}) {
      KivCoreUtil::StringMap referenced;
      EXPECT_EQ(
          SanitizeClause(kind, clause, workspace, table, validate, kAnyColumn, {}, &referenced),
          u"")
          << ToUtf8(clause) << " " << validate;
    }
  }
}

}  // namespace
}  // namespace morvath
