#pragma once

// The system tables of a network as it was and as it is after a copy, paired by the word that ends
// their names, so that a table that only one of the two has pairs with nothing.

#include <utility>
#include <vector>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct IDEBaseNetwork;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// Old name to new name, in the order of the old network's tables; no network-index tables.
std::vector<std::pair<String, String>> PairSystemTableNames(IDEBaseNetwork* oldNetwork,
                                                            IDEBaseNetwork* newNetwork);

/// Whether the name is that of a system table of one of the workspace's networks.
bool IsSystemTableOfANetwork(IWorkspace* workspace, TextView tableName);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
