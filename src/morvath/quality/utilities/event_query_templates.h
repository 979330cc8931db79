#pragma once

// The SQL of the checks on linear-referencing events, with placeholders in angle brackets for the
// names of tables and fields and for the tolerance. The measure templates compare an event only
// with the rows of its route whose dates meet the event's.

#include "morvath/platform/com/text_view.h"

namespace morvath {

/// Events, or stretches of their time, for which their route does not exist, and events whose route
/// exists at no time. Columns: event_eventid, event_oid, route_routeid, event_globalid,
/// event_shape, fromdate, todate.
extern const TextView c_OrphanEventQuery;
/// The same for events that run across the routes of a line, for each route of the line from the
/// event's from-route to its to-route on its own.
extern const TextView c_LineNetworkOrphanEventQuery;
/// Point events whose measure lies before the start of their route by more than the tolerance.
extern const TextView c_PointEventMeasureBeforeRouteStartQuery;
/// Point events whose measure lies beyond the end of their route by more than the tolerance.
extern const TextView c_PointEventMeasureAfterRouteEndQuery;
/// Line events whose from-measure lies before the start of their route.
extern const TextView c_FromMeasureBeforeRouteStartQuery;
/// Line events whose from-measure lies beyond the end of their route.
extern const TextView c_FromMeasureAfterRouteEndQuery;
/// Line events whose to-measure lies before the start of their route.
extern const TextView c_ToMeasureBeforeRouteStartQuery;
/// Line events whose to-measure lies beyond the end of their route.
extern const TextView c_ToMeasureAfterRouteEndQuery;
/// Events across routes whose from-measure lies before the start of their from-route.
extern const TextView c_LineNetworkFromMeasureBeforeRouteStartQuery;
/// Events across routes whose from-measure lies beyond the end of their to-route.
extern const TextView c_LineNetworkFromMeasureAfterRouteEndQuery;
/// Events across routes whose to-measure lies before the start of their from-route.
extern const TextView c_LineNetworkToMeasureBeforeRouteStartQuery;
/// Events across routes whose to-measure lies beyond the end of their to-route.
extern const TextView c_LineNetworkToMeasureAfterRouteEndQuery;
/// Every route with each of its events, for finding the gaps between events.
extern const TextView c_EventGapQuery;
/// Each event with the routes of its line between its from-route and its to-route; the event's
/// from-route and to-route ids follow the columns of the gap query.
extern const TextView c_LineNetworkEventGapQuery;
/// Every route with each of its events and their shapes, for finding overlapping events.
extern const TextView c_EventOverlapQuery;
/// Each event with the routes of its line, with their shapes.
extern const TextView c_LineNetworkEventOverlapQuery;

}  // namespace morvath
