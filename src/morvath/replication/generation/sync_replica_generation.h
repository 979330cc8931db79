#pragma once

// Building a new sync replica in memory from a description and the name mappings of its
// datasets. Nothing is stored: registering it is the caller's next step.

#include "morvath/model/enums/replica_types.h"
#include "morvath/model/naming/name_mapping.h"
#include "morvath/model/replicas/gp_replica_description.h"
#include "morvath/model/replicas/replica_definitions.h"
#include "morvath/model/replicas/replica_description.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath {
struct ILongArray;
struct ILongLongArray;
}  // namespace morvath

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

/// As GenerateSyncReplica, over data that is already where the replica lives: one workspace, in
/// which the replica is named as a parent's, and generations that the caller knows. The server
/// generation is set when above 0, its sibling for a server target when 0 or more; each layer
/// takes the generations of the first position of its id in the three parallel arrays, which are
/// read only for the per-layer model and only when their lengths agree. No local generations.
HRESULT GenerateSyncReplicaForExistingData(
    TextView name, IWorkspace* workspace, IReplicaDescription* description,
    IEnumNameMapping* mappings, IGPSyncDatasets* controllers, double firstDate, double secondDate,
    int64_t serverGen, int64_t serverSiblingGen, ILongArray* layerIds,
    ILongLongArray* layerServerGens, ILongLongArray* layerServerSiblingGens, int16_t shortValue,
    qeltSyncModel syncModel, qeltReplicaRole role, TextView secondText, TextView thirdText,
    TextView fourthText, qeltSyncDirection syncDirection, IGPSyncReplica** replica);

/// As GenerateSyncReplica, from a geoprocessing description: the sync datasets follow the
/// description's datasets that the mappings also hold (by name and type, without regard to case),
/// each with the values of its own entry; a relationship class only when it keeps its
/// relationships in a table. Controller datasets are taken like any other; the attachments sync
/// direction is the caller's, and the replica gets no marker of unflagged datasets. E_FAIL for a
/// description without a list of datasets.
HRESULT GenerateLayerCentricSyncReplica(
    TextView name, IWorkspace* parentWorkspace, IWorkspace* childWorkspace,
    IGPReplicaDescription* description, IEnumNameMapping* mappings, double firstDate,
    double secondDate, int64_t firstGen, int64_t secondGen, int16_t shortValue,
    qeltSyncModel syncModel, qeltReplicaRole role, TextView secondText, TextView thirdText,
    TextView fourthText, qeltSyncDirection syncDirection,
    qeltAttachmentsSyncDirection attachmentsSyncDirection, IGPSyncReplica** replica);

}  // namespace morvath::KIVSyncReplicationUtil
