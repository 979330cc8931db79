#pragma once

// Where the route rows of a line network lie on their lines, and when, so that an event that runs
// from one route of a line to another is laid only on the routes it covers.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/linearref/definition/lrs_network.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class VettorDataManager;

/// The stretch (low, high) of a route row that an event covers during a period; dates are OLE
/// dates, 0 open.
struct LineShare {
  double fromDate = 0;
  double toDate = 0;
  double low = 0;
  double high = 0;
};

class RouteLines {
 public:
  /// Reads the line, the place on it and the period of every row of the network's route table
  /// with measures; the store's failure otherwise.
  HRESULT Load(VettorDataManager& dataManager,
               const VettorLocationReferencing::VettorLrsNetwork& network);

  /// The shares of the route row that the event from (fromRouteId, fromMeasure) to (toRouteId,
  /// toMeasure), valid from `eventFrom` to `eventTo`, covers in line order: the rest of the first
  /// route from the event's measure on it, the routes between whole, the last route up to its
  /// measure; an open side is the largest finite double or its negative. Each share is dated with
  /// the time during which the event, the row, and rows of both its routes on the row's line are
  /// all valid, so a line that held both routes only at another time lays nothing. An event
  /// without a to-route lies on its from-route alone. None when the event lies elsewhere.
  std::vector<LineShare> Shares(int64_t routeOid, TextView routeId, TextView fromRouteId,
                                double fromMeasure, TextView toRouteId, double toMeasure,
                                double eventFrom, double eventTo) const;

 private:
  /// A row's line, its place on the line and its period.
  struct Place {
    String line;
    int32_t order = 0;
    double fromDate = 0;
    double toDate = 0;
  };

  static String Key(TextView line, TextView routeId);

  std::unordered_map<int64_t, Place> rows_;
  /// The places of each route on each line, one for each of its rows there.
  std::unordered_map<String, std::vector<Place>, TextHash, TextHash> places_;
};

}  // namespace morvath
