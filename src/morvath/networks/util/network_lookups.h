#pragma once

// Finding a utility or trace network in a workspace, from its name or from one of its source
// tables, and its IDs.

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDEBaseNetwork;
struct ITable;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// The open network of the type and name. A feature-service workspace lists its networks itself;
/// elsewhere the network is found through the extension of the feature dataset that holds it.
HRESULT GetBaseNetwork(IWorkspace* workspace, qeltDatasetType type, TextView name,
                       IBaseNetwork** network);

/// The utility network that the table or feature class belongs to; null when none can be reached.
IUtilityNetworkCorePtr GetUtilityNetworkForClass(ITable* table);

/// The network's dataset ID and, when `featureDatasetId` is given, that of its feature dataset (-1
/// outside one). S_FALSE when the catalog has no item of the type and name.
HRESULT GetNetworkID(IWorkspace* workspace, TextView name, int32_t* networkId,
                     int32_t* featureDatasetId, const GUID& itemType);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
