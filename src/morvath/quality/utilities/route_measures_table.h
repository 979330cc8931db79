#pragma once

// The route table with measures that the event checks read: a copy of the staged route table with
// the measure of each route's first and last vertex.

#include <utility>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::VettorUtilities {

/// The name of the route table with measures for a staged route table: its bare name, as a server
/// qualifies it, followed by "_withMValues".
String IntermediateRouteTableName(TextView routeTable);

/// Fills the route table with measures in the store at `databasePath`, on a connection of its own:
/// every row and column of the staged route table, whose eighth column is the shape, then
/// "RouteFromMeasure" and "RouteToMeasure", the M of the first and the last vertex, then the extra
/// columns (name, declared type), left NULL. Whole numbers are copied as 64-bit, and NULL stays
/// NULL. A table of that name that exists already is emptied first. When a step fails after the
/// table was made, the table is dropped, so that no partial copy stays: the store keeps no journal
/// to roll back. kErrorStatementFailed when reading the staged rows fails.
HRESULT CreateIntermediateRouteTable(TextView databasePath, TextView routeTable,
                                     std::vector<std::pair<String, String>> extraColumns);

}  // namespace morvath::VettorUtilities
