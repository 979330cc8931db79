/*
 * Runs StatisticsSession on the real rows of the Parcels table and compares the results with
 * figures computed in plain C++ from `kParcels`, the same data the table holds. Requests go
 * through the fixture's Query where the rows are enough, or straight through QueryStatistics where
 * field names or error codes matter. Other tests cover wrapped tables, column permissions, refused
 * SQL texts and the wording of the SQL. The last ones call the helpers that turn a spatial filter
 * into ids and shape measures into functions.
 */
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
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/fields.h"
#include "morvath/sql/statistics/query_helpers.h"
#include "morvath/sql/statistics/statistic_types.h"
#include "morvath/sql/statistics/statistics_session.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/stub_class.h"
#include "support/temp_workspace.h"

#include "sql/statistics/statistics_fixture.h"

namespace morvath {
namespace {

TEST_F(Statistics, EachStatisticEqualsTheOneComputedFromTheRows) {
  std::vector<double> pops = Pops();
  // Sorted, the populations are 5, 10, 20, 20, 40 and 70; minimum, maximum and median are read off
  // by position.
  std::ranges::sort(pops);
  const double median = (pops[2] + pops[3]) / 2;  // six values
  // The line of population over value, through the rows that have both.
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (const Parcel& parcel : kParcels) {
    // SQL aggregates skip nulls, and a regression uses just the pairs in which both values are
    // present, so the expected sums must leave these rows out as well.
    if (!parcel.pop) continue;
    const double x = parcel.value, y = *parcel.pop;
    n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  // The least-squares slope from the running sums, with the parcel's value as x and its population
  // as y. The denominator would be zero if all x were equal.
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double r = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
  // `field` comes last because of its default, so just the regressions name one. They give the
  // dependent column first, as in `Pop, Val`. For the discrete percentile 0.3, two of six values
  // are the first share to reach it: 10 from the bottom, 40 from the top. The continuous 0.25 from
  // the top lies a quarter of the way from 40 to 20, which is 35.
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
    // Must be fatal, because the next line reads the first row.
    ASSERT_EQ(rows.size(), 1u) << test.type;
    EXPECT_NEAR(AsDouble(rows[0][0]), test.expected, 1e-9)
        << test.type << " " << ToUtf8(test.order);
  }
}

TEST_F(Statistics, CountsRowsValuesOrDistinctValues) {
  StatisticsRequest request;
  request.parts = {{u"Pop", kStatisticCount}};
  // By default a count takes rows, so the two parcels without a population are included: 8,
  // although a field is named.
  EXPECT_EQ(Query(request), (ValueRows{{int32_t{8}}}));

  ValueRows values;
  // With the second flag off, the count is of values and nulls drop out, leaving 6.
  ASSERT_OK(Query(request, nullptr, values, StatisticsSession(true, false)));
  EXPECT_EQ(AsDouble(values[0][0]), 6);

  // Rows of 10, 20, 40, 20, 70 and 5: five distinct populations, even with the row-count flag.
  request.distinctValues = true;
  EXPECT_EQ(AsDouble(Query(request)[0][0]), 5);

  std::vector<double> pops = Pops();
  std::ranges::sort(pops);
  // `unique` removes neighbours only, so the sort before it is required. What remains is 5, 10,
  // 20, 40 and 70, with a sum of 145 and a mean of 29.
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
  // HAVING works on finished groups, so a zone needs at least three parcels to stay. The expected
  // rows apply the same test to the counts in `zones`.
  request.havingClause = u"COUNT(*) > 2";
  request.orderBy = u"total DESC";
  // Built in the order of the result's columns: the group first, then the statistics as requested.
  ValueRows expected;
  for (const auto& [zone, counts] : zones) {
    if (counts.first > 2) expected.push_back({zone, counts.second, counts.first});
  }
  // The map is ordered by zone, so the expected rows have to be put in the order of `total DESC`
  // before they can be compared one by one.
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
  // The box takes in two parcels, with values 1.5 and 3.5, and the larger of their populations is
  // 20.
  const ISpatialFilterPtr box = MakeSpatialFilter(MakeBox({0, 0, 4, 4}, reference_));
  EXPECT_EQ(Query(request, box), (ValueRows{{Variant(1.5 + 3.5), Variant(int32_t{20})}}));

  request.parts = {{u"Pop", kStatisticCount, u"parcels"}};
  EXPECT_EQ(AsDouble(Query(request, box)[0][0]), 2);
  // Changes the filter in place, so the clause now applies together with the box and leaves one of
  // the two parcels.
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
    // The base class depends on the template parameter, so its member has to be reached through
    // `this->`.
    this->workspace = owner;
  }

  HRESULT get_WrappedTable(ITable** table) override { return Answer(table, wrapped_); }

 private:
  const ITablePtr wrapped_;
};

// The wrappers have no field but OBJECTID, so a sum over `Val` can succeed only if the session
// goes on to the wrapped table.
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
    // Yields two tables: the source of the rows, which is the wrapped one and gives the name, and
    // the wrapper itself.
    StatisticsSession::GetTablesAndName(wrapper, StatisticsSupportQueryClass, &source, &self,
                                        &name);
    EXPECT_EQ(source, Table());
    EXPECT_EQ(self, wrapper);
    EXPECT_EQ(name.View(), u"Parcels");

    IRecordSetPtr records;
    ASSERT_OK(StatisticsSession().QueryStatistics(wrapper, request, MakeQueryFilter(u"Val > 1"),
                                                  kAnyColumn, &records));
    // The filter must reach the wrapped rows too. Those that `Val > 1` leaves out add up to 0.5.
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
  // The population of 70 is over 50, so the row holds 1. Over 500 there is none, and the row is
  // still there with 0.
  EXPECT_EQ(Rows(records), (ValueRows{{int32_t{1}}}));
  EXPECT_EQ(Query(request, MakeQueryFilter(u"Pop > 500")), (ValueRows{{int32_t{0}}}));
}

TEST_F(Statistics, NamesTheColumnsThatHaveNoOutputName) {
  StatisticsRequest request;
  request.parts = {{u"Val", kStatisticSum, u"total"}, {u"Pop", kStatisticCount}};
  IRecordSetPtr records;
  ASSERT_OK(StatisticsSession().QueryStatistics(Table(), request, nullptr, kAnyColumn, &records));
  // The number in a generated name is the part's position in the request, counted from 0, so the
  // second part gets 1 even though the first has a name of its own.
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
  // Nothing but the grouping has changed since the query that succeeded, so the refusal is due to
  // `Zone`. Columns to group by need permission just as those in a statistic do.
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
  // Covers the field, output name, percentile order, grouping, having and ordering texts. Some
  // entries carry no second statement: a comment, or a further sort column after ASC, must be
  // enough for a refusal.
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
  // Switching validation off lifts the check of columns, not the refusal of these texts, so both
  // modes must fail alike.
  for (bool validate : {true, false}) {
    for (const StatisticsRequest& request : requests) {
      IRecordSetPtr records;
      EXPECT_TRUE(FAILED(StatisticsSession(validate).QueryStatistics(Table(), request, nullptr,
                                                                     kAnyColumn, &records)))
          << validate << " " << ToUtf8(request.parts[0].onStatisticField);
    }
    // The request is valid by itself, so the failure below can come only from the where clause,
    // which reaches the session through the filter and not the request.
    StatisticsRequest plain = withPart(sum);
    IRecordSetPtr records;
    EXPECT_TRUE(FAILED(StatisticsSession(validate).QueryStatistics(
        Table(), plain, MakeQueryFilter(u"1 = 1; DELETE FROM Parcels"), kAnyColumn, &records)));
  }
  // An error code alone wouldn't prove that nothing ran; the eight rows still being there does.
  EXPECT_EQ(CountRows(Table()), 8);
}

TEST_F(Statistics, FitsARegressionLineThroughTheRowsWithBothValues) {
  for (const char16_t* where : {u"", u"Zone <> 'C'"}) {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const Parcel& parcel : kParcels) {
      // `*where` is zero for the empty text, so parcels of zone C are left out just in the second
      // round, in step with the filter given to the query.
      if (!parcel.pop || (*where && parcel.zone == u"C")) continue;
      const double x = parcel.value, y = *parcel.pop;
      n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = sy / n - slope * sx / n;
    // The share of the variation in y that the line explains: the explained sum of squares over
    // the total one, each reduced by `sy * sy / n`.
    const double r2 = (intercept * sy + slope * sxy - sy * sy / n) / (syy - sy * sy / n);

    IRecordSetPtr records;
    // Here the independent column comes first, the reverse of the `Pop, Val` order in the
    // regression statistics. Swapping the two would fit a different line.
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
  // One row gives the percentile something to return, so the accepted orders are run and not just
  // parsed.
  InsertRow(table, {{u"A", 2.0}});
  // Case and surrounding blanks don't matter, but the whole text must be a direction. `ASCENDING`
  // is refused although it begins with one, and so is the otherwise valid `DESC NULLS FIRST`.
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
  // With validation columns stand bare; without it they are put in parentheses. The average is
  // multiplied by 1.0 so that integers don't divide as integers. One limit check turns each part
  // into the constant 1. A grouping expression gets an alias with its position counted from 1,
  // hence `Expr2`, but GROUP BY repeats the expression itself.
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
  // Ids 1 and 5 are the parcels in the first box. The last box holds none, and as SQL has no empty
  // IN list, the id -1 stands there to match no row. An existing clause is put in parentheses and
  // joined with AND.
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
  // Without a geometry or relation there is nothing to restrict. S_FALSE reports that, and the
  // clause stays as it was.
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
  // The name of the area field is read from the class, so the test doesn't depend on how the
  // workspace names it.
  const String area = TextOf(ObjectOf(zones, &IFeatureClass::get_AreaField), &IField::get_Name);
  ASSERT_FALSE(area.empty());
  // The name appears three times: in lower case as a whole word, as the start of a longer name,
  // and inside a literal. Only the first may be replaced, whatever its case.
  String text = u"SUM(" + ToLower(area) + u") + " + area + u"_2 + '" + area + u"'";
  ASSERT_OK(ReplaceShapeMeasureFields(ITablePtr(zones), text));
  EXPECT_EQ(text, u"SUM(ST_AREA(Shape)) + " + area + u"_2 + '" + area + u"'");

  // A text that mentions no shape measure must come back unchanged and without an error.
  String plain = u"SUM(Val)";
  ASSERT_OK(ReplaceShapeMeasureFields(Table(), plain));
  EXPECT_EQ(plain, u"SUM(Val)");

  // A shape field named with a word of SQL's own is delimited.
  IFeatureClassPtr lots;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Lots",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Group", qeltGeometryPolygon, reference_)}),
      nullptr, nullptr, qeltFTSimple, u"Group", {}, &lots));
  const String lotArea = TextOf(ObjectOf(lots, &IFeatureClass::get_AreaField), &IField::get_Name);
  ASSERT_FALSE(lotArea.empty());
  String lotText = u"SUM(" + lotArea + u")";
  ASSERT_OK(ReplaceShapeMeasureFields(ITablePtr(lots), lotText));
  // GROUP is a reserved word, so the bare name inside ST_AREA wouldn't parse; hence the double
  // quotes.
  EXPECT_EQ(lotText, u"SUM(ST_AREA(\"Group\"))");
}

}  // namespace
}  // namespace morvath
