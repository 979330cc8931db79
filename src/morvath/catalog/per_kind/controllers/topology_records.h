#pragma once

// The rows of KIV_Topologies. The two lookups also serve a workspace with an item catalog.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// S_FALSE and -1 when there is none. The table wants the name exactly as it is stored.
/// `featureDatasetId` may be null.
HRESULT GetTopologyID(IWorkspace* workspace, TextView name, int32_t* id,
                      int32_t* featureDatasetId = nullptr);

/// The topology that owns a private table such as T_5_DirtyAreas; E_FAIL when none does. An item
/// catalog gives the topology in which the class of that name takes part.
HRESULT GetTopologyName(IWorkspace* workspace, TextView tableName, BSTR* topologyName);

HRESULT AlterTopologyRecord_DatasetID(IWorkspace* workspace, int32_t id, int32_t featureDatasetId);

}  // namespace KivCoreUtil

}  // namespace morvath
