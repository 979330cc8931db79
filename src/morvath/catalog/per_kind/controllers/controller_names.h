#pragma once

// The names of the networks and topologies in a feature dataset, and of the classes in them, in
// either form of the system tables. Every function appends to `names`.

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

HRESULT GetGeometricNetworkNames(IWorkspace* workspace, int32_t featureDatasetId,
                                 StringArray& names);
HRESULT GetTopologyNames(IWorkspace* workspace, int32_t featureDatasetId, StringArray& names);
HRESULT GetNetworkDatasetNames(IWorkspace* workspace, int32_t featureDatasetId, StringArray& names);
HRESULT GetUtilityNetworkNames(IWorkspace* workspace, int32_t featureDatasetId, StringArray& names);

/// Reads the older tables, which list geometric networks, topologies and network datasets. Any
/// other type is E_INVALIDARG.
HRESULT GetDatasetNames(IWorkspace* workspace, int32_t featureDatasetId, qeltDatasetType type,
                        StringArray& names);

// An unknown name is kErrorItemNotFound with an item catalog. The older tables just list nothing,
// and want the name exactly as it is stored.
HRESULT GetGeometricNetworkFeatureClassNames(IWorkspace* workspace, TextView networkName,
                                             StringArray& names);
/// `topologyId` spares the item catalog a lookup; -1 when it is not known.
HRESULT GetTopologyFeatureClassNames(IWorkspace* workspace, TextView topologyName,
                                     int32_t topologyId, StringArray& names);

}  // namespace KivCoreUtil

}  // namespace morvath
