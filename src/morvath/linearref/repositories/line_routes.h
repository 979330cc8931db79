#pragma once

// The routes of lines, and each line's history cut into the periods in which the same routes make
// it up. Dates are OLE dates; 0 is an open start or end.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "morvath/linearref/repositories/lrs_rows.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing {

/// One route of a line in a period.
struct LineRouteEntry {
  /// The route's place on its line.
  int32_t LineOrder = 0;
  String RouteId;
};

/// One line in one period, with the routes valid in it in their order along the line.
struct LineRouteSlice {
  String LineId;
  double FromDate = 0;
  double ToDate = 0;
  std::vector<LineRouteEntry> Routes;
};

/// A period (from, to).
using TimeSlice = std::pair<double, double>;

/// The elementary periods of the ranges, in order: every stretch between two neighbouring ends of
/// the ranges that some range covers. A range that ends before it starts adds nothing; NaN is open.
std::vector<TimeSlice> ComputeTimeSlices(const std::vector<TimeSlice>& ranges);

/// Appends, for each line of the routes, one entry for each of its periods with the routes valid in
/// it, ascending by line order; the entries sorted by line id and then start, an open start first.
/// A route that ends before it starts is left out.
void SliceLineRoutes(const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes,
                     std::vector<LineRouteSlice>& entries);

}  // namespace morvath::VettorLocationReferencing
