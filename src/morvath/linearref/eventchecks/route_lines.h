#pragma once

// Where the route rows of a line network lie on their lines, so that an event that runs from one
// route of a line to another is laid only on the routes it covers.

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "morvath/linearref/definition/lrs_network.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class VettorDataManager;

class RouteLines {
 public:
  /// Reads the line and the place on it of every row of the network's route table with
  /// measures; the store's failure otherwise.
  HRESULT Load(VettorDataManager& dataManager,
               const VettorLocationReferencing::VettorLrsNetwork& network);

  /// The share (low, high) of the route row that the event from (fromRouteId, fromMeasure) to
  /// (toRouteId, toMeasure) covers, in line order: the rest of the first route from the event's
  /// measure on it, the routes between whole, the last route up to its measure; an open side is the
  /// largest finite double or its negative. An event without a to-route lies on its from-route
  /// alone. False when the event lies elsewhere.
  bool Share(int64_t routeOid, TextView routeId, TextView fromRouteId, double fromMeasure,
             TextView toRouteId, double toMeasure, double& low, double& high) const;

 private:
  static String Key(TextView line, TextView routeId);

  std::unordered_map<int64_t, std::pair<String, int32_t>> rows_;
  std::unordered_map<String, int32_t, TextHash, TextHash> places_;
};

}  // namespace morvath
