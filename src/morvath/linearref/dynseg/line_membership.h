#pragma once

// Which line each route of a batch belongs to, and when.

#include <cstddef>
#include <functional>
#include <unordered_map>

#include "morvath/linearref/repositories/line_routes.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorLocationReferencing {

/// Hashes a period by the bits of its two dates.
struct TimeSliceHash {
  size_t operator()(const TimeSlice& slice) const {
    const size_t from = std::hash<double>()(slice.first);
    return from ^
           (std::hash<double>()(slice.second) + 0x9e3779b97f4a7c15ULL + (from << 6) + (from >> 2));
  }
};

/// For a route id, the line it lies on in each period (from date, to date; 0 open).
using LineIdsByRoute =
    std::unordered_map<String, std::unordered_map<TimeSlice, String, TimeSliceHash>, TextHash,
                       TextHash>;

}  // namespace morvath::VettorLocationReferencing
