/*
 * Spreads events that may begin on one route and finish on another over the routes between them,
 * following the order of routes in each period of a line. For each event the lines of its two
 * routes are looked up and intersected, and each overlapping period of a shared line then yields
 * slices dated with the overlap. The lookups go through an index built once per call, which refers
 * to the caller's route list and hands out places in the list of lines, so both must stay
 * unchanged while it is in use. Slices are only appended: calling twice with the same map doubles
 * them.
 */
#include "morvath/linearref/dynseg/events_along_lines.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "morvath/linearref/dynseg/date_ranges.h"

namespace morvath::VettorLocationReferencing {
namespace {

constexpr double kRouteEnd = std::numeric_limits<double>::max();
// lowest() and not min(), which for double is the smallest positive normal value and would cut off
// the route's start.
constexpr double kRouteStart = std::numeric_limits<double>::lowest();

template <class Value>
using ByText = std::unordered_map<String, Value, TextHash, TextHash>;

/// The lines on which the route lies at some time of (from, to), sorted.
std::vector<String> LinesOfRoute(const LineIdsByRoute& lineIdByRoute, const String& routeId,
                                 double from, double to) {
  std::vector<String> lineIds;
  const auto found = lineIdByRoute.find(routeId);
  if (found == lineIdByRoute.end()) return lineIds;
  for (const auto& [period, lineId] : found->second) {
    if (DateRangesOverlap(from, to, period.first, period.second)) lineIds.push_back(lineId);
  }
  // The intersection of two such lists needs them sorted. A line id stands here once per matching
  // period, so it can repeat.
  std::ranges::sort(lineIds);
  return lineIds;
}

/// What the placing looks up for every event, made once per call: the routes of the batch by id
/// and the periods of each line with the first place of each route in them.
class LineIndex {
 public:
  LineIndex(const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes,
            const std::vector<LineRouteSlice>& lines)
      : routes_(routes), places_(lines.size()) {
    for (size_t at = 0; at < routes.size(); ++at) routesById_[routes[at]->RouteId].push_back(at);
    for (size_t at = 0; at < lines.size(); ++at) {
      slicesByLine_[lines[at].LineId].push_back(at);
      const auto& entries = lines[at].Routes;
      for (size_t place = 0; place < entries.size(); ++place) {
        // A route listed twice in one period keeps its first place, since try_emplace leaves an
        // existing entry alone: A, B, A puts A at 0.
        places_[at].try_emplace(entries[place].RouteId, place);
      }
    }
  }

  const std::vector<size_t>& SlicesOf(const String& lineId) const {
    const auto found = slicesByLine_.find(lineId);
    return found == slicesByLine_.end() ? kNone : found->second;
  }

  /// The first place of the route in the line's period, or npos.
  size_t PlaceIn(size_t slice, const String& routeId) const {
    const auto found = places_[slice].find(routeId);
    return found == places_[slice].end() ? String::npos : found->second;
  }

  /// Adds the piece to every route of the batch with the id that is valid in the period.
  void Place(const String& routeId, uint64_t eventIndex, double from, double to, double low,
             double high, EventSlices& slices) const {
    const auto found = routesById_.find(routeId);
    // A line can name routes that are not in the batch; their share of the event is dropped here.
    if (found == routesById_.end()) return;
    for (const size_t at : found->second) {
      const VettorLrsNetworkRoute& route = *routes_[at];
      // Several routes can carry one id with different periods, and each that overlaps gets the
      // piece. The slice keeps the dates passed in; it is not cut to the route's own period.
      if (!DateRangesOverlap(route.FromDate, route.ToDate, from, to)) continue;
      slices[at].push_back({eventIndex, from, to, low, high});
    }
  }

 private:
  inline static const std::vector<size_t> kNone;
  const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes_;
  ByText<std::vector<size_t>> routesById_;
  ByText<std::vector<size_t>> slicesByLine_;
  std::vector<ByText<size_t>> places_;
};

}  // namespace

// Scans the whole list on each call, so the places come back ascending; an unknown id gives an
// empty list.
std::vector<size_t> FindRouteIndexes(
    const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes, const String& routeId,
    double from, double to) {
  std::vector<size_t> found;
  for (size_t at = 0; at < routes.size(); ++at) {
    const VettorLrsNetworkRoute& route = *routes[at];
    if (route.RouteId == routeId && DateRangesOverlap(route.FromDate, route.ToDate, from, to)) {
      found.push_back(at);
    }
  }
  return found;
}

void AssignAlongLines(const std::vector<std::unique_ptr<VettorLrsLineEvent>>& events,
                      const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes,
                      const LineIdsByRoute& lineIdByRoute, std::vector<LineRouteSlice> lines,
                      EventSlices& slices) {
  const LineIndex index(routes, lines);
  for (uint64_t i = 0; i < events.size(); ++i) {
    const VettorLrsLineEvent& event = *events[i];
    const auto starts = LinesOfRoute(lineIdByRoute, event.RouteId, event.FromDate, event.ToDate);
    const auto ends = LinesOfRoute(lineIdByRoute, event.ToRouteId, event.FromDate, event.ToDate);
    // A line met in several periods is taken once: each of its periods is visited below anyway.
    std::vector<String> shared;
    // The intersection keeps the smaller number of repeats: L1 twice in one list and three times
    // in the other comes out twice, and would place each piece twice if left so.
    std::ranges::set_intersection(starts, ends, std::back_inserter(shared));
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    for (const String& lineId : shared) {
      for (const size_t at : index.SlicesOf(lineId)) {
        const LineRouteSlice& line = lines[at];
        if (!DateRangesOverlap(event.FromDate, event.ToDate, line.FromDate, line.ToDate)) continue;
        const double from = LaterFromDate(event.FromDate, line.FromDate);
        const double to = EarlierToDate(event.ToDate, line.ToDate);
        const size_t a = index.PlaceIn(at, event.RouteId);
        const size_t b = index.PlaceIn(at, event.ToRouteId);
        // Sharing a line does not mean sharing it at the same time: one route may have joined it
        // in a later period than the other. A period that lacks either route has no stretch
        // between them.
        if (a == String::npos || b == String::npos) continue;
        if (a == b) {
          index.Place(event.RouteId, i, from, to, std::min(event.FromMeasure, event.ToMeasure),
                      std::max(event.FromMeasure, event.ToMeasure), slices);
          continue;
        }
        // With the line order A, B, C and an event from C at 5 to A at 30, a is 2 and b is 0, so
        // the ends are swapped: A gets 30 to its end, C its start to 5, and B is covered whole.
        const bool inOrder = a < b;
        const String& firstRoute = inOrder ? event.RouteId : event.ToRouteId;
        const String& lastRoute = inOrder ? event.ToRouteId : event.RouteId;
        const double m1 = inOrder ? event.FromMeasure : event.ToMeasure;
        const double m2 = inOrder ? event.ToMeasure : event.FromMeasure;
        index.Place(firstRoute, i, from, to, m1, kRouteEnd, slices);
        index.Place(lastRoute, i, from, to, kRouteStart, m2, slices);
        // Both bounds are exclusive because the end routes have their pieces already; for
        // neighbours, such as places 1 and 2, the loop does not run.
        for (size_t place = std::min(a, b) + 1; place < std::max(a, b); ++place) {
          index.Place(line.Routes[place].RouteId, i, from, to, kRouteStart, kRouteEnd, slices);
        }
      }
    }
  }
}

}  // namespace morvath::VettorLocationReferencing
