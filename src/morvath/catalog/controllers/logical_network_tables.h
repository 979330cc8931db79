#pragma once

// The private tables of a logical network. `simple` chooses the layout that has one table for the
// topology and two for all weights. Each function appends to its list.

#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// The ids of the network's weights; none for a network that is not known.
HRESULT GetNetWeights(IWorkspace* workspace, int32_t networkId, std::vector<int32_t>& weightIds);

HRESULT GetLogicalNetworkTableNames(IWorkspace* workspace, int32_t networkId, StringArray& names,
                                    bool simple);
HRESULT GetNetWeightTableNames(IWorkspace* workspace, int32_t networkId, StringArray& names,
                               bool simple);

}  // namespace KivCoreUtil
}  // namespace morvath
