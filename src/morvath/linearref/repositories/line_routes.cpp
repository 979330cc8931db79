/*
 * Cuts the history of each line at every date where one of its routes starts or ends, and lists
 * the routes valid in each period. SliceLineRoutes groups the routes by line, has
 * ComputeTimeSlices derive the periods, tests each route of the line against them and sorts what
 * it added. An end of 0 is open on the way in and out; while the ends are being ordered, the
 * lowest and highest doubles stand for it.
 */
#include "morvath/linearref/repositories/line_routes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>

namespace morvath::VettorLocationReferencing {
namespace {

constexpr double kOpenStart = std::numeric_limits<double>::lowest();
constexpr double kOpenEnd = std::numeric_limits<double>::max();

bool IsOpen(double date) { return date == 0 || std::isnan(date); }

/// A range whose both ends are set and that ends before it starts, or where it starts.
bool IsBackward(double from, double to) { return from != 0 && to != 0 && from >= to; }

// Whether the slice lies wholly within the range. An open slice end fits only a range open at that
// same end: (10, 0) covers (10, 20) but not (0, 10).
bool Covers(const TimeSlice& range, const TimeSlice& slice) {
  const double from = IsOpen(range.first) ? 0 : range.first;
  const double to = IsOpen(range.second) ? 0 : range.second;
  return (from == 0 || (slice.first != 0 && slice.first >= from)) &&
         (to == 0 || (slice.second != 0 && to >= slice.second));
}

/// Whether a route valid from `from` to `to` (0 open) is valid in the slice.
bool IsValidIn(double from, double to, const TimeSlice& slice) {
  // The first half takes a route already running when the slice starts, the second one that starts
  // within it. Ends are exclusive: a route from 10 to 20 is not valid in the slice (20, 30).
  const auto [sliceFrom, sliceTo] = slice;
  return (sliceFrom >= from && (to > sliceFrom || to == 0)) ||
         (from >= sliceFrom && (sliceTo > from || sliceTo == 0));
}

/// An open start before every dated one.
bool StartsBefore(double a, double b) { return a != b && (a == 0 || (b != 0 && a < b)); }

}  // namespace

std::vector<TimeSlice> ComputeTimeSlices(const std::vector<TimeSlice>& ranges) {
  std::set<double> ends;
  for (const auto& [from, to] : ranges) {
    if (IsBackward(from, to)) continue;
    // NaN would break the order of the set, so open ends go in as sentinels. Equal ends merge into
    // one cut.
    ends.insert(IsOpen(from) ? kOpenStart : from);
    ends.insert(IsOpen(to) ? kOpenEnd : to);
  }
  std::vector<TimeSlice> slices;
  for (auto end = ends.begin(); end != ends.end() && std::next(end) != ends.end(); ++end) {
    const double from = *end, to = *std::next(end);
    const TimeSlice slice{from == kOpenStart ? 0 : from, to == kOpenEnd ? 0 : to};
    // Ranges (1, 5) and (8, 9) give the cuts 1, 5, 8, 9; the gap (5, 8) is covered by neither and
    // is dropped.
    if (std::any_of(ranges.begin(), ranges.end(),
                    [&](const TimeSlice& range) { return Covers(range, slice); })) {
      slices.push_back(slice);
    }
  }
  return slices;
}

void SliceLineRoutes(const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes,
                     std::vector<LineRouteSlice>& entries) {
  std::unordered_map<String, std::vector<const VettorLrsNetworkRoute*>, TextHash, TextHash> lines;
  // The map has no fixed order, so the line ids are kept here as they are first met.
  std::vector<String> order;
  for (const auto& route : routes) {
    if (!route || IsBackward(route->FromDate, route->ToDate)) continue;
    auto& members = lines[route->LineId];
    if (members.empty()) order.push_back(route->LineId);
    members.push_back(route.get());
  }
  const size_t first = entries.size();
  for (const String& lineId : order) {
    const auto& members = lines[lineId];
    std::vector<TimeSlice> ranges;
    for (const auto* route : members) ranges.emplace_back(route->FromDate, route->ToDate);
    for (const TimeSlice& slice : ComputeTimeSlices(ranges)) {
      LineRouteSlice& entry = entries.emplace_back();
      entry.LineId = lineId;
      std::tie(entry.FromDate, entry.ToDate) = slice;
      for (const auto* route : members) {
        if (IsValidIn(route->FromDate, route->ToDate, slice)) {
          entry.Routes.push_back({route->LineOrder, route->RouteId});
        }
      }
      std::stable_sort(entry.Routes.begin(), entry.Routes.end(),
                       [](const LineRouteEntry& a, const LineRouteEntry& b) {
                         return a.LineOrder < b.LineOrder;
                       });
    }
  }
  // Sorts only the entries added by this call; those already in the list keep their places.
  std::stable_sort(entries.begin() + first, entries.end(),
                   [](const LineRouteSlice& a, const LineRouteSlice& b) {
                     if (a.LineId != b.LineId) return a.LineId < b.LineId;
                     return StartsBefore(a.FromDate, b.FromDate);
                   });
}

}  // namespace morvath::VettorLocationReferencing
