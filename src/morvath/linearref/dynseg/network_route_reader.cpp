/*
 * Reads routes of another network by id and pairs them with the batch's routes through the
 * centerlines both run over, measuring each centerline's two end points on both shapes. Links name
 * routes by their place in the list, so the routes must be read before linking, and reading again
 * leaves the old links pointing into a replaced list until they are rebuilt. For networks with
 * lines, a further step collects the ids of the routes on the lines of those read, using the line
 * ids that came with them.
 */
#include "morvath/linearref/dynseg/network_route_reader.h"

#include <algorithm>

#include "morvath/linearref/dynseg/date_ranges.h"
#include "morvath/linearref/dynseg/event_cache.h"
#include "morvath/linearref/repositories/route_measures.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/platform/sqlite/sql_names.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// Where the point lies on the route's shape, within the tolerance; NaN otherwise.
double MeasureOn(const IGeometryPtr& shape, const IPointPtr& point, double tolerance) {
  ICurvePtr curve(shape);
  IPointPtr copy = point;
  return GetMeasureAtPoint(curve, copy, tolerance);
}

}  // namespace

NetworkRouteReader::NetworkRouteReader(VettorDataManager* dataManager, VettorLrs& lrs,
                                       const VettorLrsNetwork& network) {
  routes.reserve(kRouteIdsPerQuery);
  links.max_load_factor(1.0);
  links.reserve(kRouteIdsPerQuery);
  lineRouteIds.max_load_factor(1.0);
  repository = std::make_unique<VettorLrsNetworkRouteRepository>(
      dataManager, &lrs, network.NetworkId, false, 0, String());
  routeIdField = network.PersistedFeatureClassRouteIdFieldName;
  hasLines = network.IsLineNetwork();
  // The shape too: without it no centerline could be measured on the routes.
  fieldNames = {routeIdField, network.FromDateFieldName, network.ToDateFieldName};
  // The line id is asked for only where the network has lines; AddLineRoutes groups the routes by
  // it.
  if (hasLines) fieldNames.push_back(network.LineIdFieldName);
  fieldNames.push_back(u"geometry");
}

void NetworkRouteReader::ReadRoutes(const RouteIdSet& routeIds) {
  routes.clear();
  if (routeIds.empty()) return;
  std::vector<String> ids(routeIds.begin(), routeIds.end());
  // A hash set has no fixed order; sorting makes the split into queries and their text the same
  // for the same ids.
  std::sort(ids.begin(), ids.end());
  repository->EnsureTable();
  repository->EnsureFields();
  const int32_t index = repository->RouteIdField.Index;
  // The index is used on the column names next, so a negative or too large one has to stop here.
  // The old routes are gone by then.
  if (index < 0 || index >= static_cast<int32_t>(repository->ColumnNames.size())) {
    ThrowResult(E_FAIL);
  }
  const String column = FromUtf8(sqlite::QuoteName(repository->ColumnNames[index]));
  // The ranges are half open: 45000 ids are read as 0 to 20000, 20000 to 40000 and 40000 to 45000.
  for (size_t first = 0; first < ids.size(); first += kRouteIdsPerQuery) {
    const size_t last = std::min(ids.size(), first + kRouteIdsPerQuery);
    const String condition = column + u" IN (" + QuotedValueList(ids, first, last) + u")";
    String where = condition;
    // AND binds tighter than OR, so without the parentheses a base clause with an OR in it would
    // let in rows outside the list of ids.
    if (!baseWhereClause.empty()) where = u"(" + baseWhereClause + u") AND (" + condition + u")";
    for (auto& route : repository->Query(where, fieldNames, false)) {
      if (HasUsablePeriod(route->FromDate, route->ToDate)) routes.push_back(std::move(route));
    }
  }
}

void NetworkRouteReader::LinkCenterlines(
    const CenterlinesByRoute& routesByRoute, const PrimaryByCenterline& primaryByCenterline,
    const CenterlineEnds& ends,
    const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
    double searchTolerance) {
  links.clear();
  for (uint64_t i = 0; i < routes.size(); ++i) {
    const VettorLrsNetworkRoute& route = *routes[i];
    const auto periods = routesByRoute.find(route.RouteId);
    if (periods == routesByRoute.end()) continue;
    for (const auto& [period, centerlines] : periods->second) {
      if (!DateRangesOverlap(period.first, period.second, route.FromDate, route.ToDate)) continue;
      // The period is narrowed in two steps, here and again per use: a centerline period 10 to 50
      // on a route valid 20 to 60 gives 20 to 50, and a use from 30 to 70 leaves 30 to 50.
      const double from = LaterFromDate(period.first, route.FromDate);
      const double to = EarlierToDate(period.second, route.ToDate);
      for (const GUID& centerline : centerlines) {
        const auto uses = primaryByCenterline.find(centerline);
        const auto points = ends.find(centerline);
        if (uses == primaryByCenterline.end() || points == ends.end()) continue;
        const auto& [first, last] = points->second;
        for (const PrimaryCenterlineUse& use : uses->second) {
          if (!DateRangesOverlap(use.fromDate, use.toDate, from, to)) continue;
          if (use.routeIndex >= primaryRoutes.size()) continue;
          const IGeometryPtr& primary = primaryRoutes[use.routeIndex]->Shape;
          // The key is the route id, so routes that share an id share one list, and the stored
          // place tells them apart. Start and end are the same two points on both routes: where
          // the routes run in opposite directions one pair rises and the other falls, such as 0
          // and 100 against 300 and 200. The link is added even when a measure is NaN, so readers
          // have to test for it.
          links[route.RouteId].push_back({i, use.routeIndex, LaterFromDate(from, use.fromDate),
                                          EarlierToDate(to, use.toDate),
                                          MeasureOn(route.Shape, first, searchTolerance),
                                          MeasureOn(route.Shape, last, searchTolerance),
                                          MeasureOn(primary, first, searchTolerance),
                                          MeasureOn(primary, last, searchTolerance)});
        }
      }
    }
  }
}

HRESULT NetworkRouteReader::AddLineRoutes() {
  lineRouteIds.clear();
  DatesByLine datesByLine;
  std::vector<String> lineIds;
  for (const auto& route : routes) {
    if (!HasUsablePeriod(route->FromDate, route->ToDate)) continue;
    auto& dates = datesByLine[route->LineId];
    // Empty dates mean the line is met for the first time, so this test must come before the
    // period is added; it keeps each line id once in the query.
    if (dates.empty()) lineIds.push_back(route->LineId);
    dates.emplace_back(route->FromDate, route->ToDate);
  }
  std::vector<LineRouteSlice> slices;
  // Failure arrives as a returned code or a thrown HRESULT, and both become E_FAIL; other
  // exceptions pass through. The ids are filled only afterwards, so they stay empty on failure.
  try {
    if (FAILED(repository->QueryLineRoutesOf(lineIds, slices))) return E_FAIL;
  } catch (HRESULT) {
    return E_FAIL;
  }
  for (const LineRouteSlice& slice : slices) {
    if (HasNoRouteInTime(datesByLine, slice)) continue;
    for (const LineRouteEntry& entry : slice.Routes) lineRouteIds.insert(entry.RouteId);
  }
  return S_OK;
}

bool NetworkRouteReader::HasNoRouteInTime(const DatesByLine& datesByLine,
                                          const LineRouteSlice& slice) {
  const auto found = datesByLine.find(slice.LineId);
  // A line with no route read counts as having none in time, so its slices are left out.
  if (found == datesByLine.end()) return true;
  return std::none_of(found->second.begin(), found->second.end(), [&](const TimeSlice& dates) {
    return DateRangesOverlap(dates.first, dates.second, slice.FromDate, slice.ToDate);
  });
}

}  // namespace morvath::VettorLocationReferencing
