#pragma once

// The versions that replication makes carry the replica's id, and a running sync count from 0, in
// their names.

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/enums/replica_types.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVReplicationUtil {

/// The marker of a version's name while a replica moves to a new id.
inline constexpr char16_t kTemporaryVersionSuffix[] = u"_TMP_";

String MakeReplicationSyncSendName(int32_t replicaId, int32_t syncCount);
String MakeReplicationSyncReceiveName(int32_t replicaId, int32_t syncCount);
String MakeReplicationSyncReceiveRecName(int32_t replicaId, int32_t syncCount);
/// The reconcile version of a receive version: "SYNC_RECEIVE_REC_" and what follows the receive
/// name's first 13 characters.
String MakeReplicationSyncReceiveRecName(TextView receiveName);
/// "%s_%ld" of the name and the id.
String MakeReplicationChangesVersionName(int32_t replicaId, TextView name);

/// "%s_SYNC_%ld" of the upper-cased name and the id; "SYNC_%ld" without a name.
HRESULT GetReplicaSyncVersionName(TextView name, int32_t replicaId, qeltReplicaType type,
                                  BSTR* versionName);

/// The first sync count whose receive version does not exist: S_FALSE for 0. With an owner the
/// names are looked for qualified with it.
HRESULT FindSyncReceiveLastSyncCount(IWorkspace* workspace, int32_t replicaId, int32_t* count);
HRESULT FindSyncReceiveLastSyncCount(IWorkspace* workspace, int32_t replicaId, TextView owner,
                                     int32_t* count);

/// The database state of the send version of a sync count; -1 until it is found.
HRESULT GetSyncSendStateId(IWorkspace* workspace, int32_t replicaId, int32_t syncCount,
                           int32_t* stateId);

/// The error table of a topology for points, lines or polygons: "T_<id>_PointErrors" and the like.
/// E_INVALIDARG for any other kind of shape.
HRESULT GetTopologyErrorName(qeltGeometryType type, int32_t topologyId, BSTR* name);

/// The latest receive version of the replica whose id ends a conflict version's name. S_FALSE
/// when there is none, or only the first.
HRESULT GetReceiveVersionFromConflictVersion(TextView conflictVersion, IWorkspace* workspace,
                                             BSTR* receiveVersion);

/// Refreshes a version with its held mark cleared for the refresh, and sets the mark again when the
/// refresh fails. S_OK in every case.
HRESULT RefreshVersion(IVersion* version);

/// Whether a version is the changes version or a sync version of a replica, and of which. S_FALSE
/// when it is none; the outs are then false, null and -1.
HRESULT IsVersionReferencedByReplica(IWorkspace* workspace, TextView version,
                                     VARIANT_BOOL* referenced, BSTR* replicaName,
                                     BSTR* replicaVersion, int32_t* replicaId);

}  // namespace morvath::KIVReplicationUtil
