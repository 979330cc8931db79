#pragma once

// The system tables that the network module keeps for a network in its workspace.

#include "morvath/model/networks/network_elements.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/storage/network/network_dataset.h"

namespace morvath {
struct ISpatialReference;
}

namespace morvath::network {

/// The words of the tables that the module makes for each kind of network.
inline constexpr const char16_t* kUtilityNetworkTables[] = {
    u"Associations", u"DirtyAreas", u"Subnetworks", u"Rules", u"TraceConfigurations"};
inline constexpr const char16_t* kTraceNetworkTables[] = {u"Associations", u"DirtyAreas",
                                                          u"TraceConfigurations"};

/// The tables of the network's schema generation, named by its dataset id, and the tables of its
/// diagrams; the dirty areas take the spatial reference, which may be null.
HRESULT CreateSystemTables(IWorkspace* workspace, const NetworkKind& kind, IDEBaseNetwork* network,
                           int32_t datasetId, ISpatialReference* reference);

}  // namespace morvath::network
