#pragma once

// Placing the events that start on one route of a line and end on another: each route of the
// line that such an event covers gets its share of it.

#include <cstddef>
#include <memory>
#include <vector>

#include "morvath/linearref/dynseg/event_slice.h"
#include "morvath/linearref/dynseg/line_membership.h"
#include "morvath/linearref/repositories/line_routes.h"
#include "morvath/linearref/repositories/lrs_rows.h"

namespace morvath::VettorLocationReferencing {

/// The places in `routes`, in list order, of the routes with the id whose period overlaps (from,
/// to).
std::vector<size_t> FindRouteIndexes(
    const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes, const String& routeId,
    double from, double to);

/// Appends to `slices`, for each event and each line that holds both its route and its to-route
/// while the event is valid, one slice per route of the batch that the event covers along that
/// line in each of the line's periods, dated with the period's share of the event: the rest of the
/// first route from the event's measure on it, every route in between whole, and the last route
/// up to the event's measure on it; an event that starts and ends on one route covers its own
/// stretch. An event entered against the line's order is read in line order. A piece open towards
/// a route's end has the largest finite double as its position there, and its negative towards the
/// start. Slice keys are places in `routes`; event indexes are places in `events`. Events and
/// routes that share no line give nothing.
void AssignAlongLines(const std::vector<std::unique_ptr<VettorLrsLineEvent>>& events,
                      const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes,
                      const LineIdsByRoute& lineIdByRoute, std::vector<LineRouteSlice> lines,
                      EventSlices& slices);

}  // namespace morvath::VettorLocationReferencing
