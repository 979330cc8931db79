/*
 * Fills batches of routes from a cursor that is shared between calls. Once a batch is full, the
 * first route that may not join it is set aside as pending and loading stops, so rows with one id
 * must follow each other if they are to stay in one batch. The variant for lines also holds back
 * the break until the line changes, then reads the route order of the lines met and derives its
 * lookups from it.
 */
#include "morvath/linearref/dynseg/route_cache.h"

#include <algorithm>
#include <unordered_set>

#include "morvath/linearref/dynseg/date_ranges.h"
#include "morvath/model/geometry/curve.h"

namespace morvath::VettorLocationReferencing {

RouteCache::RouteCache(VettorDataManager* dataManager, VettorLrs* lrs,
                       const VettorLrsNetwork* network)
    : dataManager(dataManager) {
  routeRepository = std::make_unique<VettorLrsNetworkRouteRepository>(
      dataManager, lrs, network ? network->NetworkId : -1, true, 0, String());
  routeIds.reserve(kRouteBatchCapacity);
  routes.reserve(kRouteBatchCapacity);
}

std::unique_ptr<VettorLrsNetworkRoute> RouteCache::NextRoute(
    std::shared_ptr<VettorSelectCursor>& cursor) {
  while (cursor) {
    const HRESULT stepped = cursor->Next();
    if (stepped != S_OK) {
      // Only the end of the rows ends them; a failing step is no end.
      cursor = nullptr;
      if (stepped == S_FALSE) return nullptr;
      ThrowResult(E_FAIL);
    }
    auto route = routeRepository->ReadRow(cursor);
    if (!HasUsablePeriod(route->FromDate, route->ToDate)) continue;
    return route;
  }
  return nullptr;
}

void RouteCache::Admit(std::unique_ptr<VettorLrsNetworkRoute> route) {
  if (const ICurvePtr curve{route->Shape}) {
    double length = 0;
    // A failure throws before the route is added, so the batch stays as it was. Routes without a
    // curve are admitted without adding length.
    ThrowOnFailure(curve->get_Length(&length));
    batchLength += length;
  }
  routeIds.insert(route->RouteId);
  routes.push_back(std::move(route));
}

void RouteCacheSimple::LoadBatch(std::shared_ptr<VettorSelectCursor>& cursor) {
  while (auto route = NextRoute(cursor)) {
    // When the batch fills up with a record of R7, further records of R7 still get in, and the
    // first of R8 becomes pending.
    if (IsFull() && !routeIds.contains(route->RouteId)) {
      pendingRoute = std::move(route);
      return;
    }
    Admit(std::move(route));
  }
}

RouteCacheLines::RouteCacheLines(VettorDataManager* dataManager, VettorLrs* lrs,
                                 const VettorLrsNetwork* network)
    : RouteCache(dataManager, lrs, network) {
  lineRouteRepository = std::make_unique<VettorLrsNetworkRouteRepository>(
      dataManager, lrs, network ? network->NetworkId : -1, false, 0, String());
}

void RouteCacheLines::LoadBatch(std::shared_ptr<VettorSelectCursor>& cursor) {
  std::vector<String> lineIds;
  std::unordered_set<String, TextHash, TextHash> seenLines;
  DatesByLine datesByLine;
  String lastLineId;
  const auto note = [&](const VettorLrsNetworkRoute& route) {
    if (seenLines.insert(route.LineId).second) lineIds.push_back(route.LineId);
    datesByLine[route.LineId].emplace_back(route.FromDate, route.ToDate);
    lastLineId = route.LineId;
  };
  // A route already in the batch on entry did not come through the loop below, so its line has to
  // be noted here to be queried and to count as the last one.
  if (!routes.empty()) note(*routes.back());
  while (auto route = NextRoute(cursor)) {
    // All three must hold to stop: in a full batch ending on L1, a new id on L1 is still admitted,
    // as is a known id on L2, but a new id on L2 is not.
    if (IsFull() && !routeIds.contains(route->RouteId) && route->LineId != lastLineId) {
      pendingRoute = std::move(route);
      break;
    }
    note(*route);
    Admit(std::move(route));
  }

  lines.clear();
  ThrowOnFailure(lineRouteRepository->QueryLineRoutesOf(lineIds, lines));
  std::erase_if(lines, [&](const LineRouteSlice& slice) {
    return NetworkRouteReader::HasNoRouteInTime(datesByLine, slice);
  });
  lineRouteIds.clear();
  lineRouteIds.reserve(routeIds.size());
  lineIdByRoute.clear();
  lineIdByRoute.max_load_factor(1.0);
  lineIdByRoute.reserve(routeIds.size());
  for (const LineRouteSlice& slice : lines) {
    // Takes in routes of the line that are not in the batch, so that the line of an event's end
    // can be found even when only a route in between is loaded.
    for (const LineRouteEntry& entry : slice.Routes) {
      lineRouteIds.insert(entry.RouteId);
      lineIdByRoute[entry.RouteId][{slice.FromDate, slice.ToDate}] = slice.LineId;
    }
  }
}

}  // namespace morvath::VettorLocationReferencing
