#pragma once

// The routes of a network other than the segmented one that share centerlines with a batch of
// the segmented network's routes, and where on both routes each shared centerline lies.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/dynseg/line_membership.h"
#include "morvath/linearref/repositories/line_routes.h"
#include "morvath/linearref/repositories/lrs_repositories.h"
#include "morvath/linearref/repositories/lrs_rows.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/com/guid.h"
#include "morvath/quality/checks/check_results.h"

namespace morvath::VettorLocationReferencing {

/// A centerline that a route of another network and a route of the segmented network both run
/// over in a period. Measures that can't be taken are NaN.
struct CenterlineLink {
  /// The other route's place in the reader's routes.
  uint64_t otherRouteIndex = 0;
  /// The segmented route's place in the batch.
  uint64_t primaryRouteIndex = 0;
  double fromDate = 0;
  double toDate = 0;
  /// Where the centerline's first and last points lie on the other route.
  double otherStart = 0;
  double otherEnd = 0;
  /// Where the same two points lie on the segmented route.
  double primaryStart = 0;
  double primaryEnd = 0;
};

template <class Value>
using ByRouteId = std::unordered_map<String, Value, TextHash, TextHash>;
using RouteIdSet = std::unordered_set<String, TextHash, TextHash>;
template <class Value>
using ByCenterline = std::unordered_map<GUID, Value, VettorGuidHash>;

/// A route of the batch that runs over a centerline in a period.
struct PrimaryCenterlineUse {
  double fromDate = 0;
  double toDate = 0;
  uint64_t routeIndex = 0;
};
using PrimaryByCenterline = ByCenterline<std::vector<PrimaryCenterlineUse>>;
/// Each centerline's first and last point.
using CenterlineEnds = ByCenterline<std::pair<IPointPtr, IPointPtr>>;
/// Route id -> period -> the centerlines of the route in it.
using CenterlinesByRoute =
    ByRouteId<std::unordered_map<TimeSlice, std::vector<GUID>, TimeSliceHash>>;
/// Line id -> the periods of the routes read on it.
using DatesByLine = ByRouteId<std::vector<TimeSlice>>;

class NetworkRouteReader {
 public:
  /// Reads through a repository of the network's staged routes, found by its id in the
  /// definition; their failures are thrown.
  NetworkRouteReader(VettorDataManager* dataManager, VettorLrs& lrs,
                     const VettorLrsNetwork& network);
  NetworkRouteReader(const NetworkRouteReader&) = delete;
  NetworkRouteReader& operator=(const NetworkRouteReader&) = delete;

  /// Replaces the routes by those of the ids, with their shapes, leaving out those that end before
  /// they start. The failures of the repository are thrown.
  void ReadRoutes(const RouteIdSet& routeIds);
  /// Replaces the links: for each route, each of its periods on a centerline that a route of the
  /// batch runs over at the same time, where the centerline's ends lie on both.
  void LinkCenterlines(const CenterlinesByRoute& routesByRoute,
                       const PrimaryByCenterline& primaryByCenterline, const CenterlineEnds& ends,
                       const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
                       double searchTolerance);
  /// Replaces `lineRouteIds` by the routes of the lines of the routes read. E_FAIL when the line
  /// routes can't be read.
  HRESULT AddLineRoutes();
  /// Whether none of the line's routes read is valid in the slice's period.
  static bool HasNoRouteInTime(const DatesByLine& datesByLine, const LineRouteSlice& slice);

  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> routes;
  ByRouteId<std::vector<CenterlineLink>> links;
  RouteIdSet lineRouteIds;
  bool hasLines = false;
  std::unique_ptr<VettorLrsNetworkRouteRepository> repository;
  String routeIdField;
  /// Empty: every read is the list of ids alone.
  String baseWhereClause;
  std::vector<String> fieldNames;
};

}  // namespace morvath::VettorLocationReferencing
