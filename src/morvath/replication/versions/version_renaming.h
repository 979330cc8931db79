#pragma once

// Moving a replica's versions to a new replica id, in two phases: each version first gets its
// final name with "_TMP_" after it, and once every replica is moved the marker goes. A failure
// gives this replica's versions their old names back.

#include <map>
#include <vector>

#include "morvath/model/replicas/replica.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVReplicationUtil {

struct VersionMoves {
  /// Each moved version under its old unqualified name.
  std::map<String, IVersionPtr> moved;
  /// The current replica's renamings: old unqualified name, then temporary name.
  std::vector<std::pair<String, String>> newNames;
};

/// Gives the replica's sync versions, and its changes version, their names for `newId` with the
/// marker. Versions that don't exist are passed over, but for a changes version or the sync
/// version of a check-out replica.
HRESULT RenameReplicaVersions(IWorkspace* workspace, IReplica* replica, int32_t oldId,
                              int32_t newId, VersionMoves& moves);
HRESULT RenameReplicaSyncVersion(IWorkspace* workspace, IReplica* replica, int32_t oldId,
                                 int32_t newId, VersionMoves& moves);

/// Gives the current replica's versions their old names back; the first failure is the answer.
HRESULT UndoReplicaVersionNames(VersionMoves& moves);

/// Adds the versions of a replica already at `id` that still carry the marker from a pass that
/// did not finish.
HRESULT FindUnfinishedVersionNames(IWorkspace* workspace, IReplica* replica, int32_t id,
                                   VersionMoves& moves);

/// Removes the trailing marker from every moved version's name.
HRESULT FinishVersionNames(VersionMoves& moves);

}  // namespace morvath::KIVReplicationUtil
