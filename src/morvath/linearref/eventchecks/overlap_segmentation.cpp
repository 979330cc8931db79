#include "morvath/linearref/eventchecks/overlap_segmentation.h"

#include <algorithm>
#include <cmath>
#include <map>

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
    if (kept.empty() || std::abs(kept.back() - end) > tolerance) kept.push_back(end);
  }
  return kept;
}

/// Cuts each event at the breakpoints that it covers.
std::vector<OverlapPiece> MeasurePieces(const RouteEventGroup& group, const RouteSpan& route,
                                        const std::vector<double>& breakpoints, double tolerance) {
  std::vector<OverlapPiece> pieces;
  const double last = breakpoints.back();
  for (const RouteEvent& event : group.events) {
    double cur = std::max(route.fromMeasure, event.span.fromMeasure);
    const double end = std::min(route.toMeasure, event.span.toMeasure);
    for (size_t i = 0; i < breakpoints.size(); ++i) {
      const double at = breakpoints[i];
      if (at - tolerance > cur || cur > last + tolerance || at - tolerance > end || cur >= end ||
          i + 1 == breakpoints.size()) {
        break;
      }
      if (at + tolerance < cur || end + tolerance < breakpoints[i + 1]) continue;
      pieces.push_back({event.eventOid, event.eventId, group.routeId, at, breakpoints[i + 1],
                        event.span.fromDate, event.span.toDate, event.span.shape,
                        event.eventGlobalId});
      cur = breakpoints[i + 1];
    }
  }
  return pieces;
}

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
    if (group.events.empty() || group.spans.empty()) continue;
    const RouteSpan& route = group.spans.front();
    const auto measureBreakpoints = MeasureBreakpoints(route, group.events, tolerance);
    const auto measurePieces = MeasurePieces(group, route, measureBreakpoints, tolerance);
    const auto pieces = DatePieces(measurePieces, route, DateBreakpoints(route, group.events));
    // Pieces that coincide have equal extents; a map from extent to the pieces that have it finds
    // each set in the order of its first piece, as a comparison of every pair would.
    std::map<std::tuple<double, double, double, double>, std::vector<size_t>> byExtent;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const OverlapPiece& p = pieces[i];
      byExtent[{p.fromMeasure, p.toMeasure, p.fromDate, p.toDate}].push_back(i);
    }
    std::vector<bool> reported(pieces.size(), false);
    for (size_t i = 0; i < pieces.size(); ++i) {
      const OverlapPiece& p = pieces[i];
      const auto& set = byExtent.at({p.fromMeasure, p.toMeasure, p.fromDate, p.toDate});
      if (set.size() < 2) continue;
      for (const size_t member : set) {
        if (reported[member]) continue;
        reported[member] = true;
        const OverlapPiece& m = pieces[member];
        overlaps.push_back({group.routeOid, String(group.routeId.View()),
                            String(group.routeGlobalId.View()), m.eventOid,
                            String(m.eventId.View()), String(m.eventGlobalId.View()), m.fromMeasure,
                            m.toMeasure, m.fromDate, m.toDate, m.shape});
      }
    }
  }
}

}  // namespace morvath::VettorLocationReferencing
