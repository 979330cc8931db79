#pragma once

// The JSON document of an exported subnetwork: its features, controllers, connectivity and
// associations as the request asks for them, the names of the network's sources, the requested
// result types and the spatial reference of the geometry.

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IArray;
struct IJSONObject;
struct ISpatialReference;
struct IUNTraceResults;
struct IUtilityNetworkCore;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// "controllers" is written in every document, with the options of its request entry or, without
/// one, with geometry and names when any entry asks for them. Without `outputReference` the
/// geometry is in the network's own spatial reference. While the event log is on or the process
/// runs in a server, `summary` receives a line with the seconds of each step. The workspace is not
/// read.
HRESULT SerializeExportSubnetworkJSON(IUNTraceResults* results, IArray* resultTypes,
                                      IWorkspace* workspace, IUtilityNetworkCore* network,
                                      ISpatialReference* outputReference, String& summary,
                                      IJSONObject** document);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
