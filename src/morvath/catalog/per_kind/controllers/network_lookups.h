#pragma once

// Geometric networks and their logical networks, by name. A logical network has the name of its
// geometric network. The older tables match without regard to case, and a name that fits two rows
// is E_FAIL. A lookup that finds nothing answers S_FALSE and the id -1.

#include <cstdint>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// `featureDatasetId` may be null.
HRESULT GetGeometricNetworkId(IWorkspace* workspace, TextView name, int32_t* id,
                              int32_t* featureDatasetId = nullptr);
/// Reads KIV_GeomNetworks only, and matches the exact case.
HRESULT GetGeometricNetworkFeatureDatasetID(IWorkspace* workspace, TextView name,
                                            int32_t* featureDatasetId);

HRESULT GetLogicalNetworkId(IWorkspace* workspace, TextView name, int32_t* id);
/// Reads KIV_Networks, whatever the form of the system tables.
HRESULT GetLogicalNetworkParseTable(IWorkspace* workspace, TextView name, int32_t* id);
/// As the form that takes the logical network's id.
HRESULT GetLogicalNetworkTableNames(IWorkspace* workspace, TextView name, StringArray& names,
                                    bool simple);

/// Whether the class is in a geometric network; false also when there is no such class.
HRESULT ClassInNetwork(IWorkspace* workspace, TextView className, VARIANT_BOOL* inNetwork);

}  // namespace KivCoreUtil

}  // namespace morvath
