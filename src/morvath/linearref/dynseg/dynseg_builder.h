#pragma once

// Building the dynamic-segmentation table: the network's routes batch by batch, the events of
// every table laid over them, and one row per piece. Batches start small and are then sized by
// what the first ones cost in process memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/linearref/dynseg/dynseg_request.h"
#include "morvath/quality/store/store_cursors.h"

namespace morvath::VettorLocationReferencing {

class EventCache;
class RouteCache;

/// The private memory, in bytes, that one batch may be expected to cost.
inline constexpr double kBatchMemoryTarget = 500000000.0;

/// Fills the table that `CreateDynSegTable` made for the request. S_OK once every route is
/// written; otherwise the failure that stopped it (E_FAIL for one that is no result code), and
/// the table is not to be used. An event table that the network does not list is E_INVALIDARG.
HRESULT GenerateDynSegTable(DynSegRequest& request);

/// Makes the event caches, the route cache and the cursor over the routes, and finds the other
/// networks whose events are carried over. Failures are thrown.
void PrepareDynSegBuild(DynSegRequest& request,
                        std::vector<std::unique_ptr<EventCache>>& eventCaches,
                        std::vector<int32_t>& otherNetworkIds,
                        std::unique_ptr<RouteCache>& routeCache, bool& allOwnTables,
                        std::shared_ptr<VettorSelectCursor>& cursor);

/// Sets the route cache's length budget from the growth of private memory since the run began,
/// by the last batch and by all of them, whichever is more cautious. S_OK.
HRESULT UpdateLengthBudget(RouteCache& routeCache, int64_t currentPrivateBytes,
                           int64_t startPrivateBytes, double& totalLength, double& totalGrowth);

}  // namespace morvath::VettorLocationReferencing
