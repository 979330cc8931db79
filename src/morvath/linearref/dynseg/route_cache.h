#pragma once

// One batch of the routes of a network, read from a cursor over its staged table ordered by route
// id. A batch is full when it holds enough route ids or enough route length; all rows of one
// route id land in one batch.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/dynseg/line_membership.h"
#include "morvath/linearref/dynseg/network_route_reader.h"
#include "morvath/linearref/repositories/line_routes.h"
#include "morvath/linearref/repositories/lrs_repositories.h"
#include "morvath/linearref/repositories/lrs_rows.h"
#include "morvath/quality/store/store_cursors.h"

namespace morvath::VettorLocationReferencing {

/// The most routes that a batch is sized for.
inline constexpr size_t kRouteBatchCapacity = 20000;

class RouteCache {
 public:
  /// The routes of the network, read through a repository of its staged table (whose failures
  /// are thrown). None of the three is owned.
  RouteCache(VettorDataManager* dataManager, VettorLrs* lrs, const VettorLrsNetwork* network);
  RouteCache(const RouteCache&) = delete;
  RouteCache& operator=(const RouteCache&) = delete;
  virtual ~RouteCache() = default;

  /// Adds the cursor's next routes to the batch until it is full, holding back the first route
  /// that does not fit as `pendingRoute`. At the end of the rows the cursor is let go of (null);
  /// a failing step lets go of it and throws E_FAIL, and a failing length read throws its code.
  virtual void LoadBatch(std::shared_ptr<VettorSelectCursor>& cursor) = 0;

  /// Summed curve lengths of the batch's routes.
  double batchLength = 0;
  /// The length at which a batch is full.
  double lengthBudget = std::numeric_limits<double>::max();
  VettorDataManager* dataManager = nullptr;
  std::unique_ptr<VettorLrsNetworkRouteRepository> routeRepository;
  RouteIdSet routeIds;
  /// Sorted by route id once the batch is loaded.
  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> routes;
  /// The first route of the next batch; may be null.
  std::unique_ptr<VettorLrsNetworkRoute> pendingRoute;
  /// The count of route ids at which a batch is full.
  uint64_t batchLimit = 10;

 protected:
  /// The next row worth keeping; null at the end of the rows.
  std::unique_ptr<VettorLrsNetworkRoute> NextRoute(std::shared_ptr<VettorSelectCursor>& cursor);
  bool IsFull() const { return routeIds.size() >= batchLimit || batchLength > lengthBudget; }
  /// Takes the route into the batch, with its length.
  void Admit(std::unique_ptr<VettorLrsNetworkRoute> route);
};

/// For every network.
class RouteCacheSimple final : public RouteCache {
 public:
  using RouteCache::RouteCache;
  void LoadBatch(std::shared_ptr<VettorSelectCursor>& cursor) override;
};

/// For a network whose routes form lines: the routes of one line stay in one batch, and the lines
/// that the batch touches are read with it.
class RouteCacheLines final : public RouteCache {
 public:
  RouteCacheLines(VettorDataManager* dataManager, VettorLrs* lrs, const VettorLrsNetwork* network);
  /// Also reads the lines of the batch's routes, whose failure is thrown.
  void LoadBatch(std::shared_ptr<VettorSelectCursor>& cursor) override;

  std::unique_ptr<VettorLrsNetworkRouteRepository> lineRouteRepository;
  /// Every route on a line of the batch.
  RouteIdSet lineRouteIds;
  /// The lines of the batch in the periods in which one of its routes lies on them.
  std::vector<LineRouteSlice> lines;
  LineIdsByRoute lineIdByRoute;
};

}  // namespace morvath::VettorLocationReferencing
