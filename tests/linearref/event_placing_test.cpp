// Placing the events of one table on the routes of a batch, in memory: on the routes they name,
// carried over shared centerlines from another network, and resolved into chains of pieces.

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <vector>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/linearref/dynseg/dynseg_request.h"
#include "morvath/linearref/dynseg/dynseg_table.h"
#include "morvath/linearref/dynseg/event_cache.h"
#include "morvath/linearref/dynseg/route_segmentation.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/platform/frondel/multi_path.h"
#include "support/errors.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// A measured line along y = `y` from x = `x0` to x = `x1`, with the measures m0 and m1 at its
/// ends.
IGeometryPtr Line(double x0, double x1, double m0, double m1, double y = 0) {
  Frondel::Polyline line;
  line.set_description({.has_m = true});
  line.start_path(Frondel::Vertex{{x0, y}, Frondel::kNaN, m0});
  line.line_to(Frondel::Vertex{{x1, y}, Frondel::kNaN, m1});
  IGeometryPtr geometry;
  EXPECT_OK(WrapKernel(qeltGeometryPolyline, line, nullptr, &geometry));
  return geometry;
}

std::unique_ptr<VettorLrsNetworkRoute> Route(TextView id, double from = 0, double to = 0,
                                             IGeometryPtr shape = nullptr) {
  auto route = std::make_unique<VettorLrsNetworkRoute>();
  route->RouteId = id;
  route->FromDate = from;
  route->ToDate = to;
  route->Shape = std::move(shape);
  return route;
}

std::unique_ptr<VettorLrsLineEvent> Event(TextView routeId, double fromM, double toM,
                                          double from = 0, double to = 0,
                                          TextView toRouteId = u"") {
  auto event = std::make_unique<VettorLrsLineEvent>();
  event->RouteId = routeId;
  event->ToRouteId = toRouteId;
  event->FromMeasure = fromM;
  event->ToMeasure = toM;
  event->FromDate = from;
  event->ToDate = to;
  return event;
}

/// (event, from date, to date, from position, to position).
using Piece = std::tuple<uint64_t, double, double, double, double>;

std::vector<Piece> PiecesOf(const EventCache& cache, uint64_t route) {
  std::vector<Piece> pieces;
  const auto found = cache.slices.find(route);
  if (found == cache.slices.end()) return pieces;
  for (const EventSlice& s : found->second) {
    pieces.emplace_back(s.eventIndex, s.fromDate, s.toDate, s.fromPosition, s.toPosition);
  }
  return pieces;
}

class Placing : public testing::Test {
 protected:
  Placing() {
    table_.RouteIdFieldName = u"RouteId";
    table_.ToRouteIdFieldName = u"ToRouteId";
  }
  EventCache& Cache(double tolerance = 0) {
    cache_ = std::make_unique<EventCache>(nullptr, table_, u"Events", u"", std::vector<String>{},
                                          tolerance);
    return *cache_;
  }
  VettorLrsEventTable table_;
  std::unique_ptr<EventCache> cache_;
};

TEST_F(Placing, PutEachEventOnTheRoutesOfItsIdInThePeriodsTheyShare) {
  EventCache& cache = Cache();
  EXPECT_TRUE(cache.spansRoutes);
  // Sorted by route id, as the cache and the batch keep them.
  cache.events.push_back(Event(u"A", 1, 2));  // before the first route: no route
  cache.events.push_back(Event(u"B", 12, 5, 2001, 2005));
  cache.events.push_back(Event(u"C", 0, 3));  // between the routes: none
  cache.events.push_back(Event(u"D", 0, 4, 1990, 1995));
  cache.events.push_back(Event(u"Z", 0, 9));  // after the last route
  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> routes;
  routes.push_back(Route(u"B", 0, 2003));
  routes.push_back(Route(u"B", 2003, 0));
  routes.push_back(Route(u"D", 1996, 0));  // begins after the event ended
  cache.AssignToRoutes(routes);
  EXPECT_EQ(PiecesOf(cache, 0), (std::vector<Piece>{{1, 2001, 2003, 5, 12}}));
  EXPECT_EQ(PiecesOf(cache, 1), (std::vector<Piece>{{1, 2003, 2005, 5, 12}}));
  EXPECT_TRUE(PiecesOf(cache, 2).empty());
  EXPECT_EQ(cache.slices.size(), 2u);
}

TEST_F(Placing, ResolveEachPeriodIntoAChainWhereTheFurthestReachingPieceWins) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double tolerance;
    std::vector<EventSlice> placed;
    std::vector<Piece> resolved;
  } cases[] = {
      {0, {{0, 0, 0, 0, 10}, {1, 0, 0, 5, 20}}, {{0, 0, 0, 0, 10}, {1, 0, 0, 10, 20}}},
      {0, {{0, 0, 0, 0, 20}, {1, 0, 0, 5, 10}}, {{0, 0, 0, 0, 20}}},
      {0, {{0, 0, 0, 0, 5}, {1, 0, 0, 8, 12}}, {{0, 0, 0, 0, 5}, {1, 0, 0, 8, 12}}},
      {0.5, {{0, 0, 0, 0, 10}, {1, 0, 0, 0, 10.4}}, {{1, 0, 0, 0, 10.4}}},
      {0.5, {{0, 0, 0, 3, 3.2}}, {}},
      {0, {{0, 0, 0, kNaN, 4}, {1, 0, 0, 1, 2}}, {{1, 0, 0, 1, 2}}},
      // Equal lengths: the first in the old order.
      {0, {{0, 0, 0, 0, 10}, {1, 0, 0, 0, 10}}, {{0, 0, 0, 0, 10}}},
      // Each elementary period by itself.
      {0,
       {{0, 2001, 2010, 0, 10}, {1, 2005, 0, 5, 20}},
       {{0, 2001, 2005, 0, 10},
        {0, 2005, 2010, 0, 10},
        {1, 2005, 2010, 10, 20},
        {1, 2010, 0, 5, 20}}},
  };
  for (const auto& [tolerance, placed, resolved] : cases) {
    EventCache& cache = Cache(tolerance);
    cache.slices[3] = placed;
    cache.ResolveOverlaps();
    EXPECT_EQ(PiecesOf(cache, 3), resolved) << placed.size() << " " << tolerance;
  }
}

TEST(EventCacheParts, WriteQuotedListsAndCompareWithinTolerance) {
  const std::vector<String> ids{u"A1", u"B'2", u"C"};
  EXPECT_EQ(QuotedValueList(ids, 0, 2), u"'A1','B''2'");
  EXPECT_EQ(QuotedValueList(ids, 2, 3), u"'C'");
  EXPECT_TRUE(IsWithinTolerance(1, 1.5, 0.5));
  EXPECT_FALSE(IsWithinTolerance(1, 2, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(IsWithinTolerance(std::numeric_limits<double>::quiet_NaN(), 1, 1));
  EXPECT_EQ(RoundMeasure(12.3456789, 3), 12.346);
  EXPECT_EQ(RoundMeasure(-2.5, 0), -3);
  EXPECT_EQ(RoundMeasure(0.1234567890123456789, 20), RoundMeasure(0.1234567890123456789, 15));
  EXPECT_TRUE(std::isnan(RoundMeasure(std::numeric_limits<double>::quiet_NaN(), 3)));
  VettorLrsEventTable points;
  points.IsPointEvent = true;
  points.ToRouteIdFieldName = u"ToRouteId";
  EXPECT_THROW(EventCache(nullptr, points, u"", u"", {}, 0), std::invalid_argument);
}

TEST(RouteCurves, SplitAtTheFirstPlaceOfAMeasure) {
  ICurvePtr before, after;
  ASSERT_OK(SplitCurveAtMeasure(ICurvePtr(Line(0, 100, 0, 100)), before, after, 30));
  ASSERT_TRUE(before && after);
  double length = 0;
  before->get_Length(&length);
  EXPECT_NEAR(length, 30, 1e-9);
  after->get_Length(&length);
  EXPECT_NEAR(length, 70, 1e-9);
  // A measure the route does not reach, and no curve, cut nothing.
  ASSERT_OK(SplitCurveAtMeasure(ICurvePtr(Line(0, 100, 0, 100)), before, after, 300));
  EXPECT_FALSE(before || after);
  ASSERT_OK(SplitCurveAtMeasure(nullptr, before, after, 3));
  EXPECT_FALSE(before || after);
}

/// Another network's route O and two routes P0 and P1 of the batch, over the centerline from x = 0
/// to x = 10 and on: O measures it from 110 down to 100 (against the centerline), P0 from 0 up
/// to 10.
class Transfer : public Placing {
 protected:
  Transfer() {
    lrs_.Networks.push_back(std::make_unique<VettorLrsNetwork>());
    lrs_.Networks[0]->NetworkId = 2;
    lrs_.Networks[0]->PersistedFeatureClassRouteIdFieldName = u"RouteId";
    reader_ = std::make_unique<NetworkRouteReader>(nullptr, lrs_, *lrs_.Networks[0]);
    reader_->routes.push_back(Route(u"O", 0, 0, Line(0, 10, 110, 100)));
    reader_->routes.push_back(Route(u"Q", 0, 0, Line(20, 30, 0, 10)));
    primary_.push_back(Route(u"P0", 0, 0, Line(0, 10, 0, 10)));
    primary_.push_back(Route(u"P1", 0, 0, Line(20, 30, 50, 60)));
    links_[u"O"].push_back({0, 0, 0, 0, 110, 100, 0, 10});
    links_[u"Q"].push_back({1, 1, 2005, 0, 0, 10, 50, 60});
    request_.measureTolerance = 0.001;
    request_.eventTolerance = 0.01;
  }
  VettorLrs lrs_;
  std::unique_ptr<NetworkRouteReader> reader_;
  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> primary_;
  ByRouteId<std::vector<CenterlineLink>> links_;
  DynSegRequest request_;
};

TEST_F(Transfer, CarryEachEndOverAndStoreTheSmallerFirstWhateverWayTheRoutesAreMeasured) {
  EventCache& cache = Cache();
  cache.events.push_back(Event(u"O", 102, 104));          // inside: both ends carried
  cache.events.push_back(Event(u"O", 90, 105.0005));      // from before the link's end
  cache.events.push_back(Event(u"Q", 2, 4, 2000, 2004));  // before the link's period
  cache.TransferThroughCenterlines(*reader_, primary_, links_, request_);
  const auto pieces = PiecesOf(cache, 0);
  ASSERT_EQ(pieces.size(), 1u) << "the longer piece covers the shorter";
  const auto& [event, from, to, low, high] = pieces[0];
  EXPECT_EQ(event, 1u);
  EXPECT_NEAR(low, 4.9995, 1e-6);
  EXPECT_EQ(high, 10) << "the link's own end measure";
  EXPECT_TRUE(PiecesOf(cache, 1).empty());
  EXPECT_FALSE(cache.events[0]->Shape) << "let go of once handled";

  EventCache& inside = Cache();
  inside.events.push_back(Event(u"O", 104, 102));
  inside.TransferThroughCenterlines(*reader_, primary_, links_, request_);
  ASSERT_EQ(PiecesOf(inside, 0).size(), 1u);
  EXPECT_NEAR(std::get<3>(PiecesOf(inside, 0)[0]), 6, 1e-6);
  EXPECT_NEAR(std::get<4>(PiecesOf(inside, 0)[0]), 8, 1e-6);
}

TEST_F(Transfer, FileEachEndOfAnEventAcrossRoutesOnTheRouteItWasMeasuredOn) {
  EventCache& cache = Cache();
  cache.events.push_back(Event(u"O", 105, 5, 2006, 0, u"Q"));
  cache.TransferSpanningThroughCenterlines(*reader_, primary_, links_, request_);
  const auto first = PiecesOf(cache, 0);
  const auto last = PiecesOf(cache, 1);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_NEAR(std::get<3>(first[0]), 0, 1e-6);
  EXPECT_NEAR(std::get<4>(first[0]), 5, 1e-6);
  EXPECT_NEAR(std::get<3>(last[0]), 50, 1e-6);
  EXPECT_NEAR(std::get<4>(last[0]), 55, 1e-6);
  EXPECT_EQ(std::get<1>(last[0]), 2006);

  // No routes of the other network in the batch: the events go, and nothing is placed.
  reader_->routes.clear();
  EventCache& none = Cache();
  none.events.push_back(Event(u"O", 102, 104));
  none.TransferThroughCenterlines(*reader_, primary_, links_, request_);
  EXPECT_TRUE(none.events.empty());
  EXPECT_TRUE(none.slices.empty());
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
