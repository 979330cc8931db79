/*
 * Cuts the routes of a batch wherever an event begins or ends, in time and in measure, and records
 * on the pieces which event covers them. SegmentRouteBatch gives each route one uncut period, then
 * takes the tables in turn: it refills a table's event cache and overlays the slices found there,
 * so later tables cut what earlier ones left. Routes are keyed by their place in the batch, so
 * their order must hold meanwhile. Split-off periods and pieces are appended to the vectors being
 * walked, hence the loops by index.
 */
#include "morvath/linearref/dynseg/route_segmentation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "morvath/linearref/dynseg/cross_network_route_cache.h"
#include "morvath/linearref/dynseg/date_ranges.h"
#include "morvath/linearref/dynseg/dynseg_request.h"
#include "morvath/linearref/dynseg/event_cache.h"
#include "morvath/linearref/dynseg/route_cache.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// Gathers the events of an own table that lie on the batch's routes.
void GatherOwnEvents(EventCache& cache, RouteCache& routeCache) {
  // Events that stay on one route need only the batch's own route ids. They are read first,
  // because the later steps work on the events just read.
  if (!cache.spansRoutes) {
    cache.ReadEvents(routeCache.routeIds);
    cache.slices.clear();
    if (!routeCache.routes.empty()) cache.AssignToRoutes(routeCache.routes);
    cache.ResolveOverlaps();
    return;
  }
  cache.slices.clear();
  // The cast yields null for a RouteCacheSimple batch, which holds no lines; the table then
  // contributes no events.
  auto* lines = dynamic_cast<RouteCacheLines*>(&routeCache);
  if (!lines) {
    // Without lines such events can't be followed from one route to the next.
    cache.events.clear();
    return;
  }
  cache.ReadEvents(lines->lineRouteIds);
  cache.slices.clear();
  if (!routeCache.routes.empty()) {
    cache.AssignAlongLines(routeCache.routes, lines->lineIdByRoute, lines->lines);
  }
  cache.ResolveOverlaps();
}

/// Gathers the events of another network's table, carried over the shared centerlines. A network
/// that shares nothing with the batch has no events in it.
void GatherOtherEvents(EventCache& cache, const EventFeatureClassLrsProperties& table,
                       RouteCache& routeCache, CrossNetworkRouteCache& crossNetwork,
                       const DynSegRequest& request) {
  const int32_t networkId = table.network ? table.network->NetworkId : -1;
  const auto reader = crossNetwork.readers.find(networkId);
  const auto ids = crossNetwork.routeIdsByNetwork.find(networkId);
  if (reader == crossNetwork.readers.end() || ids == crossNetwork.routeIdsByNetwork.end()) {
    // Both are emptied because they may still hold the previous batch, whose slices would be
    // overlaid on routes of this one.
    cache.events.clear();
    cache.slices.clear();
    return;
  }
  // Spanning events are read by the other network's line routes; `ids` then only shows that the
  // network has routes linked to the batch.
  if (cache.spansRoutes) {
    cache.ReadEvents(reader->second->lineRouteIds);
    cache.TransferSpanningThroughCenterlines(*reader->second, routeCache.routes,
                                             reader->second->links, request);
    return;
  }
  cache.ReadEvents(ids->second);
  cache.TransferThroughCenterlines(*reader->second, routeCache.routes, reader->second->links,
                                   request);
}

/// Cuts the route's periods and pieces at the event slice and marks the pieces it covers.
HRESULT Overlay(std::vector<RouteTimeSlice>& slices, const EventSlice& event, size_t table,
                double tol) {
  for (size_t si = 0; si < slices.size(); ++si) {
    if (!DateRangesOverlap(slices[si].fromDate, slices[si].toDate, event.fromDate, event.toDate)) {
      continue;
    }
    const double lo = std::min(event.fromPosition, event.toPosition);
    const double hi = std::max(event.fromPosition, event.toPosition);
    bool first = true;
    for (size_t pi = 0; pi < slices[si].pieces.size(); ++pi) {
      const RoutePiece& piece = slices[si].pieces[pi];
      // The bounds are copied because the appends below can invalidate `piece`; they stay those of
      // the uncut piece.
      const double plo = std::min(piece.fromMeasure, piece.toMeasure);
      const double phi = std::max(piece.fromMeasure, piece.toMeasure);
      // Ranges that merely touch within the tolerance don't overlap: at 0.01, an event from 10 to
      // 20 skips a piece from 20 to 30, since 20 is not below 19.99. NaN bounds fail every
      // comparison, so a route without measures is never marked.
      if (!((plo >= lo - tol && plo < hi - tol) || (lo >= plo - tol && lo < phi - tol))) continue;
      // The period is cut only once a piece is hit, and before that piece is cut. An open period
      // hit by an event dated 40000 to 41000 takes those dates, and copies for 0 to 40000 and
      // 41000 to 0 are appended.
      if (first) {
        first = false;
        // The copies carry what was overlaid before this event, and share the pieces' shapes.
        if (event.fromDate != 0 &&
            (slices[si].fromDate == 0 || event.fromDate > slices[si].fromDate)) {
          RouteTimeSlice before = slices[si];
          before.toDate = event.fromDate;
          slices[si].fromDate = event.fromDate;
          slices.push_back(std::move(before));
        }
        if (event.toDate != 0 && (slices[si].toDate == 0 || event.toDate < slices[si].toDate)) {
          RouteTimeSlice after = slices[si];
          after.fromDate = event.toDate;
          slices[si].toDate = event.toDate;
          slices.push_back(std::move(after));
        }
      }
      // The lower cut leaves the upper part at `pi`, and the second cut keeps the lower part of
      // that. A piece from 0 to 30 under an event from 10 to 20 becomes 10 to 20, with 0 to 10 and
      // 20 to 30 appended.
      if (plo + tol < lo && lo < phi - tol) {
        RETURN_IF_FAILED(SplitPieceAtLowerMeasure(slices, si, pi, lo));
      }
      if (plo + tol < hi && hi < phi - tol) {
        RETURN_IF_FAILED(SplitPieceAtUpperMeasure(slices, si, pi, hi));
      }
      slices[si].pieces[pi].eventIndexes[table] = static_cast<int32_t>(event.eventIndex);
    }
  }
  return S_OK;
}

IGeometryPtr AsGeometry(const ICurvePtr& curve) { return curve ? IGeometryPtr(curve) : nullptr; }

}  // namespace

HRESULT InitializeRouteSlices(RouteSliceMap& sliceMap, const RouteCache& routeCache,
                              size_t eventTableCount) {
  sliceMap.clear();
  constexpr double kNoMeasure = std::numeric_limits<double>::quiet_NaN();
  for (uint64_t r = 0; r < routeCache.routes.size(); ++r) {
    const VettorLrsNetworkRoute& route = *routeCache.routes[r];
    RoutePiece piece{kNoMeasure, kNoMeasure, route.Shape,
                     std::vector<int32_t>(eventTableCount, -1)};
    if (const IMeasureRangePtr range{route.Shape}) {
      RETURN_IF_FAILED(range->get_MMin(&piece.fromMeasure));
      RETURN_IF_FAILED(range->get_MMax(&piece.toMeasure));
      if (piece.fromMeasure > piece.toMeasure) std::swap(piece.fromMeasure, piece.toMeasure);
    }
    RouteTimeSlice slice{route.FromDate, route.ToDate, {}};
    slice.pieces.push_back(std::move(piece));
    sliceMap[r].push_back(std::move(slice));
  }
  return S_OK;
}

HRESULT SegmentRouteBatch(RouteSliceMap& sliceMap, RouteCache& routeCache, size_t eventTableCount,
                          bool allOwnTables, CrossNetworkRouteCache& crossNetwork,
                          const DynSegRequest& request,
                          std::vector<std::unique_ptr<EventCache>>& eventCaches) {
  RETURN_IF_FAILED(InitializeRouteSlices(sliceMap, routeCache, eventTableCount));
  // Links left from the previous batch would index the wrong routes.
  if (!allOwnTables && FAILED(crossNetwork.Load(routeCache, request.eventTolerance))) {
    return E_FAIL;
  }
  // The smallest count keeps `i` valid for the caches, the request's tables and the `eventIndexes`
  // of a piece.
  const size_t count = std::min({eventTableCount, eventCaches.size(), request.eventTables.size()});
  for (size_t i = 0; i < count; ++i) {
    EventCache& cache = *eventCaches[i];
    const EventFeatureClassLrsProperties& table = request.eventTables[i];
    if (table.status == kOwnEventTable) {
      GatherOwnEvents(cache, routeCache);
    } else {
      GatherOtherEvents(cache, table, routeCache, crossNetwork, request);
    }
    for (const auto& [route, events] : cache.slices) {
      const auto found = sliceMap.find(route);
      if (found == sliceMap.end()) continue;
      for (const EventSlice& event : events) {
        // With a first table's event from 0 to 60 and a second's from 40 to 100, a route from 0 to
        // 100 ends as 0 to 40 (first), 40 to 60 (both) and 60 to 100 (second).
        RETURN_IF_FAILED(Overlay(found->second, event, i, request.measureTolerance));
      }
    }
  }
  return S_OK;
}

HRESULT SplitPieceAtLowerMeasure(std::vector<RouteTimeSlice>& slices, size_t slice, size_t piece,
                                 double measure) {
  RoutePiece& cut = slices[slice].pieces[piece];
  RoutePiece before{cut.fromMeasure, measure, nullptr, cut.eventIndexes};
  ICurvePtr first, second;
  // The curve is divided before any measure changes, so a failure leaves the piece as it was.
  RETURN_IF_FAILED(SplitCurveAtMeasure(ICurvePtr(cut.geometry), first, second, measure));
  cut.fromMeasure = measure;
  before.geometry = AsGeometry(first);
  cut.geometry = AsGeometry(second);
  // Appending comes last because it can move the pieces and leave `cut` dangling.
  slices[slice].pieces.push_back(std::move(before));
  return S_OK;
}

HRESULT SplitPieceAtUpperMeasure(std::vector<RouteTimeSlice>& slices, size_t slice, size_t piece,
                                 double measure) {
  RoutePiece& cut = slices[slice].pieces[piece];
  RoutePiece after{measure, cut.toMeasure, nullptr, cut.eventIndexes};
  ICurvePtr first, second;
  RETURN_IF_FAILED(SplitCurveAtMeasure(ICurvePtr(cut.geometry), first, second, measure));
  cut.toMeasure = measure;
  cut.geometry = AsGeometry(first);
  after.geometry = AsGeometry(second);
  slices[slice].pieces.push_back(std::move(after));
  return S_OK;
}

HRESULT SplitCurveAtMeasure(ICurvePtr curve, ICurvePtr& before, ICurvePtr& after, double measure) {
  before = nullptr;
  after = nullptr;
  if (!curve) return S_OK;
  VARIANT_BOOL empty = VARIANT_TRUE;
  if (FAILED(curve->get_IsEmpty(&empty)) || empty != VARIANT_FALSE) return S_OK;
  const IMeasureRangePtr range(curve);
  if (!range) return S_OK;
  Variant distances;
  // VARIANT_TRUE asks for fractions of the length, which GetSubcurve takes below. On a curve whose
  // measures rise evenly from 0 to 100, measure 25 gives 0.25, so the parts are 0 to 0.25 and 0.25
  // to 1.
  RETURN_IF_FAILED(range->GetDistancesAtM(VARIANT_TRUE, measure, &distances));
  const SafeArray array(distances);
  const auto ratios = array.Elements<double>();
  if (ratios.empty() || ratios[0] < 0) return S_OK;
  RETURN_IF_FAILED(curve->GetSubcurve(0.0, ratios[0], VARIANT_TRUE, &before));
  RETURN_IF_FAILED(curve->GetSubcurve(ratios[0], 1.0, VARIANT_TRUE, &after));
  return S_OK;
}

}  // namespace morvath::VettorLocationReferencing
