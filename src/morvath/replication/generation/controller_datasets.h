#pragma once

// Topologies and parcel datasets control other datasets. A sync replica takes one in only from a
// list of controller datasets that gives it a layer: a layer id of 0 or more and a layer text.

#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"

namespace morvath::KIVSyncReplicationUtil {

/// Topologies and parcel datasets.
bool ControllerDatasetSupportsSync(qeltDatasetType type);

/// Copies of the controller datasets of the list (id, layer id, name, layer text and type).
/// S_FALSE, and no list, for an empty list; E_INVALIDARG for a null one.
HRESULT GetControllerDatasetsForSync(const IGPSyncDatasetsPtr& datasets,
                                     IGPSyncDatasets** controllers);

/// The layer of the first entry of that type whose name is `name` in any case. S_FALSE, a layer
/// id of -1 and an empty text when there is none.
HRESULT FindControllerSyncDataset(IGPSyncDatasets* controllers, TextView name, qeltDatasetType type,
                                  int32_t* layerId, BString& layerText);

/// The entries in the same order with their names as the child workspace qualifies their table
/// part, with their types and layers, and without dataset ids. S_FALSE, and no list, for an empty
/// list; E_POINTER for a workspace without SQL syntax or, for the child, table naming.
HRESULT TranslateControllerDatasetsToChild(IGPSyncDatasets* controllers, IWorkspace* parent,
                                           IWorkspace* child, IGPSyncDatasets** translated);

}  // namespace morvath::KIVSyncReplicationUtil
