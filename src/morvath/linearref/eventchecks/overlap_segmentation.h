#pragma once

// The rows that the check for overlapping events reads for each route row, and the cutting of
// its events at every measure and date where one of them begins or ends.

#include <cstdint>
#include <tuple>
#include <vector>

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing {

/// The measure and time extent of a route row or of an event on it. Dates are OLE dates; an open
/// start is the smallest positive normal double and an open end the largest double, so that they
/// sort before and after every date.
struct RouteSpan {
  double fromDate = 0;
  double toDate = 0;
  /// The lower and the higher of the two measures.
  double fromMeasure = 0;
  double toMeasure = 0;
  BString fromRouteId;
  BString toRouteId;
  /// The route row's shape, also in the span of an event.
  IGeometryPtr shape;
};

struct RouteEvent {
  /// Object ids keep their 64 bits.
  int64_t eventOid = -1;
  BString eventId;
  BString eventGlobalId;
  RouteSpan span;
};

/// Everything read for one route row.
struct RouteEventGroup {
  int64_t routeOid = -1;
  BString routeId;
  BString routeGlobalId;
  /// One per query row of the route; each holds the route row's own extent.
  std::vector<RouteSpan> spans;
  /// In the order of the query rows.
  std::vector<RouteEvent> events;
};

/// One event's share of one stretch between breakpoints, during one period between them. The
/// event's ids, global id and shape, and the route id of its group, are read through `event`, which
/// points into the group being cut.
struct OverlapPiece {
  const RouteEvent* event = nullptr;
  double fromMeasure = 0;
  double toMeasure = 0;
  double fromDate = 0;
  double toDate = 0;
};

/// A piece that another event's piece coincides with.
struct EventOverlap {
  int64_t routeOid = -1;
  String routeId;
  String routeGlobalId;
  int64_t eventOid = -1;
  String eventId;
  String eventGlobalId;
  double fromMeasure = 0;
  double toMeasure = 0;
  double fromDate = 0;
  double toDate = 0;
  IGeometryPtr routeShape;
};

/// (route object id, from measure, to measure, from date, to date), ordered in that order.
using OverlapKey = std::tuple<int64_t, double, double, double, double>;

inline OverlapKey KeyOf(const EventOverlap& overlap) {
  return {overlap.routeOid, overlap.fromMeasure, overlap.toMeasure, overlap.fromDate,
          overlap.toDate};
}

/// Appends, group after group, every piece of an event that a piece of another event of the same
/// route row covers exactly; the members of one coincidence set follow one another in the order
/// their pieces were made. Each event is clipped to the first span of its group, the route row's
/// extent; measures within `tolerance` of each other make one breakpoint, dates must be equal.
/// Consumes the groups.
void FindOverlapPieces(double tolerance, std::vector<RouteEventGroup> groups,
                       std::vector<EventOverlap>& overlaps);

}  // namespace morvath::VettorLocationReferencing
