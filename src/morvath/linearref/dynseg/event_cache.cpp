/*
 * Reads the events of one table for a batch of routes and works out which stretch of which route
 * they cover and when. ReadEventsOf fills `events`, sorted by route id; an assigning or
 * transferring method then fills `slices`, which maps a route's position in the batch to pieces
 * that name their event by its position in `events`. The assigning methods compare events with the
 * routes directly, while the transferring ones go through centerline links from another network's
 * routes. ResolveOverlaps reduces the pieces to one event per stretch and period. Reordering or
 * rereading `events` breaks the link to existing slices.
 */
#include "morvath/linearref/dynseg/event_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "morvath/linearref/dynseg/date_ranges.h"
#include "morvath/linearref/dynseg/dynseg_request.h"
#include "morvath/linearref/dynseg/events_along_lines.h"
#include "morvath/linearref/repositories/route_measures.h"
#include "morvath/platform/sqlite/sql_names.h"

namespace morvath::VettorLocationReferencing {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
// A starting capacity for events and slices, not a limit.
constexpr size_t kReserved = 20000;

// The order AssignToRoutes needs for its single pass. Events of the same route come in no
// particular order among themselves.
bool ByRouteIdOrder(const std::unique_ptr<VettorLrsLineEvent>& a,
                    const std::unique_ptr<VettorLrsLineEvent>& b) {
  return a->RouteId < b->RouteId;
}

/// The end of the link that the measure lies on, carried over as the link's own measure there;
/// any other measure through the point transfer.
template <class TransferFn>
double CarryOver(const CenterlineLink& link, double measure, double tol, TransferFn transfer) {
  // The start is tried first, so on a link shorter than the tolerance both ends map to the primary
  // start. On a link measured 10 to 20 here and 50 to 40 on the primary route, 20 gives 40 at
  // once, while 15 has to go through the point.
  if (IsWithinTolerance(measure, link.otherStart, tol)) return link.primaryStart;
  if (IsWithinTolerance(measure, link.otherEnd, tol)) return link.primaryEnd;
  return transfer(link, measure);
}

/// The smaller and the larger of two measures; NaN when either is, so that the piece is passed
/// over when the overlaps are resolved.
double Lower(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::min(a, b); }
double Upper(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::max(a, b); }

// The two positions may come in either order, as they do from a link that runs backwards; they are
// stored smaller first, which the sweep in ResolveOverlaps relies on.
void Append(EventSlices& slices, uint64_t route, uint64_t event, double from, double to, double a,
            double b) {
  slices[route].push_back({event, from, to, Lower(a, b), Upper(a, b)});
}

}  // namespace

// Builds the inside of an SQL IN list from the half-open range [first, last). Quotes within an id
// are doubled: A and O'B give 'A','O''B'. An empty range gives an empty string.
String QuotedValueList(const std::vector<String>& ids, size_t first, size_t last) {
  String list;
  list.reserve((last - first) * 10);
  for (size_t index = first; index < last; ++index) {
    if (index > first) list += u',';
    list += u'\'';
    for (const char16_t unit : ids[index]) {
      if (unit == u'\'') list += u'\'';
      list += unit;
    }
    list += u'\'';
  }
  return list;
}

// The bound is inclusive. A value that isn't finite matches nothing, so two equal infinities are
// not within tolerance, and neither is anything for a negative tolerance.
bool IsWithinTolerance(double a, double b, double tolerance) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(tolerance)) return false;
  return tolerance >= std::fabs(a - b);
}

EventCache::EventCache(VettorDataManager* dataManager, const VettorLrsEventTable& eventTable,
                       const String& eventFeatureClass, const String& baseWhereClause,
                       const std::vector<String>& fieldNames, double tolerance)
    : baseWhereClause(baseWhereClause), fieldNames(fieldNames), tolerance(std::fabs(tolerance)) {
  // Set before the reserve further down, because the number of buckets that reserve makes depends
  // on the load factor.
  slices.max_load_factor(1.0);
  if (eventFeatureClass.empty()) throw std::invalid_argument("eventFeatureClass");
  repository = std::make_unique<VettorLrsLineEventRepository>(dataManager, eventFeatureClass,
                                                              eventTable, true, 0.0);
  routeIdField = eventTable.RouteIdFieldName;
  toRouteIdField = eventTable.ToRouteIdFieldName;
  // Only a line event table that names a field for the end route can have events running from one
  // route to another.
  spansRoutes = !eventTable.IsPointEvent && !eventTable.ToRouteIdFieldName.empty();
  events.reserve(kReserved);
  slices.reserve(kReserved);
}

// Takes the name from the staged table's columns by the field's index and quotes it for the
// statement. ReadEventsOf calls this after EnsureTable and EnsureFields; an index outside the
// column list is thrown as E_FAIL.
String EventCache::RouteColumn(const VettorLrsFieldInfo& field) const {
  if (field.Index < 0 || field.Index >= static_cast<int32_t>(repository->ColumnNames.size())) {
    ThrowResult(E_FAIL);
  }
  return FromUtf8(sqlite::QuoteName(repository->ColumnNames[field.Index]));
}

void EventCache::ReadEventsOf(std::vector<String> routeIds) {
  events.clear();
  if (routeIds.empty()) return;
  std::sort(routeIds.begin(), routeIds.end());
  // The route fields come from the metadata: they reach the statement only as columns of the
  // staged table, in the column's own spelling.
  repository->EnsureTable();
  repository->EnsureFields();
  const String routeColumn = RouteColumn(repository->RouteIdField);
  const String toRouteColumn = spansRoutes ? RouteColumn(repository->ToRouteIdField) : String();
  // The ids are split over several statements to keep each IN list bounded.
  for (size_t first = 0; first < routeIds.size(); first += kRouteIdsPerQuery) {
    const size_t last = std::min(routeIds.size(), first + kRouteIdsPerQuery);
    const String list = QuotedValueList(routeIds, first, last);
    String condition = routeColumn + u" IN (" + list + u")";
    // An event running between routes is wanted if either of its ends is on a route of the batch.
    if (spansRoutes) condition += u" OR " + toRouteColumn + u" IN (" + list + u")";
    String where = condition;
    // Both sides are put in parentheses, because AND binds tighter than OR: without them an OR in
    // the filter or in the route condition would let through events that the other side excludes.
    if (!baseWhereClause.empty()) where = u"(" + baseWhereClause + u") AND (" + condition + u")";
    for (auto& event : repository->Query(where, fieldNames, false)) {
      if (HasUsablePeriod(event->FromDate, event->ToDate)) events.push_back(std::move(event));
    }
  }
  // Sorted once after the last statement, since the results of the separate queries are simply
  // appended.
  std::sort(events.begin(), events.end(), ByRouteIdOrder);
}

// Walks events and routes side by side, so both must be sorted by route id, with the records of
// one id next to each other. For routes A, A, C and events A, B, C, event A is laid on routes 0
// and 1, B moves the group on to C without a match, and C is laid on route 2. Pieces are added to
// `slices` as they are; overlaps are not resolved here.
void EventCache::AssignToRoutes(const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes) {
  if (routes.empty()) return;
  const auto groupEnd = [&](size_t start) {
    size_t end = start;
    while (end < routes.size() && routes[end]->RouteId == routes[start]->RouteId) ++end;
    return end;
  };
  size_t group = 0;
  size_t end = groupEnd(0);
  for (uint64_t i = 0; i < events.size(); ++i) {
    const VettorLrsLineEvent& event = *events[i];
    if (event.RouteId < routes[group]->RouteId) continue;
    while (routes[group]->RouteId < event.RouteId) {
      group = end;
      // The remaining events have ids at least as large as this one, so none of them can match a
      // route either.
      if (group == routes.size()) return;
      end = groupEnd(group);
    }
    if (routes[group]->RouteId != event.RouteId) continue;
    // The group isn't advanced after a match, because the next event may be on the same route.
    for (size_t r = group; r < end; ++r) {
      const VettorLrsNetworkRoute& route = *routes[r];
      if (!DateRangesOverlap(event.FromDate, event.ToDate, route.FromDate, route.ToDate)) continue;
      // The piece is valid only while both the event and this record of the route are.
      Append(slices, r, i, LaterFromDate(event.FromDate, route.FromDate),
             EarlierToDate(event.ToDate, route.ToDate), event.FromMeasure, event.ToMeasure);
    }
  }
}

void EventCache::AssignAlongLines(const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes,
                                  const LineIdsByRoute& lineIdByRoute,
                                  std::vector<LineRouteSlice> lines) {
  // The qualified name is needed: without it the call would find this method and not the function
  // of the same name in the namespace.
  VettorLocationReferencing::AssignAlongLines(events, routes, lineIdByRoute, std::move(lines),
                                              slices);
}

// Splits a route's time into ranges and sweeps along the measures in each one, taking the piece
// that covers the current position and reaches farthest. With pieces 0 to 10, 5 to 20, 8 to 12 and
// 25 to 30, the result is 0 to 10 from the first, 10 to 20 from the second and 25 to 30 from the
// last; the third is dropped.
void EventCache::ResolveOverlaps() {
  for (auto& [route, pieces] : slices) {
    std::vector<TimeSlice> ranges;
    ranges.reserve(pieces.size());
    for (const EventSlice& piece : pieces) ranges.emplace_back(piece.fromDate, piece.toDate);
    std::vector<EventSlice> resolved;
    resolved.reserve(pieces.size());
    std::vector<const EventSlice*> candidates;
    for (const auto& [from, to] : ComputeTimeSlices(ranges)) {
      candidates.clear();
      double lo = kLargest, hi = -kLargest;
      for (const EventSlice& piece : pieces) {
        if (!DateRangesOverlap(piece.fromDate, piece.toDate, from, to)) continue;
        if (std::isnan(piece.fromPosition) || std::isnan(piece.toPosition)) continue;
        candidates.push_back(&piece);
        lo = std::min(lo, piece.fromPosition);
        hi = std::max(hi, piece.toPosition);
      }
      // A remainder no longer than the tolerance is left uncovered. With tolerance 0.01 and pieces
      // 0 to 10 and 5 to 10.005, the sweep stops at 10, because the end is 9.995. Without
      // candidates the loop doesn't run at all.
      const double end = candidates.empty() ? -kLargest : hi - tolerance;
      double cur = lo;
      while (cur < end) {
        const EventSlice* chosen = nullptr;
        for (const EventSlice* piece : candidates) {
          // The end is exclusive, so a chosen piece has to reach beyond the current position and
          // the sweep moves forward with each choice. When two reach equally far, the earlier one
          // in the list is kept.
          if (piece->fromPosition <= cur && cur < piece->toPosition &&
              (!chosen || piece->toPosition - cur > chosen->toPosition - cur)) {
            chosen = piece;
          }
        }
        if (chosen) {
          resolved.push_back({chosen->eventIndex, from, to, cur, chosen->toPosition});
          cur = chosen->toPosition;
          continue;
        }
        // Nothing covers this position, so the sweep jumps to the nearest start beyond it and
        // leaves the gap without an event.
        double next = kLargest;
        bool found = false;
        for (const EventSlice* piece : candidates) {
          if (piece->fromPosition > cur && piece->fromPosition <= next) {
            next = piece->fromPosition;
            found = true;
          }
        }
        if (!found) break;
        cur = next;
      }
    }
    // Replaced only now, because the candidates point into the old list.
    pieces = std::move(resolved);
  }
}

// Finds the place of a measure on the other network's route and reads the primary route's measure
// there, searching within `searchTolerance`. A bad index, a missing or unmeasured shape, or a
// measure without a point gives NaN, which makes ResolveOverlaps drop the piece; failures of the
// point collection are thrown.
double EventCache::Transfer(
    const NetworkRouteReader& reader,
    const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes, uint64_t otherIndex,
    uint64_t primaryIndex, double measure, double searchTolerance) const {
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  if (otherIndex >= reader.routes.size() || primaryIndex >= primaryRoutes.size()) return kNone;
  const IGeometryPtr& other = reader.routes[otherIndex]->Shape;
  const IGeometryPtr& primary = primaryRoutes[primaryIndex]->Shape;
  if (!other || !primary || !IMeasuredCurvePtr(other) || !IMeasuredCurvePtr(primary)) return kNone;
  const IPointCollectionPtr points = GetPointsAtMeasure(other, measure);
  if (!points) return kNone;
  int32_t count = 0;
  ThrowOnFailure(points->get_PointCount(&count), E_FAIL);
  for (int32_t index = 0; index < count; ++index) {
    IPointPtr point;
    ThrowOnFailure(points->get_Point(index, &point), E_FAIL);
    if (!point) continue;
    ICurvePtr curve(primary);
    // The first point that exists decides, even when the measure occurs at several places on the
    // route.
    return GetMeasureAtPoint(curve, point, searchTolerance);
  }
  return kNone;
}

// The frame shared by both transfers: starts from empty slices, lets `place` add the pieces of one
// event at a time, and resolves the overlaps once all are in.
template <class Place>
void EventCache::PlaceEach(const NetworkRouteReader& reader, Place place) {
  slices.clear();
  if (reader.routes.empty() || events.empty()) {
    events.clear();
    return;
  }
  for (uint64_t i = 0; i < events.size(); ++i) {
    place(i, *events[i]);
    // Placing works with measures, so the shape can be released as soon as its event is done; the
    // event itself stays, as its values are still needed for the rows.
    events[i]->Shape = nullptr;
  }
  ResolveOverlaps();
}

void EventCache::TransferThroughCenterlines(
    const NetworkRouteReader& reader,
    const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
    const ByRouteId<std::vector<CenterlineLink>>& links, const DynSegRequest& request) {
  const double tol = request.measureTolerance;
  // Two tolerances are at work: `measureTolerance` compares measures, while `eventTolerance`
  // limits the search for the point on the primary route.
  const auto transfer = [&](const CenterlineLink& link, double measure) {
    return Transfer(reader, primaryRoutes, link.otherRouteIndex, link.primaryRouteIndex, measure,
                    request.eventTolerance);
  };
  PlaceEach(reader, [&](uint64_t i, const VettorLrsLineEvent& event) {
    const auto found = links.find(event.RouteId);
    if (found == links.end()) return;
    const double lo = Lower(event.FromMeasure, event.ToMeasure);
    const double hi = Upper(event.FromMeasure, event.ToMeasure);
    for (const CenterlineLink& link : found->second) {
      if (!DateRangesOverlap(event.FromDate, event.ToDate, link.fromDate, link.toDate)) continue;
      const double mlo = Lower(link.otherStart, link.otherEnd);
      const double mhi = Upper(link.otherStart, link.otherEnd);
      // Either the link begins within the event or the event within the link, with more than the
      // tolerance left to share. At tolerance 0.1 and a link from 10 to 20, an event from 5 to 15
      // passes (14.9 > 10), but one from 5 to 10 merely touches it and is skipped (9.9 > 10
      // fails). The condition is negated as a whole so that NaN measures are skipped too.
      if (!((mlo >= lo - tol && hi - tol > mlo) || (lo >= mlo - tol && mhi - tol > lo))) continue;
      // The part of the event on the link, each end carried over by itself, so that a link
      // measured against the centerline's direction on either route is placed as well.
      const double from = CarryOver(link, Upper(lo, mlo), tol, transfer);
      // For an event from 5 to 15 on a link from 10 to 20, the start is the link's own end at 10
      // and needs no search, while 15 lies inside and is carried over through its point.
      const double to = CarryOver(link, Lower(hi, mhi), tol, transfer);
      Append(slices, link.primaryRouteIndex, i, LaterFromDate(event.FromDate, link.fromDate),
             EarlierToDate(event.ToDate, link.toDate), from, to);
    }
  });
}

void EventCache::TransferSpanningThroughCenterlines(
    const NetworkRouteReader& reader,
    const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
    const ByRouteId<std::vector<CenterlineLink>>& links, const DynSegRequest& request) {
  const double tol = request.measureTolerance;
  const auto transfer = [&](const CenterlineLink& link, double measure) {
    return Transfer(reader, primaryRoutes, link.otherRouteIndex, link.primaryRouteIndex, measure,
                    request.eventTolerance);
  };
  const auto fits = [tol](const CenterlineLink& link, double m) {
    const double lo = Lower(link.otherStart, link.otherEnd);
    const double hi = Upper(link.otherStart, link.otherEnd);
    // The last test admits a measure at the link's upper end, which the strict comparison
    // excludes: for 20 on a link from 10 to 20 at tolerance 0.1, 19.9 > 20 is false. NaN fails all
    // three.
    return (lo >= m - tol && hi - tol > lo) || (m >= lo - tol && hi - tol > m) ||
           IsWithinTolerance(m, hi, tol);
  };
  PlaceEach(reader, [&](uint64_t i, const VettorLrsLineEvent& event) {
    const auto starts = links.find(event.RouteId);
    const auto ends = links.find(event.ToRouteId);
    // Both ends need a link; an event with just one end on a linked route is not placed.
    if (starts == links.end() || ends == links.end()) return;
    const double f = event.FromMeasure;
    const double t = event.ToMeasure;
    for (const CenterlineLink& p : starts->second) {
      if (!DateRangesOverlap(event.FromDate, event.ToDate, p.fromDate, p.toDate)) continue;
      for (const CenterlineLink& q : ends->second) {
        if (!DateRangesOverlap(event.FromDate, event.ToDate, q.fromDate, q.toDate)) continue;
        if (!fits(p, f) || !fits(q, t)) continue;
        const double from = CarryOver(p, f, tol, transfer);
        const double to = CarryOver(q, t, tol, transfer);
        // Both ends fall on the same primary route, so the event becomes one piece between them.
        if (p.primaryRouteIndex == q.primaryRouteIndex) {
          Append(slices, p.primaryRouteIndex, i, LaterFromDate(event.FromDate, p.fromDate),
                 EarlierToDate(event.ToDate, q.toDate), from, to);
          continue;
        }
        // The two ends lie on different routes of the segmented network: each route gets the
        // part of the event on its own link, from the end measured on it to the link's far end.
        const double pFar = CarryOver(p, Upper(p.otherStart, p.otherEnd), tol, transfer);
        // For an event from 4 on a link 0 to 10 to 3 on a link 0 to 8, the first route gets the
        // part from 4 to 10 and the second the part from 0 to 3, each in its own primary measures.
        const double qNear = CarryOver(q, Lower(q.otherStart, q.otherEnd), tol, transfer);
        Append(slices, p.primaryRouteIndex, i, LaterFromDate(event.FromDate, p.fromDate),
               EarlierToDate(event.ToDate, p.toDate), from, pFar);
        Append(slices, q.primaryRouteIndex, i, LaterFromDate(event.FromDate, q.fromDate),
               EarlierToDate(event.ToDate, q.toDate), qNear, to);
      }
    }
  });
}

}  // namespace morvath::VettorLocationReferencing
