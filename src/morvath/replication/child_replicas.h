#pragma once

// The child side of a replica: described from the parent's replica, and registered in the child
// workspace, which is readied for synchronisation.

#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVReplicationUtil {

/// Registers the replica that a GP replica describes; a replica of that GUID already there is
/// refused.
HRESULT RegisterChildReplica(IGPReplica* definition, IWorkspace* workspace);
/// All or nothing: any failure after the registration began unregisters the replica again.
HRESULT RegisterChildReplica(IReplica* replica, IWorkspace* workspace,
                             VARIANT_BOOL localTargetNames);

/// The GP replica of the child side, without the parent's credentials.
HRESULT GetChildReplicaFromParentReplica(IReplica* parent, IGPReplica** child);

HRESULT RegisterReplicaDatasetsAsVersioned(IReplica* replica, IWorkspace* workspace);

/// The description's flag of one of the replica's datasets; false where there is none.
bool GetDescriptionDatasetFlag(IReplica* replica, IReplicaDataset* dataset);

}  // namespace morvath::KIVReplicationUtil
