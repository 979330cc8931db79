#pragma once

// Building a new sync replica in memory from a description and the name mappings of its
// datasets. Nothing is stored: registering it is the caller's next step.

#include "morvath/model/enums/replica_types.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KIVSyncReplicationUtil {

/// The replica is named and its datasets identified on this side: the parent workspace for a
/// parent, the child workspace otherwise. A dataset comes in when the description holds it; a
/// topology or parcel dataset only with a usable entry of `controllers` (for a child, as named
/// in the child workspace), and then with its identity and layer alone. Generations go to the
/// replica or to each dataset by the sync model. On failure nothing is handed out.
HRESULT GenerateSyncReplica(TextView name, IWorkspace* parentWorkspace, IWorkspace* childWorkspace,
                            IReplicaDescription* description, IEnumNameMapping* mappings,
                            IGPSyncDatasets* controllers, double firstDate, double secondDate,
                            int64_t firstGen, int64_t secondGen, int16_t shortValue,
                            qeltSyncModel syncModel, qeltReplicaRole role, TextView secondText,
                            TextView thirdText, TextView fourthText,
                            qeltSyncDirection syncDirection, IGPSyncReplica** replica);

}  // namespace morvath::KIVSyncReplicationUtil
