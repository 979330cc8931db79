#pragma once

// The dynamic segmentation of one batch of routes: each route cut into periods, each period into
// measure pieces, wherever an event of one of the tables begins or ends, each piece knowing the
// event of each table that covers it.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry.h"

namespace morvath::VettorLocationReferencing {

class CrossNetworkRouteCache;
class EventCache;
class RouteCache;
struct DynSegRequest;

/// One measure range of a period of a route. The geometry is never changed in place: a cut makes
/// new parts, so copies of a piece may share it.
struct RoutePiece {
  /// NaN when the route has no measures; not above `toMeasure`.
  double fromMeasure = 0;
  double toMeasure = 0;
  /// The part of the route between the two measures; may be null.
  IGeometryPtr geometry;
  /// Per event table, the place of the covering event in that table's cache; -1 for none.
  std::vector<int32_t> eventIndexes;
};

/// One period of a route (OLE dates, 0 open) with its pieces in the order they were made.
struct RouteTimeSlice {
  double fromDate = 0;
  double toDate = 0;
  std::vector<RoutePiece> pieces;
};

/// Route place in the batch -> its periods, in the order they were made.
using RouteSliceMap = std::unordered_map<uint64_t, std::vector<RouteTimeSlice>>;

/// Gathers the events of every table for the batch, places them on its routes and cuts the
/// routes where they begin and end. The failure of a measure read, a cut, or the links to the
/// other networks (E_FAIL) is returned; those of the repositories are thrown.
HRESULT SegmentRouteBatch(RouteSliceMap& sliceMap, RouteCache& routeCache, size_t eventTableCount,
                          bool allOwnTables, CrossNetworkRouteCache& crossNetwork,
                          const DynSegRequest& request,
                          std::vector<std::unique_ptr<EventCache>>& eventCaches);

/// One period per route, its dates, with one piece over the whole route covered by no event.
HRESULT InitializeRouteSlices(RouteSliceMap& sliceMap, const RouteCache& routeCache,
                              size_t eventTableCount);

/// Cuts the piece at the measure, keeping the part from the measure on in the piece and
/// appending the part before it.
HRESULT SplitPieceAtLowerMeasure(std::vector<RouteTimeSlice>& slices, size_t slice, size_t piece,
                                 double measure);
/// Cuts the piece at the measure, keeping the part before it and appending the rest.
HRESULT SplitPieceAtUpperMeasure(std::vector<RouteTimeSlice>& slices, size_t slice, size_t piece,
                                 double measure);
/// The parts of the curve before and after the first place of the measure; both null, and S_OK,
/// for a null or empty curve, one without measures, or a measure it does not reach.
HRESULT SplitCurveAtMeasure(ICurvePtr curve, ICurvePtr& before, ICurvePtr& after, double measure);

}  // namespace morvath::VettorLocationReferencing
