#pragma once

// Registering a sync replica under a name that may already be taken, and moving a server-side
// sync replica's generations on to the database's clock.

#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVSyncReplicationUtil {

/// "<prefix>_<milliseconds>" from the prefix cut to 13 characters and the database's clock, the
/// first of `attempts` candidates that no replica of the workspace is named. E_FAIL when each was
/// taken; E_POINTER for a workspace without a clock or replica registry.
HRESULT GenerateUniqueReplicaName(IWorkspace* workspace, int32_t attempts, TextView prefix,
                                  BSTR* name);
/// Registers the replica and, for as many `reattempts` as needed while its name is taken, renames
/// it with a unique name (`nameAttempts` candidates each) and registers it again. The replica
/// keeps the last name tried; the answer is the last registration's.
HRESULT RegisterSyncReplicaWithReattempts(IWorkspace* workspace, IGPSyncReplica* replica,
                                          int32_t reattempts, int32_t nameAttempts, int32_t* id);
/// Sets the server generation of a replica whose other side is a server, and of each of its
/// datasets, to the database's clock, and keeps the value before as the sibling generation.
/// Only the objects change.
HRESULT FixGenerationNumbers(IWorkspace* workspace, IGPSyncReplica* replica);

}  // namespace morvath::KIVSyncReplicationUtil
