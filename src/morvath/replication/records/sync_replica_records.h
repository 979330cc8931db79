#pragma once

// The item-catalog records of sync replicas and their datasets; there is no table form of them,
// and each operation answers kErrorNotSupported for a workspace in the older form. None opens a
// transaction.

#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVSyncReplicationUtil {

/// Adds the sync replica's item under the workspace and gives its catalog id (0 on failure).
HRESULT WriteSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica, int32_t* id);
/// One item for each dataset, tied to the dataset's own item.
HRESULT WriteSyncDatasets(IWorkspace* workspace, IGPSyncDatasets* datasets,
                          IGPSyncReplica* replica);
HRESULT DeleteSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica);
HRESULT DeleteSyncDatasets(IWorkspace* workspace, IGPSyncReplica* replica);
/// Rewrites the item's definition from the replica, and with `updateNames` its names too.
HRESULT UpdateSyncReplica(IWorkspace* workspace, IGPSyncReplica* replica, bool updateNames);
/// Rewrites the definition of each stored dataset that a given dataset matches: by its whole name
/// in any case, or else by its table part where that is unique among both the given and the
/// stored datasets. A stored dataset without a match stays as it was.
HRESULT UpdateSyncDatasets(IWorkspace* workspace, TextView guid, IGPSyncDatasets* datasets);
/// The datasets of the replica with that GUID, in braces or not; the id is not used.
HRESULT GetSyncDatasets(TextView guid, int32_t id, IWorkspace* workspace,
                        IGPSyncDatasets** datasets);

}  // namespace morvath::KIVSyncReplicationUtil
