/*
 * Checks how line events, which may run from one route of a line to another, are cut into slices
 * on the routes they cover, and how date ranges meet. Small builders make the routes, events and
 * lines; AssignAlongLines then fills slices keyed by a route's place in the route list, and Pieces
 * flattens them into tuples for a single comparison. A date of 0 stands for an open start or an
 * open end of a period.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "morvath/linearref/dynseg/date_ranges.h"
#include "morvath/linearref/dynseg/events_along_lines.h"

namespace morvath::VettorLocationReferencing {
namespace {

// A slice that runs to the end of its route, or begins at its start, carries these bounds instead
// of a measure, so the expected pieces need no route length.
constexpr double kEnd = std::numeric_limits<double>::max();
constexpr double kStart = std::numeric_limits<double>::lowest();

std::unique_ptr<VettorLrsNetworkRoute> Route(TextView id, double from = 0, double to = 0) {
  auto route = std::make_unique<VettorLrsNetworkRoute>();
  route->RouteId = id;
  route->FromDate = from;
  route->ToDate = to;
  return route;
}

std::unique_ptr<VettorLrsLineEvent> Event(TextView routeId, double fromM, TextView toRouteId,
                                          double toM, double from = 0, double to = 0) {
  auto event = std::make_unique<VettorLrsLineEvent>();
  event->RouteId = routeId;
  event->ToRouteId = toRouteId;
  event->FromMeasure = fromM;
  event->ToMeasure = toM;
  event->FromDate = from;
  event->ToDate = to;
  return event;
}

LineRouteSlice Line(TextView id, double from, double to, std::vector<const char16_t*> routeIds) {
  LineRouteSlice line{String(id), from, to, {}};
  // Places on the line count from 1 in the order given, so the order of the ids is the order in
  // which an event runs through them.
  int32_t order = 0;
  for (const char16_t* routeId : routeIds) line.Routes.push_back({++order, routeId});
  return line;
}

/// (route place, event, from date, to date, from position, to position), route by route.
using Piece = std::tuple<uint64_t, uint64_t, double, double, double, double>;

std::vector<Piece> Pieces(const EventSlices& slices, size_t routeCount) {
  std::vector<Piece> pieces;
  // Looking the places up in ascending order makes the result independent of the order in which
  // the container iterates. A route without slices adds nothing.
  for (uint64_t at = 0; at < routeCount; ++at) {
    const auto found = slices.find(at);
    if (found == slices.end()) continue;
    for (const EventSlice& s : found->second) {
      pieces.emplace_back(at, s.eventIndex, s.fromDate, s.toDate, s.fromPosition, s.toPosition);
    }
  }
  return pieces;
}

/// The line L1 of R1, R2 and R3, valid from 10 on, with each route valid always.
struct OneLine {
  OneLine() {
    for (const char16_t* id : {u"R1", u"R2", u"R3", u"R4"}) routes.push_back(Route(id));
    lines.push_back(Line(u"L1", 10, 0, {u"R1", u"R2", u"R3"}));
    for (const char16_t* id : {u"R1", u"R2", u"R3"}) byRoute[id][{10, 0}] = u"L1";
    // R4 belongs to another line, which gives the test a route that exists but shares no line with
    // R1.
    byRoute[u"R4"][{10, 0}] = u"L2";
  }
  std::vector<Piece> Place(std::unique_ptr<VettorLrsLineEvent> event) {
    std::vector<std::unique_ptr<VettorLrsLineEvent>> events;
    events.push_back(std::move(event));
    // The slices start empty for each event, and the event is alone in its list, so the pieces
    // expected below carry event index 0.
    EventSlices slices;
    AssignAlongLines(events, routes, byRoute, lines, slices);
    return Pieces(slices, routes.size());
  }
  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> routes;
  std::vector<LineRouteSlice> lines;
  LineIdsByRoute byRoute;
};

TEST(EventsAlongLines, CoverTheRestOfTheFirstRouteTheRoutesBetweenAndTheStartOfTheLast) {
  OneLine network;
  // From R1 at 30 to R3 at 5: R1 from 30 to its end, the whole of R2, and R3 up to 5. The undated
  // event takes the line's period, 10 to open.
  const std::vector<Piece> along = {
      {0, 0, 10, 0, 30, kEnd}, {1, 0, 10, 0, kStart, kEnd}, {2, 0, 10, 0, kStart, 5}};
  EXPECT_EQ(network.Place(Event(u"R1", 30, u"R3", 5)), along);
  EXPECT_EQ(network.Place(Event(u"R3", 5, u"R1", 30)), along) << "entered against the line";
  EXPECT_EQ(network.Place(Event(u"R2", 40, u"R2", 15, 20, 30)),
            (std::vector<Piece>{{1, 0, 20, 30, 15, 40}}))
      << "one route, measures ordered, dated with the line";
  EXPECT_EQ(network.Place(Event(u"R1", 40, u"R2", 15, 0, 15)),
            (std::vector<Piece>{{0, 0, 10, 15, 40, kEnd}, {1, 0, 10, 15, kStart, 15}}))
      << "an open start meets the line's own";
  EXPECT_TRUE(network.Place(Event(u"R1", 1, u"R4", 2)).empty()) << "no shared line";
  EXPECT_TRUE(network.Place(Event(u"R1", 1, u"R3", 2, 2, 8)).empty()) << "before the line";
  EXPECT_TRUE(network.Place(Event(u"R1", 1, u"R9", 2)).empty()) << "no such route";
}

TEST(EventsAlongLines, FollowEachPeriodOfTheLineAndEachVersionOfItsRoutes) {
  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> routes;
  routes.push_back(Route(u"A", 0, 50));
  routes.push_back(Route(u"A", 50, 0));
  routes.push_back(Route(u"B"));
  routes.push_back(Route(u"C"));
  // Until 50 the line runs A, B, C, and C lies beyond the event; from 50 it runs A, C, B.
  std::vector<LineRouteSlice> lines = {Line(u"L", 0, 50, {u"A", u"B", u"C"}),
                                       Line(u"L", 50, 0, {u"A", u"C", u"B"})};
  LineIdsByRoute byRoute;
  for (const char16_t* id : {u"A", u"B", u"C"}) {
    byRoute[id][{0, 50}] = u"L";
    byRoute[id][{50, 0}] = u"L";
  }
  std::vector<std::unique_ptr<VettorLrsLineEvent>> events;
  // The event's years 20 to 80 are cut at 50, where the line changes. C is covered only from 50
  // on, when it lies between A and B. B gets two pieces although it has a single version, because
  // each period of the line is placed on its own.
  events.push_back(Event(u"A", 7, u"B", 3, 20, 80));
  events.push_back(Event(u"B", 1, u"X", 2));  // the to-route lies on no line
  EventSlices slices;
  AssignAlongLines(events, routes, byRoute, lines, slices);
  EXPECT_EQ(Pieces(slices, routes.size()), (std::vector<Piece>{{0, 0, 20, 50, 7, kEnd},
                                                               {1, 0, 50, 80, 7, kEnd},
                                                               {2, 0, 20, 50, kStart, 3},
                                                               {2, 0, 50, 80, kStart, 3},
                                                               {3, 0, 50, 80, kStart, kEnd}}));
  // The first version of A ends at 50, so it shares time with 40 to 60 but not with 50 to 60:
  // touching ranges do not overlap.
  EXPECT_EQ(FindRouteIndexes(routes, u"A", 40, 60), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(FindRouteIndexes(routes, u"A", 50, 60), (std::vector<size_t>{1}));
}

TEST(DateRanges, OverlapOnlyWhenTheyShareTime) {
  // Without an overlap the later start is not before the earlier end: 0 to 20 against 30 to 0
  // gives 30 and 20.
  const struct {
    double aFrom, aTo, bFrom, bTo;
    bool overlap;
    double from, to;
  } cases[] = {
      {10, 20, 15, 30, true, 15, 20}, {10, 20, 20, 30, false, 20, 20}, {0, 0, 5, 6, true, 5, 6},
      {0, 20, 30, 0, false, 30, 20},  {10, 0, 0, 15, true, 10, 15},    {0, 0, 0, 0, true, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateRangesOverlap(c.aFrom, c.aTo, c.bFrom, c.bTo), c.overlap) << c.aFrom << c.bFrom;
    // The ranges are swapped here, since the answer must not depend on which one comes first.
    EXPECT_EQ(DateRangesOverlap(c.bFrom, c.bTo, c.aFrom, c.aTo), c.overlap) << c.aFrom << c.bFrom;
    EXPECT_EQ(LaterFromDate(c.aFrom, c.bFrom), c.from);
    EXPECT_EQ(EarlierToDate(c.aTo, c.bTo), c.to);
  }
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
