/*
 * Finds which routes of other networks run over the same centerlines at the same time as a batch
 * of primary routes, and hands them to one reader per network. Load runs the stages in a fixed
 * order: the primary rows of the centerline sequence, the rows of the other networks on those
 * centerlines, the end points of the shared centerlines, then reading and linking. centerlineIds
 * carries the work between the query stages, each taking the ids that the one before it left, so
 * they can't be reordered.
 */
#include "morvath/linearref/dynseg/cross_network_route_cache.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "morvath/linearref/dynseg/date_ranges.h"
#include "morvath/linearref/dynseg/event_cache.h"
#include "morvath/linearref/dynseg/route_cache.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/platform/sqlite/sql_names.h"

namespace morvath::VettorLocationReferencing {
namespace {

// Longest list of centerline ids in one statement: 45000 ids are asked for in three, of 20000,
// 20000 and 5000.
constexpr size_t kCenterlinesPerQuery = 20000;

bool GuidBefore(const GUID& a, const GUID& b) {
  return std::tie(a.Data1, a.Data2, a.Data3, a.Data4) <
         std::tie(b.Data1, b.Data2, b.Data3, b.Data4);
}

std::vector<GUID> SortedIds(const std::unordered_set<GUID, VettorGuidHash>& ids) {
  std::vector<GUID> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end(), GuidBefore);
  return sorted;
}

// Takes the half-open range from first to last. An empty range gives an empty text, which would
// leave "IN ()" in the statement, so the callers return early when they have no ids.
String QuotedGuidList(const std::vector<GUID>& ids, size_t first, size_t last) {
  String list;
  list.reserve((last - first) * 41);
  for (size_t index = first; index < last; ++index) {
    if (index > first) list += u',';
    list += u'\'' + StringUtils::GuidToString(ids[index]) + u'\'';
  }
  return list;
}

}  // namespace

template <class Repository>
String CrossNetworkRouteCache::Column(Repository& repository, const VettorLrsFieldInfo& field) {
  // Both calls come before Index and ColumnNames are used, so the check tests the position against
  // the columns of the staged table. The name then comes from that table, quoted, and not from the
  // definition.
  repository.EnsureTable();
  repository.EnsureFields();
  if (field.Index < 0 || field.Index >= static_cast<int32_t>(repository.ColumnNames.size())) {
    ThrowResult(E_FAIL);
  }
  return FromUtf8(sqlite::QuoteName(repository.ColumnNames[field.Index]));
}

CrossNetworkRouteCache::CrossNetworkRouteCache(VettorDataManager* dataManager, VettorLrs& lrs,
                                               int32_t primaryNetworkId,
                                               const std::vector<int32_t>& otherNetworkIds)
    : primaryNetworkId(primaryNetworkId), lrs(&lrs), dataManager(dataManager) {
  readers.max_load_factor(1.0);
  routeIdsByNetwork.max_load_factor(1.0);
  centerlineIds.max_load_factor(1.0);
  centerlineEnds.max_load_factor(1.0);
  const auto& sequence = lrs.FieldNames.CenterlineSequence;
  sequenceFields = {sequence.NetworkId, sequence.RouteId, sequence.CenterlineId, sequence.FromDate,
                    sequence.ToDate};
  // The shape too: the ends of a centerline are what links the routes over it.
  centerlineFields = {lrs.FieldNames.Centerline.CenterlineId, u"geometry"};
  networkIdField = sequence.NetworkId;
  routeIdField = sequence.RouteId;
  centerlineIdField = sequence.CenterlineId;
  centerlineTableIdField = lrs.FieldNames.Centerline.CenterlineId;
  sequenceRepository = std::make_unique<VettorLrsCenterlineSequenceRepository>(dataManager, &lrs,
                                                                               false, 0, String());
  centerlineRepository =
      std::make_unique<VettorLrsCenterlineRepository>(dataManager, &lrs, 0, String());
  // Ids 3 and 7 give " IN (3,7)", to which ReadSharedSequences adds the column. With no other
  // networks the clause stays empty and that query is limited by centerline alone.
  if (!otherNetworkIds.empty()) {
    String ids;
    for (const int32_t id : otherNetworkIds) {
      if (!ids.empty()) ids += u',';
      ids += FromUtf8(std::to_string(id));
    }
    otherNetworksClause = u" IN (" + ids + u")";
  }
  for (const int32_t id : otherNetworkIds) {
    // Null entries of the definition are passed over. An id listed twice only replaces its reader,
    // so there is still one for each network.
    const auto network = std::find_if(lrs.Networks.begin(), lrs.Networks.end(),
                                      [&](const auto& n) { return n && n->NetworkId == id; });
    if (network == lrs.Networks.end()) {
      throw std::runtime_error("Cannot find LRS network with provided ID.");
    }
    readers[id] = std::make_unique<NetworkRouteReader>(dataManager, lrs, **network);
    routeIdsByNetwork[id].reserve(kRouteBatchCapacity);
  }
}

HRESULT CrossNetworkRouteCache::Load(const RouteCache& routeCache, double searchTolerance) {
  RoutesByCenterline routesByCenterline;
  PrimaryByCenterline primaryByCenterline;
  if (FAILED(ReadPrimarySequences(routeCache, routesByCenterline, primaryByCenterline))) {
    return E_FAIL;
  }
  if (FAILED(ReadSharedSequences(primaryByCenterline, routesByCenterline))) return E_FAIL;
  // Only the contents go, not the entries, so a network without routes in this batch has an empty
  // set instead of the ids of the last batch.
  for (auto& [network, ids] : routeIdsByNetwork) ids.clear();
  for (const auto& [centerline, networks] : routesByCenterline) {
    for (const auto& [network, routes] : networks) {
      // The primary network is in the map as well, put there by ReadPrimarySequences; its routes
      // are the batch itself and need no reading.
      if (network == primaryNetworkId) continue;
      auto& ids = routeIdsByNetwork[network];
      for (const auto& [routeId, periods] : routes) ids.insert(routeId);
    }
  }
  if (FAILED(ReadCenterlineEnds())) return E_FAIL;
  if (FAILED(LinkOtherNetworks(routesByCenterline, primaryByCenterline, routeCache.routes,
                               searchTolerance))) {
    return E_FAIL;
  }
  // Line routes are added only once the loop in LinkOtherNetworks has read and linked the routes
  // of all the readers.
  for (auto& [network, reader] : readers) {
    if (network != primaryNetworkId && reader->hasLines && FAILED(reader->AddLineRoutes())) {
      return E_FAIL;
    }
  }
  return S_OK;
}

HRESULT CrossNetworkRouteCache::ReadPrimarySequences(const RouteCache& routeCache,
                                                     RoutesByCenterline& routesByCenterline,
                                                     PrimaryByCenterline& primaryByCenterline) {
  // Cleared ahead of the early return, so an empty batch can't go on with the centerlines of the
  // one before it.
  centerlineIds.clear();
  routesByCenterline.clear();
  primaryByCenterline.clear();
  if (routeCache.routeIds.empty() || routeCache.routes.empty()) return S_OK;
  std::vector<String> ids(routeCache.routeIds.begin(), routeCache.routeIds.end());
  std::sort(ids.begin(), ids.end());
  const String routeColumn = Column(*sequenceRepository, sequenceRepository->RouteIdField);
  String where = Column(*sequenceRepository, sequenceRepository->NetworkIdField) + u"=" +
                 FromUtf8(std::to_string(primaryNetworkId)) + u" and " + routeColumn + u" IN (" +
                 QuotedValueList(ids, 0, ids.size()) + u") ";
  StringUtils::AppendOrderBy(where, lrs->UseLocalStore ? kOrderInLocalStore : kOrderInWorkspace,
                             routeColumn);
  auto rows = sequenceRepository->QueryValues(where, sequenceFields);
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.RouteId < b.RouteId; });

  ByRouteId<std::vector<size_t>> routesById;
  for (size_t at = 0; at < routeCache.routes.size(); ++at) {
    // Keeps a list of positions, as one route id can stand for several routes. primaryByCenterline
    // stores these positions too, so routeCache.routes must keep its order until linking is done.
    routesById[routeCache.routes[at]->RouteId].push_back(at);
  }
  for (const VettorLrsCenterlineSequence& row : rows) {
    if (!HasUsablePeriod(row.FromDate, row.ToDate)) continue;
    const auto found = routesById.find(row.RouteId);
    if (found == routesById.end()) continue;
    for (const size_t at : found->second) {
      const VettorLrsNetworkRoute& route = *routeCache.routes[at];
      if (!DateRangesOverlap(row.FromDate, row.ToDate, route.FromDate, route.ToDate)) continue;
      // Only the time that row and route share is kept. A row from 0 to 40000 and a route from
      // 39000 to 0 give 39000 to 40000, as 0 leaves that end open.
      const double from = LaterFromDate(row.FromDate, route.FromDate);
      const double to = EarlierToDate(row.ToDate, route.ToDate);
      centerlineIds.insert(row.CenterlineId);
      routesByCenterline[row.CenterlineId][primaryNetworkId][row.RouteId].emplace_back(from, to);
      primaryByCenterline[row.CenterlineId].push_back({from, to, at});
      break;
    }
  }
  return S_OK;
}

HRESULT CrossNetworkRouteCache::ReadSharedSequences(const PrimaryByCenterline& primaryByCenterline,
                                                    RoutesByCenterline& routesByCenterline) {
  // The ids are copied out so the set can be refilled below with just the centerlines that turn
  // out to be shared; ReadCenterlineEnds then reads shapes for those alone.
  const std::vector<GUID> ids = SortedIds(centerlineIds);
  centerlineIds.clear();
  if (ids.empty()) return S_OK;
  const String centerlineColumn =
      Column(*sequenceRepository, sequenceRepository->CenterlineIdField);
  const String networkColumn = Column(*sequenceRepository, sequenceRepository->NetworkIdField);
  for (size_t first = 0; first < ids.size(); first += kCenterlinesPerQuery) {
    const size_t last = std::min(ids.size(), first + kCenterlinesPerQuery);
    String where = centerlineColumn + u" IN (" + QuotedGuidList(ids, first, last) + u")";
    if (!otherNetworksClause.empty()) {
      where = u"(" + where + u") AND (" + networkColumn + otherNetworksClause + u")";
    }
    for (const VettorLrsCenterlineSequence& row :
         sequenceRepository->QueryValues(where, sequenceFields)) {
      if (!HasUsablePeriod(row.FromDate, row.ToDate)) continue;
      const auto uses = primaryByCenterline.find(row.CenterlineId);
      if (uses == primaryByCenterline.end()) continue;
      // Sharing needs periods that overlap. With a primary use from 39000 to 40000, a row that
      // starts at 40000 merely touches it and is dropped.
      const bool shared = std::any_of(uses->second.begin(), uses->second.end(), [&](const auto& u) {
        return DateRangesOverlap(u.fromDate, u.toDate, row.FromDate, row.ToDate);
      });
      if (!shared) continue;
      centerlineIds.insert(row.CenterlineId);
      // The row's whole period is stored here, not cut to the primary use as in
      // ReadPrimarySequences.
      routesByCenterline[row.CenterlineId][row.NetworkId][row.RouteId].emplace_back(row.FromDate,
                                                                                    row.ToDate);
    }
  }
  return S_OK;
}

HRESULT CrossNetworkRouteCache::ReadCenterlineEnds() {
  centerlineEnds.clear();
  const std::vector<GUID> ids = SortedIds(centerlineIds);
  if (ids.empty()) return S_OK;
  const String idColumn = Column(*centerlineRepository, centerlineRepository->CenterlineIdField);
  for (size_t first = 0; first < ids.size(); first += kCenterlinesPerQuery) {
    const size_t last = std::min(ids.size(), first + kCenterlinesPerQuery);
    const String where = idColumn + u" IN (" + QuotedGuidList(ids, first, last) + u")";
    for (const VettorLrsCenterline& row :
         centerlineRepository->QueryValues(where, centerlineFields)) {
      const ICurvePtr curve(row.Shape);
      // A row without a curve adds no entry to centerlineEnds, while a curve that can't give its
      // end points fails the whole stage.
      if (!curve) continue;
      IPointPtr firstPoint, lastPoint;
      if (FAILED(curve->get_FromPoint(&firstPoint)) || FAILED(curve->get_ToPoint(&lastPoint))) {
        return E_FAIL;
      }
      centerlineEnds[row.CenterlineId] = {firstPoint, lastPoint};
    }
  }
  return S_OK;
}

HRESULT CrossNetworkRouteCache::LinkOtherNetworks(
    const RoutesByCenterline& routesByCenterline, const PrimaryByCenterline& primaryByCenterline,
    const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
    double searchTolerance) {
  // Turns the nesting inside out, from centerline first to network, route and period first. Two
  // centerlines used by one route in the same period end up in one list.
  std::unordered_map<int32_t, CenterlinesByRoute> routesByNetwork;
  for (const auto& [centerline, networks] : routesByCenterline) {
    for (const auto& [network, routes] : networks) {
      if (network == primaryNetworkId) continue;
      for (const auto& [routeId, periods] : routes) {
        for (const TimeSlice& period : periods) {
          routesByNetwork[network][routeId][period].push_back(centerline);
        }
      }
    }
  }
  static const RouteIdSet kNoRoutes;
  static const CenterlinesByRoute kNoCenterlines;
  for (auto& [network, reader] : readers) {
    // A reader for which the batch found nothing is still called, with empty sets, and ReadRoutes
    // comes before LinkCenterlines.
    const auto ids = routeIdsByNetwork.find(network);
    reader->ReadRoutes(ids == routeIdsByNetwork.end() ? kNoRoutes : ids->second);
    const auto routes = routesByNetwork.find(network);
    reader->LinkCenterlines(routes == routesByNetwork.end() ? kNoCenterlines : routes->second,
                            primaryByCenterline, centerlineEnds, primaryRoutes, searchTolerance);
  }
  return S_OK;
}

}  // namespace morvath::VettorLocationReferencing
