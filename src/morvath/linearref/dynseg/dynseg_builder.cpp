/*
 * Builds the segmented event table batch by batch. GenerateDynSegTable has PrepareDynSegBuild set
 * up an event cache per overlay table, the route cache and an ordered cursor over the routes;
 * RunBatches then loads routes, segments them against the events and writes the rows until cursor
 * and held-back route are used up. After each batch UpdateLengthBudget weighs memory growth
 * against route length to set the budget for the next. The route cache carries that state from
 * batch to batch.
 */
#include "morvath/linearref/dynseg/dynseg_builder.h"

#include <algorithm>
#include <exception>

#include "morvath/linearref/dynseg/cross_network_route_cache.h"
#include "morvath/linearref/dynseg/dynseg_table.h"
#include "morvath/linearref/dynseg/event_cache.h"
#include "morvath/linearref/dynseg/route_cache.h"
#include "morvath/linearref/dynseg/route_segmentation.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/platform/os/process.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// Takes the route held back by the last batch as the first of the next.
void AdmitPendingRoute(RouteCache& cache) {
  if (!cache.pendingRoute) return;
  if (const ICurvePtr curve{cache.pendingRoute->Shape}) {
    double length = 0;
    ThrowOnFailure(curve->get_Length(&length), E_FAIL);
    // Sets the length instead of adding to it, so this must run after the batch is emptied and
    // before LoadBatch.
    cache.batchLength = length;
  }
  // The id is taken first, because the move below leaves pendingRoute null.
  cache.routeIds.insert(cache.pendingRoute->RouteId);
  cache.routes.push_back(std::move(cache.pendingRoute));
}

HRESULT RunBatches(DynSegRequest& request, std::vector<std::unique_ptr<EventCache>>& eventCaches,
                   RouteCache& routeCache, CrossNetworkRouteCache& crossNetwork, bool allOwnTables,
                   std::shared_ptr<VettorSelectCursor>& cursor) {
  RouteSliceMap sliceMap;
  const size_t tables = request.eventTables.size();
  const int64_t startPrivateBytes = GetPrivateMemoryBytes();
  double totalLength = 0.001, totalGrowth = 0.0;
  for (;;) {
    routeCache.routes.clear();
    routeCache.routeIds.clear();
    routeCache.batchLength = 0;
    // A held-back route can outlive the cursor, and it still needs a batch of its own, so both
    // must be gone before the loop ends here.
    if (!cursor && !routeCache.pendingRoute) break;
    AdmitPendingRoute(routeCache);
    routeCache.LoadBatch(cursor);
    // Sorted before segmentation, because the positions that CrossNetworkRouteCache stores point
    // into this vector and a later sort would break them.
    std::sort(routeCache.routes.begin(), routeCache.routes.end(),
              [](const auto& a, const auto& b) { return a->RouteId < b->RouteId; });
    // A limit of 10 rises to 100 and any other to the full capacity, so a start at 10 gives two
    // small batches to measure memory by before the large ones.
    routeCache.batchLimit = routeCache.batchLimit == 10 ? 100 : kRouteBatchCapacity;
    if (routeCache.routes.empty()) break;
    RETURN_IF_FAILED(SegmentRouteBatch(sliceMap, routeCache, tables, allOwnTables, crossNetwork,
                                       request, eventCaches));
    RETURN_IF_FAILED(WriteDynSegRows(request.dataManager, request.outputTableName, sliceMap,
                                     routeCache, eventCaches, request));
    RETURN_IF_FAILED(UpdateLengthBudget(routeCache, GetPrivateMemoryBytes(), startPrivateBytes,
                                        totalLength, totalGrowth));
  }
  return S_OK;
}

}  // namespace

void PrepareDynSegBuild(DynSegRequest& request,
                        std::vector<std::unique_ptr<EventCache>>& eventCaches,
                        std::vector<int32_t>& otherNetworkIds,
                        std::unique_ptr<RouteCache>& routeCache, bool& allOwnTables,
                        std::shared_ptr<VettorSelectCursor>& cursor) {
  if (!request.dataManager || !request.lrs || !request.network) ThrowResult(E_INVALIDARG);
  eventCaches.reserve(request.eventTables.size());
  allOwnTables = true;
  bool anyOwnTable = false;
  for (const auto& table : request.eventTables) {
    // An overlay that the network does not list has no definition to read its events by.
    if (!table.eventTable) ThrowResult(E_INVALIDARG);
    // Unlike the table's creation, the build can't go on without the columns to read.
    HRESULT listing = S_OK;
    const auto columns = DynSegSourceColumns(request.dataManager, table.name, false, &listing);
    ThrowOnFailure(listing);
    std::vector<String> fields;
    for (const auto& column : columns) fields.emplace_back(std::get<1>(column).View());
    eventCaches.push_back(std::make_unique<EventCache>(request.dataManager, *table.eventTable,
                                                       table.name, table.builderText, fields,
                                                       request.eventTolerance));
    if (table.status == kOwnEventTable) {
      anyOwnTable = true;
    } else {
      // The -1 for a table without a network makes the CrossNetworkRouteCache constructor throw
      // unless a network has that id, and GenerateDynSegTable then returns E_FAIL.
      otherNetworkIds.push_back(table.network ? table.network->NetworkId : -1);
      allOwnTables = false;
    }
  }
  // The network's own routes are already the batch, so it gets no reader; allOwnTables stays false
  // all the same.
  std::erase(otherNetworkIds, request.network->NetworkId);
  if (anyOwnTable && request.network->IsLineNetwork()) {
    routeCache =
        std::make_unique<RouteCacheLines>(request.dataManager, request.lrs, request.network);
  } else {
    routeCache =
        std::make_unique<RouteCacheSimple>(request.dataManager, request.lrs, request.network);
  }
  // The route id field comes from the metadata: it reaches the statement only as a column of the
  // staged table, in the column's own spelling.
  auto& repository = *routeCache->routeRepository;
  repository.EnsureTable();
  repository.EnsureFields();
  const int32_t index = repository.RouteIdField.Index;
  if (index < 0 || index >= static_cast<int32_t>(repository.ColumnNames.size())) {
    ThrowResult(E_FAIL);
  }
  // A condition that is always true stands in for an empty filter, so the sort order has a
  // condition to follow.
  String filter = request.routeWhereClause.empty() ? String(u" 1 == 1 ") : request.routeWhereClause;
  StringUtils::AppendOrderBy(filter, kOrderInLocalStore,
                             FromUtf8(sqlite::QuoteName(repository.ColumnNames[index])));
  ThrowOnFailure(request.dataManager->SelectRows(request.routeTableName, cursor, filter, {}));
}

HRESULT UpdateLengthBudget(RouteCache& routeCache, int64_t currentPrivateBytes,
                           int64_t startPrivateBytes, double& totalLength, double& totalGrowth) {
  // Memory that has not grown counts as 0.0001, which keeps the divisions below from dividing by
  // zero.
  const double growth =
      currentPrivateBytes > startPrivateBytes
          ? static_cast<double>(currentPrivateBytes) - static_cast<double>(startPrivateBytes)
          : 0.0001;
  totalLength += routeCache.batchLength;
  totalGrowth += growth;
  // Takes the smaller of two estimates, from this batch and from the running totals. If a length
  // of 1000 used a quarter of the target, the first gives 4000; if the totals are 3000 and the
  // whole target, the second gives 3000, and 3000 is kept.
  routeCache.lengthBudget = std::min(kBatchMemoryTarget / growth * routeCache.batchLength,
                                     kBatchMemoryTarget / totalGrowth * totalLength);
  return S_OK;
}

HRESULT GenerateDynSegTable(DynSegRequest& request) {
  try {
    std::vector<std::unique_ptr<EventCache>> eventCaches;
    std::vector<int32_t> otherNetworkIds;
    std::unique_ptr<RouteCache> routeCache;
    bool allOwnTables = true;
    std::shared_ptr<VettorSelectCursor> cursor;
    PrepareDynSegBuild(request, eventCaches, otherNetworkIds, routeCache, allOwnTables, cursor);
    CrossNetworkRouteCache crossNetwork(request.dataManager, *request.lrs,
                                        request.network->NetworkId, otherNetworkIds);
    return RunBatches(request, eventCaches, *routeCache, crossNetwork, allOwnTables, cursor);
  } catch (HRESULT failure) {
    // A thrown success code has still cut the build short, so it becomes E_FAIL and the caller
    // can't take it for a finished table.
    return FAILED(failure) ? failure : E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace morvath::VettorLocationReferencing
