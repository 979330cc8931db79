#pragma once

// For a batch of routes of the segmented network, the routes of the other networks that share
// centerlines with them, so that those networks' events can be carried over.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/dynseg/network_route_reader.h"
#include "morvath/linearref/repositories/lrs_repositories.h"

namespace morvath::VettorLocationReferencing {

class RouteCache;

/// Centerline -> network -> route id -> the periods in which the route runs over it.
using RoutesByCenterline =
    ByCenterline<std::unordered_map<int32_t, ByRouteId<std::vector<TimeSlice>>>>;

class CrossNetworkRouteCache {
 public:
  /// One reader for each other network, found by its id in the definition; an id that names no
  /// network throws std::runtime_error "Cannot find LRS network with provided ID.".
  CrossNetworkRouteCache(VettorDataManager* dataManager, VettorLrs& lrs, int32_t primaryNetworkId,
                         const std::vector<int32_t>& otherNetworkIds);
  CrossNetworkRouteCache(const CrossNetworkRouteCache&) = delete;
  CrossNetworkRouteCache& operator=(const CrossNetworkRouteCache&) = delete;

  /// Finds, for the batch of the route cache, the centerlines that its routes share with routes
  /// of the other networks, and has each reader read those routes and link them. E_FAIL when a
  /// stage fails; the failures of the repositories are thrown.
  HRESULT Load(const RouteCache& routeCache, double searchTolerance);

  HRESULT ReadPrimarySequences(const RouteCache& routeCache, RoutesByCenterline& routesByCenterline,
                               PrimaryByCenterline& primaryByCenterline);
  HRESULT ReadSharedSequences(const PrimaryByCenterline& primaryByCenterline,
                              RoutesByCenterline& routesByCenterline);
  HRESULT ReadCenterlineEnds();
  HRESULT LinkOtherNetworks(
      const RoutesByCenterline& routesByCenterline, const PrimaryByCenterline& primaryByCenterline,
      const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
      double searchTolerance);

  std::unordered_map<int32_t, std::unique_ptr<NetworkRouteReader>> readers;
  std::unordered_map<int32_t, RouteIdSet> routeIdsByNetwork;
  std::unique_ptr<VettorLrsCenterlineSequenceRepository> sequenceRepository;
  std::unique_ptr<VettorLrsCenterlineRepository> centerlineRepository;
  std::vector<String> sequenceFields;
  std::vector<String> centerlineFields;
  String networkIdField;
  String routeIdField;
  String centerlineIdField;
  String centerlineTableIdField;
  String otherNetworksClause;
  int32_t primaryNetworkId = -1;
  VettorLrs* lrs = nullptr;
  VettorDataManager* dataManager = nullptr;
  std::unordered_set<GUID, VettorGuidHash> centerlineIds;
  CenterlineEnds centerlineEnds;

 private:
  /// The staged column of the field as a statement spells it; E_FAIL for none.
  template <class Repository>
  static String Column(Repository& repository, const VettorLrsFieldInfo& field);
};

}  // namespace morvath::VettorLocationReferencing
