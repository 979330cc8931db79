#pragma once

// The item-catalog records of sync replicas and their datasets; there is no table form of them.
// None opens a transaction.

#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVSyncReplicationUtil {

/// Adds the sync replica's item and gives its catalog id.
HRESULT WriteSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica, int32_t* id);
/// One item for each dataset, tied to the dataset's own item.
HRESULT WriteSyncDatasets(IWorkspace* workspace, IGPSyncDatasets* datasets,
                          IGPSyncReplica* replica);
HRESULT DeleteSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica);
HRESULT DeleteSyncDatasets(IWorkspace* workspace, IGPSyncReplica* replica);
HRESULT UpdateSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica, bool updateNames);
HRESULT UpdateSyncDatasets(IWorkspace* workspace, TextView guid, IGPSyncDatasets* datasets);
HRESULT GetSyncDatasets(TextView guid, int32_t id, IWorkspace* workspace,
                        IGPSyncDatasets** datasets);

}  // namespace morvath::KIVSyncReplicationUtil
