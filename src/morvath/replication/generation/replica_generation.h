#pragma once

// Building a new replica in memory from a description and the name mappings of its datasets.
// Nothing is stored: registering the replica is the caller's next step.

#include "morvath/model/enums/replica_types.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/replicas/replica.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVReplicationUtil {

/// One-way replicas (2) and one-way archives (8) take the owner of their name and their
/// datasets' identities from the source workspace; every other type from the target workspace,
/// which then records the source as the sibling. A name without an owner is qualified with the
/// connected user; a name that has one keeps it. Without a version name the version is the
/// replica's name. Datasets that a versioned replica can't carry (a raster class not registered
/// as versioned) are left out. On failure nothing is handed out.
HRESULT GenerateReplica(IWorkspace* sourceWorkspace, IReplicaDescription* description,
                        IEnumNameMapping* mappings, TextView replicaName, double creationDate,
                        IWorkspace* targetWorkspace, TextView versionName, qeltReplicaType type,
                        qeltReplicaAccessType accessType,
                        qeltReplicaReconcilePolicyType reconcilePolicy, qeltReplicaState state,
                        IReplica** replica);

}  // namespace morvath::KIVReplicationUtil
