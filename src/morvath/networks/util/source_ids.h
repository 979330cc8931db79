#pragma once

// Which sources a network's data element has: their IDs, IN lists of them by geometry type or by
// usage type, and the geometry definition that a network feature class must have.

#include <cstdint>
#include <vector>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/network_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDataElement;
struct IDETraceNetwork;
struct IDEUtilityNetwork;
struct IGeometryDef;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// The spatial sources, or the others, in the network's order.
std::vector<int32_t> GetNetworkSourceIDs(IDataElement* network, bool spatial);

/// " IN ( 3, 4 ) " of the sources of the geometry type; lines count as polylines, and the
/// source 2 is never listed.
String GetInClauseForSourceIDsByGeometryType(IDataElement* network, qeltGeometryType type);
/// " IN ( 7, 8 )" of the object sources of a utility network.
String GetInClauseForSourceIDsForNonSpatial(IDataElement* network);

HRESULT GetServiceTerritoryGeometryDef(IWorkspace* workspace, IDEUtilityNetwork* network,
                                       IGeometryDef** definition);
/// That of the first source that fits the elevation model; kErrorNoFittingNetworkSource when
/// none does.
HRESULT GetNetworkSourceGeometryDef(IWorkspace* workspace, IDETraceNetwork* network,
                                    qeltNetworkElevationModel model, IGeometryDef** definition);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
