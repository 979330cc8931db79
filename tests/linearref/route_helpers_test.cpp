/*
 * Tests the helpers beneath the repositories on values built in memory, with no data manager or
 * workspace. Lifetimes are cut into periods, and routes are then grouped by line and listed for
 * each period in which they are valid. Further tests match field names to staged columns, turn raw
 * variants into typed values, and convert between places and measures on a route. Dates are OLE
 * day counts in which 0 means an open start or an open end, depending on the side on which it
 * stands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/linearref/repositories/field_info.h"
#include "morvath/linearref/repositories/line_routes.h"
#include "morvath/linearref/repositories/lrs_rows.h"
#include "morvath/linearref/repositories/route_measures.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/frondel/multi_path.h"
#include "support/geometries.h"

namespace morvath::VettorLocationReferencing {
namespace {

DATE Day(int32_t year, int32_t month = 1) {
  return DatetimeHelper::ToOADate(year, month, 1, 0, 0, 0, 0);
}

TEST(TimeSlices, CutRangesAtEveryEnd) {
  // Each range is a start and an end, and the expected slices are cut wherever a range starts or
  // ends. From 2020 and from 2021, both open, give 2020 to 2021 and then 2021 onwards. A reversed
  // range contributes nothing, and a NaN start is read as an open one.
  const struct {
    std::vector<TimeSlice> ranges;
    std::vector<TimeSlice> slices;
  } cases[] = {
      {{}, {}},
      {{{0, 0}}, {{0, 0}}},
      {{{Day(2020), 0}, {Day(2021), 0}}, {{Day(2020), Day(2021)}, {Day(2021), 0}}},
      {{{Day(2020), Day(2020, 6)}, {Day(2021), Day(2021, 6)}},
       {{Day(2020), Day(2020, 6)}, {Day(2021), Day(2021, 6)}}},  // the gap is no slice
      {{{Day(2021), Day(2020)}}, {}},
      {{{0, Day(2020)}, {Day(2019), 0}}, {{0, Day(2019)}, {Day(2019), Day(2020)}, {Day(2020), 0}}},
      {{{std::nan(""), Day(2020)}}, {{0, Day(2020)}}},
  };
  for (const auto& [ranges, slices] : cases) {
    EXPECT_EQ(ComputeTimeSlices(ranges), slices) << ranges.size() << " ranges";
  }
}

// Makes a route with just the fields that slicing reads; it has no shape.
std::unique_ptr<VettorLrsNetworkRoute> Route(TextView line, TextView id, int32_t order, double from,
                                             double to) {
  auto route = std::make_unique<VettorLrsNetworkRoute>();
  route->LineId = line;
  route->RouteId = id;
  route->LineOrder = order;
  route->FromDate = from;
  route->ToDate = to;
  return route;
}

// Routes go in with lines and orders mixed, so the expected result depends on sorting by line,
// then period, then line order.
TEST(TimeSlices, GiveEachLineItsRoutesInOrderForEachPeriod) {
  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> routes;
  routes.push_back(Route(u"L2", u"C", 1, 0, 0));
  routes.push_back(Route(u"L1", u"A", 2, Day(2020), 0));
  routes.push_back(Route(u"L1", u"B", 1, 0, 0));
  routes.push_back(Route(u"L1", u"X", 3, Day(2022), Day(2021)));  // ends before it starts
  std::vector<LineRouteSlice> entries;
  SliceLineRoutes(routes, entries);

  ASSERT_EQ(entries.size(), 3u);
  const auto idsOf = [](const LineRouteSlice& entry) {
    std::vector<String> ids;
    for (const auto& route : entry.Routes) ids.push_back(route.RouteId);
    return ids;
  };
  EXPECT_EQ(entries[0].LineId, u"L1");
  // B has no dates of its own; its lifetime is split in 2020 because A starts then on the same
  // line.
  EXPECT_EQ(std::pair(entries[0].FromDate, entries[0].ToDate), std::pair(0.0, Day(2020)));
  EXPECT_EQ(idsOf(entries[0]), (std::vector<String>{u"B"}));
  // The period runs on unbroken from 2020, which shows that the dates of X, 2021 and 2022, make no
  // cut either.
  EXPECT_EQ(std::pair(entries[1].FromDate, entries[1].ToDate), std::pair(Day(2020), 0.0));
  EXPECT_EQ(idsOf(entries[1]), (std::vector<String>{u"B", u"A"}));
  EXPECT_EQ(entries[2].LineId, u"L2");
  EXPECT_EQ(idsOf(entries[2]), (std::vector<String>{u"C"}));
}

// Whatever the lifetimes, the periods that list a route lie one after another, without gap or
// overlap, from its start to its end; and every period of a line lies inside the lifetime of each
// route that it lists.
TEST(TimeSlices, TileEachRoutesLifetime) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(213);
  // A draw of 0 from `open` leaves that end of the lifetime open, which happens about once in
  // four.
  std::uniform_int_distribution<int32_t> year(2000, 2010), routes(1, 6), open(0, 3);
  for (int32_t round = 0; round < 300; ++round) {
    std::vector<std::unique_ptr<VettorLrsNetworkRoute>> lines;
    for (int32_t index = routes(random); index > 0; --index) {
      double from = open(random) ? Day(year(random)) : 0;
      double to = open(random) ? Day(year(random)) : 0;
      // Keeps every lifetime non-empty. A reversed or zero-length one would appear in no slice,
      // and the check below that each route is listed would fail.
      if (from && to && from >= to) std::swap(from, to);
      if (from && to && from == to) to = 0;
      // The index gives each route of a round its own id and order, and its parity picks the line,
      // so both lines can hold several overlapping routes.
      lines.push_back(Route(index % 2 ? u"L1" : u"L2", Format(u"R%d", index), index, from, to));
    }
    std::vector<LineRouteSlice> entries;
    SliceLineRoutes(lines, entries);
    for (const auto& route : lines) {
      std::vector<TimeSlice> listed;
      for (const auto& entry : entries) {
        for (const auto& member : entry.Routes) {
          if (member.RouteId == route->RouteId) listed.emplace_back(entry.FromDate, entry.ToDate);
        }
      }
      // Stops before front and back are called on an empty vector.
      ASSERT_FALSE(listed.empty()) << ToUtf8(route->RouteId);
      EXPECT_EQ(listed.front().first, route->FromDate) << ToUtf8(route->RouteId);
      EXPECT_EQ(listed.back().second, route->ToDate) << ToUtf8(route->RouteId);
      for (size_t index = 1; index < listed.size(); ++index) {
        // Equal neighbours rule out gaps and overlaps at once. This relies on the entries of one
        // line coming in order of time.
        EXPECT_EQ(listed[index].first, listed[index - 1].second) << ToUtf8(route->RouteId);
      }
    }
  }
}

TEST(FieldInfo, FindsAStagedColumnWithoutRegardToCase) {
  // Two names differ in case alone, and their declared types differ, so the kind shows which one
  // was taken. OBJECTID and FromDate are declared INTEGER and TEXT but are expected as object id
  // and date.
  const std::vector<VettorColumnDescription> columns = {
      {0, BString(u"OBJECTID"), BString(u"INTEGER")},
      {1, BString(u"RouteId"), BString(u"TEXT")},
      {2, BString(u"FromDate"), BString(u"TEXT")},
      {3, BString(u"routeid"), BString(u"INTEGER")},
      {4, BString(u"SHAPE"), BString(u"BLOB")}};
  const struct {
    const char16_t* name;
    int32_t index;
    int32_t kind;
  } cases[] = {{u"ROUTEID", 1, kColumnKindText},  // the first that matches
               {u"fromdate", 2, kColumnKindDate}, {u"objectid", 0, kColumnKindObjectId},
               {u"Shape", 4, kColumnKindBlob},    {u"Missing", -1, kColumnKindText},
               {u"", -1, kColumnKindText}};
  for (const auto& [name, index, kind] : cases) {
    VettorLrsFieldInfo info{String(name)};
    // No column has index 9, so a name that is not found must actively reset the index to -1 and
    // not leave the earlier value.
    info.Index = 9;
    info.ResolveInColumns(columns);
    EXPECT_EQ(info.Index, index) << ToUtf8(name);
    EXPECT_EQ(info.ColumnKind, kind) << ToUtf8(name);
  }
}

// Null and unsuitable values mostly fall back to a default. The flag of DateFromValue decides what
// unreadable text does: with true it gives 0, an open date, and with false it throws.
TEST(LrsRows, ConvertRawValuesToTypedFields) {
  const DATE march = DatetimeHelper::ToOADate(2021, 3, 1, 0, 0, 0, 0);
  EXPECT_EQ(DateFromValue(Variant::Date(march), false), march);
  EXPECT_EQ(DateFromValue(Variant(u"2021-03-01"), false), march);
  EXPECT_EQ(DateFromValue(Variant(u"2021-03-01 00:00:00"), true), march);
  EXPECT_EQ(DateFromValue(Variant::Null(), false), 0);  // an open date
  EXPECT_EQ(DateFromValue(Variant(int32_t{5}), false), 0);
  EXPECT_EQ(DateFromValue(Variant(u"no date"), true), 0);
  EXPECT_THROW(DateFromValue(Variant(u"no date"), false), HRESULT);

  const GUID id = NewGuid();
  EXPECT_EQ(GuidFromValue(Variant(GuidToText(id))), id);
  EXPECT_EQ(GuidFromValue(Variant(u"x")), GUID{});
  EXPECT_EQ(GuidFromValue(Variant::Null()), GUID{});

  EXPECT_EQ(NetworkIdFromValue(Variant(int16_t{3})), 3);
  EXPECT_EQ(NetworkIdFromValue(Variant(int32_t{4})), 4);
  EXPECT_EQ(NetworkIdFromValue(Variant(int64_t{5})), 5);
  // The value is 4294967299, whose low 32 bits are 3, so a plain narrowing cast would pick an
  // existing network.
  EXPECT_EQ(NetworkIdFromValue(Variant((int64_t{1} << 32) + 3)), -1);  // not network 3
  EXPECT_EQ(NetworkIdFromValue(Variant::Null()), -1);                  // no network, not network 0

  EXPECT_EQ(LineOrderFromValue(Variant::Null()), 0);
  EXPECT_EQ(LineOrderFromValue(Variant(int32_t{7})), 7);
  EXPECT_EQ(LineOrderFromValue(Variant(u"3")), 3);
  // Text that is no number gives 0, the same as null, so the result alone does not show which it
  // was.
  EXPECT_EQ(LineOrderFromValue(Variant(u"three")), 0);
  EXPECT_EQ(LineOrderFromValue(Variant(2.0)), 2);
}

// The route is 10 long and its measures run from 100 to 200, so measure 150 lies at x = 5 and x =
// 3 has measure 130.
TEST(RouteMeasures, FindPlacesAndMeasuresOnARoute) {
  Frondel::Polyline kernel;
  kernel.set_description({.has_m = true});
  kernel.add_segment({{{0, 0}, 0, 100}, {{10, 0}, 0, 200}}, true);
  IGeometryPtr route;
  ASSERT_EQ(WrapKernel(qeltGeometryPolyline, kernel, nullptr, &route), S_OK);

  const IPointCollectionPtr points = GetPointsAtMeasure(route, 150);
  ASSERT_TRUE(points);
  EXPECT_EQ(VerticesOf(IGeometryPtr(points)), (Points{{5, 0}}));
  EXPECT_EQ(GetPointsAtMeasure(nullptr, 150), nullptr);
  // An empty line gives no points, like a null route, whereas a geometry of the wrong type is an
  // error and throws.
  EXPECT_EQ(GetPointsAtMeasure(MakeLine({}), 150), nullptr);
  EXPECT_THROW(GetPointsAtMeasure(MakePoint(1, 1), 150), HRESULT);

  const struct {
    double tolerance;
    bool found;
  } cases[] = {{1.5, false}, {2.0, true}};
  // The point (3, 2) lies 2 away from the route. A tolerance of 1.5 misses it and 2.0 just reaches
  // it, so the limit itself counts as within.
  for (const auto& [tolerance, found] : cases) {
    // Both pointers are made anew in each round because the call clears the references it is
    // given, as the checks at the end of the loop show.
    ICurvePtr curve(route);
    IPointPtr point = MakePoint(3, 2);
    const double measure = GetMeasureAtPoint(curve, point, tolerance);
    EXPECT_EQ(std::isnan(measure), !found) << tolerance;
    if (found) {
      EXPECT_DOUBLE_EQ(measure, 130);
    }
    EXPECT_FALSE(curve);
    EXPECT_FALSE(point);
  }
  ICurvePtr curve(route);
  IPointPtr none;
  // Without a point the result is NaN, and the curve is still released.
  EXPECT_TRUE(std::isnan(GetMeasureAtPoint(curve, none, 10)));
  EXPECT_FALSE(curve);
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
