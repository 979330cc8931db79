/*
 * Finds events of one route row that share the same stretch during the same period. The events'
 * clipped ends become shared breakpoints, first by measure and then by date, and the events are
 * cut at them into pieces. Because the pieces take their extents from the shared breakpoints,
 * overlapping parts come out with equal numbers, and sorting by extent brings them together. Runs
 * of two or more pieces are then copied out as overlaps.
 */
#include "morvath/linearref/eventchecks/overlap_segmentation.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace morvath::VettorLocationReferencing {
namespace {

/// The measure breakpoints of a group: the clipped ends of its events, sorted, with every value
/// within the tolerance of the last one kept dropped.
std::vector<double> MeasureBreakpoints(const RouteSpan& route,
                                       const std::vector<RouteEvent>& events, double tolerance) {
  std::vector<double> ends;
  ends.reserve(2 * events.size());
  for (const RouteEvent& event : events) {
    ends.push_back(std::max(route.fromMeasure, event.span.fromMeasure));
    ends.push_back(std::min(route.toMeasure, event.span.toMeasure));
  }
  std::ranges::sort(ends);
  std::vector<double> kept;
  for (const double end : ends) {
    // The distance is taken from the last value kept, not from the previous end, so a chain of
    // close ends cannot merge without limit. With a tolerance of 0.5, the ends 0, 0.4 and 0.8 keep
    // 0 and 0.8.
    if (kept.empty() || std::abs(kept.back() - end) > tolerance) kept.push_back(end);
  }
  return kept;
}

/// Cuts each event at the breakpoints that it covers.
std::vector<OverlapPiece> MeasurePieces(const RouteEventGroup& group, const RouteSpan& route,
                                        const std::vector<double>& breakpoints, double tolerance) {
  std::vector<OverlapPiece> pieces;
  // Needs at least one breakpoint; FindOverlapPieces skips groups without events, and the first
  // end is kept in any case.
  const double last = breakpoints.back();
  for (const RouteEvent& event : group.events) {
    double cur = std::max(route.fromMeasure, event.span.fromMeasure);
    const double end = std::min(route.toMeasure, event.span.toMeasure);
    for (size_t i = 0; i < breakpoints.size(); ++i) {
      const double at = breakpoints[i];
      // Stops when no breakpoint can match `cur` any more, when the event is used up, or when
      // there is no next breakpoint to close a stretch. An event wholly outside the route has
      // `cur` at or past `end` after clipping and yields nothing.
      if (at - tolerance > cur || cur > last + tolerance || at - tolerance > end || cur >= end ||
          i + 1 == breakpoints.size()) {
        break;
      }
      if (at + tolerance < cur || end + tolerance < breakpoints[i + 1]) continue;
      // Takes the breakpoints, not the event's own measures: with a tolerance of 0.5, events
      // starting at 5 and 5.3 both begin their piece at 5, which the exact comparison of extents
      // relies on. With a tolerance of 0, events 0-10 and 5-15 give 0-5, 5-10 and 5-10, 10-15. The
      // dates are still unclipped here.
      pieces.push_back({&event, at, breakpoints[i + 1], event.span.fromDate, event.span.toDate});
      cur = breakpoints[i + 1];
    }
  }
  return pieces;
}

// Dates are clipped to the route's period and only exact duplicates are dropped. For a route valid
// 100-200 with events 50-150 and 120-300, the result is 100, 120, 150, 200.
std::vector<double> DateBreakpoints(const RouteSpan& route, const std::vector<RouteEvent>& events) {
  std::vector<double> ends;
  ends.reserve(2 * events.size());
  for (const RouteEvent& event : events) {
    ends.push_back(std::max(route.fromDate, event.span.fromDate));
    ends.push_back(std::min(route.toDate, event.span.toDate));
  }
  std::ranges::sort(ends);
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  return ends;
}

/// Cuts each measure piece at the date breakpoints that it covers.
std::vector<OverlapPiece> DatePieces(const std::vector<OverlapPiece>& measurePieces,
                                     const RouteSpan& route,
                                     const std::vector<double>& breakpoints) {
  std::vector<OverlapPiece> pieces;
  if (breakpoints.empty()) return pieces;
  const double last = breakpoints.back();
  for (const OverlapPiece& piece : measurePieces) {
    double cur = std::max(route.fromDate, piece.fromDate);
    const double end = std::min(route.toDate, piece.toDate);
    for (size_t j = 0; j < breakpoints.size(); ++j) {
      const double at = breakpoints[j];
      if (at > cur || cur > last || at > end || cur >= end || j + 1 == breakpoints.size()) break;
      // Dates match exactly, without a tolerance, so this passes over the breakpoints before the
      // piece's start.
      if (at != cur || end < breakpoints[j + 1]) continue;
      OverlapPiece& cut = pieces.emplace_back(piece);
      cut.fromDate = at;
      cut.toDate = breakpoints[j + 1];
      cur = breakpoints[j + 1];
    }
  }
  return pieces;
}

}  // namespace

void FindOverlapPieces(double tolerance, std::vector<RouteEventGroup> groups,
                       std::vector<EventOverlap>& overlaps) {
  for (RouteEventGroup& group : groups) {
    // Guards both front() below and back() in MeasurePieces.
    if (group.events.empty() || group.spans.empty()) continue;
    const RouteSpan& route = group.spans.front();
    const auto measureBreakpoints = MeasureBreakpoints(route, group.events, tolerance);
    const auto measurePieces = MeasurePieces(group, route, measureBreakpoints, tolerance);
    const auto pieces = DatePieces(measurePieces, route, DateBreakpoints(route, group.events));
    // Pieces that coincide have equal extents. Sorted by extent, and then by number, each set of
    // equal extents is one run with its members in ascending order; the sets are reported in the
    // order of their first piece, as a comparison of every pair would find them.
    const auto extent = [&](size_t i) {
      const OverlapPiece& p = pieces[i];
      return std::tuple(p.fromMeasure, p.toMeasure, p.fromDate, p.toDate);
    };
    std::vector<size_t> order(pieces.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is not stable, so the index as last key is what keeps equal extents in ascending
    // order.
    std::ranges::sort(order, [&](size_t a, size_t b) {
      return std::tuple(extent(a), a) < std::tuple(extent(b), b);
    });
    std::vector<size_t> setOf(pieces.size());
    std::vector<std::pair<size_t, size_t>> sets;  // runs of `order`: begin, end
    for (size_t k = 0; k < order.size(); ++k) {
      // A new run starts empty as (k, k) and the increment below takes in its first member. Sorted
      // extents X, X, Y give the runs (0, 2) and (2, 3).
      if (k == 0 || extent(order[k]) != extent(order[k - 1])) sets.emplace_back(k, k);
      ++sets.back().second;
      setOf[order[k]] = sets.size() - 1;
    }
    std::vector<bool> reported(sets.size(), false);
    for (size_t i = 0; i < pieces.size(); ++i) {
      const size_t set = setOf[i];
      const auto [begin, end] = sets[set];
      // A run of one is no overlap. If only pieces 1 and 3 coincide, both are written at i = 1 and
      // i = 3 is skipped.
      if (end - begin < 2 || reported[set]) continue;
      reported[set] = true;
      for (size_t k = begin; k < end; ++k) {
        const OverlapPiece& m = pieces[order[k]];
        const RouteEvent& event = *m.event;
        overlaps.push_back({group.routeOid, String(group.routeId.View()),
                            String(group.routeGlobalId.View()), event.eventOid,
                            String(event.eventId.View()), String(event.eventGlobalId.View()),
                            m.fromMeasure, m.toMeasure, m.fromDate, m.toDate, event.span.shape});
      }
    }
  }
}

}  // namespace morvath::VettorLocationReferencing
