#pragma once

// The replicas that hold a dataset. Each function answers S_FALSE when there is none, and then
// leaves `replicaIds` as it is. The item catalog knows a dataset by its id alone; the older tables
// need its type too, and have no synchronisation replicas: asking for those is kErrorNotSupported.

#include <cstdint>

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ILongArray;
struct IWorkspace;

namespace KivCoreUtil {

HRESULT IsReferencedByReplica(IWorkspace* workspace, qeltDatasetType type, int32_t datasetId);
HRESULT IsReferencedBySyncReplica(IWorkspace* workspace, qeltDatasetType type, int32_t datasetId);

HRESULT GetReplicasByDataset(IWorkspace* workspace, qeltDatasetType type, int32_t datasetId,
                             ILongArray** replicaIds);
HRESULT GetSyncReplicasByDataset(IWorkspace* workspace, qeltDatasetType type, int32_t datasetId,
                                 ILongArray** replicaIds);

}  // namespace KivCoreUtil

}  // namespace morvath
