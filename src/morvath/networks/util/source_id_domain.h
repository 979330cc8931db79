#pragma once

// The coded-value domain of a utility network whose codes are the IDs of the network's sources and
// whose names are the names shown for them.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IBaseNetwork;
struct IDEBaseNetwork;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// Asks the network module to refresh the domain for each domain network, after the network was
/// copied or exported; nothing for a trace network.
HRESULT UpdateFeatureSourceIDDomain(IWorkspace* workspace, IBaseNetwork* network,
                                    IDEBaseNetwork* element);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
