#pragma once

// The pieces of events placed on the routes of one batch of the dynamic segmentation.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace morvath::VettorLocationReferencing {

/// One piece of an event on one route in one period. Dates are OLE dates, 0 open; a position of
/// the largest finite double (or its negative) runs to the route's end (or from its start).
struct EventSlice {
  /// The event's place in the list of events of its cache.
  uint64_t eventIndex = 0;
  double fromDate = 0;
  double toDate = 0;
  double fromPosition = 0;
  double toPosition = 0;
};

/// The pieces on each route, by the route's place in the route list of the batch.
using EventSlices = std::unordered_map<uint64_t, std::vector<EventSlice>>;

}  // namespace morvath::VettorLocationReferencing
