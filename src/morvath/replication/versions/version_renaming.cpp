/*
 * Renames a replica's versions from one id to another in two steps, with a VersionMoves carrying
 * the state between the calls. The rename functions find each version under its old name, give it
 * the final name plus marker, and record it in both members of the moves. After a failure
 * UndoReplicaVersionNames takes the old names from there; after success FinishVersionNames strips
 * the marker from everything in `moved`. FindUnfinishedVersionNames feeds the same map with
 * versions left marked by an interrupted pass, so that one finishing call covers them too.
 */
#include "morvath/replication/versions/version_renaming.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/errors/versioning.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/versions/version_names.h"

namespace morvath::KIVReplicationUtil {
namespace {

constexpr int32_t kChangesVersionKind = 3;
constexpr int32_t kReceiveNamesTried = 20;

/// Finds a version by its unqualified name, qualified with the owner where there is one.
class VersionFinder {
 public:
  VersionFinder(IWorkspace* workspace, TextView owner)
      : versions_(workspace), syntax_(workspace), owner_(owner) {}

  bool CanFind() const { return versions_; }

  // S_OK guarantees a version that isn't null: a lookup that succeeds without one is turned into
  // "not found". Callers rely on this when they dereference the result for Move.
  HRESULT Find(TextView name, IVersionPtr& version) const {
    version = nullptr;
    if (!versions_) return E_NOINTERFACE;
    BString qualified(name);
    if (!owner_.empty()) {
      if (!syntax_) return E_NOINTERFACE;
      RETURN_IF_FAILED(syntax_->QualifyTableName({}, owner_, name, &qualified));
    }
    RETURN_IF_FAILED(versions_->FindVersion(qualified, &version));
    return version ? S_OK : kErrorVersionNotFound;
  }

 private:
  IVersionedWorkspacePtr versions_;
  ISQLSyntaxPtr syntax_;
  String owner_;
};

HRESULT Move(IVersion& version, const String& oldName, const String& finalName,
             VersionMoves& moves) {
  const String temporary = finalName + kTemporaryVersionSuffix;
  // The rename comes before the bookkeeping, so a version whose rename fails is never recorded and
  // the undo leaves it alone. Going from id 4 to 9, SYNC_SEND_4_0 becomes SYNC_SEND_9_0_TMP_; the
  // marker keeps it apart from a SYNC_SEND_9_0 that another replica may still hold.
  RETURN_IF_FAILED(version.put_VersionName(temporary));
  moves.moved[oldName] = &version;
  moves.newNames.emplace_back(oldName, temporary);
  return S_OK;
}

/// Renames a version that may be missing.
HRESULT MoveIfThere(const VersionFinder& finder, const String& oldName, const String& finalName,
                    VersionMoves& moves) {
  IVersionPtr version;
  if (FAILED(finder.Find(oldName, version))) {
    SetErrorInfo(0, nullptr);
    return S_OK;
  }
  return Move(*version, oldName, finalName, moves);
}

String SyncVersionName(TextView name, int32_t id) {
  BString text;
  // GetReplicaSyncVersionName picks its form without a name by null and not by empty, hence the
  // null view for an empty name. The name "Roads" with id 4 gives ROADS_SYNC_4.
  GetReplicaSyncVersionName(name.empty() ? TextView() : name, id, qeltReplicaTypeCheckOut, &text);
  return String(text);
}

bool KeepsChangesVersion(IReplica* replica) {
  return ValueOf(IReplica2Ptr(replica), &IReplica2::get_SyncVersionKind) == kChangesVersionKind;
}

}  // namespace

HRESULT RenameReplicaVersions(IWorkspace* workspace, IReplica* replica, int32_t oldId,
                              int32_t newId, VersionMoves& moves) {
  if (!replica) return E_INVALIDARG;
  // A check-out has one sync version, named after the replica, in place of numbered send and
  // receive versions.
  if (ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay) ==
      qeltReplicaTypeCheckOut) {
    return RenameReplicaSyncVersion(workspace, replica, oldId, newId, moves);
  }
  const IReplica2Ptr extended(replica);
  const int32_t myGen = ValueOf(extended, &IReplica2::get_MyGen, -1);
  const String owner = TextOf(replica, &IReplica::get_Owner);
  const VersionFinder finder(workspace, owner);

  // The receive and reconcile versions move once, whether or not a send version exists.
  int32_t receives = 0;
  if (ValueOf(extended, &IReplica2::get_AccessType, qeltReplicaAccessNone) ==
          qeltReplicaBothReadWrite &&
      FAILED(FindSyncReceiveLastSyncCount(workspace, oldId, owner, &receives))) {
    receives = 0;
  }
  // Counting down keeps the versions not yet moved an unbroken run from 0, which is what
  // FindSyncReceiveLastSyncCount needs if the work is stopped and started again. The reconcile
  // version goes first for the same reason: the count rests on the receive names alone.
  for (int32_t count = receives - 1; count >= 0; --count) {
    RETURN_IF_FAILED(MoveIfThere(finder, MakeReplicationSyncReceiveRecName(oldId, count),
                                 MakeReplicationSyncReceiveRecName(newId, count), moves));
    RETURN_IF_FAILED(MoveIfThere(finder, MakeReplicationSyncReceiveName(oldId, count),
                                 MakeReplicationSyncReceiveName(newId, count), moves));
  }
  for (int32_t count = 0; count <= myGen; ++count) {
    RETURN_IF_FAILED(MoveIfThere(finder, MakeReplicationSyncSendName(oldId, count),
                                 MakeReplicationSyncSendName(newId, count), moves));
  }
  if (!KeepsChangesVersion(replica)) return S_OK;
  if (!workspace) return E_INVALIDARG;
  const String name = NameOf(replica);
  const String oldName = MakeReplicationChangesVersionName(oldId, name);
  IVersionPtr changes;
  // Unlike the sync versions, the changes version must exist. A failure here comes after the
  // others have moved; they stay recorded in `moves` for the undo.
  RETURN_IF_FAILED(finder.Find(oldName, changes));
  return Move(*changes, oldName, MakeReplicationChangesVersionName(newId, name), moves);
}

HRESULT RenameReplicaSyncVersion(IWorkspace* workspace, IReplica* replica, int32_t oldId,
                                 int32_t newId, VersionMoves& moves) {
  if (!workspace || !replica) return E_INVALIDARG;
  const String name = NameOf(replica);
  const VersionFinder finder(workspace, TextOf(replica, &IReplica::get_Owner));
  const String oldName = SyncVersionName(name, oldId);
  IVersionPtr version;
  RETURN_IF_FAILED(finder.Find(oldName, version));
  return Move(*version, oldName, SyncVersionName(name, newId), moves);
}

HRESULT UndoReplicaVersionNames(VersionMoves& moves) {
  // Only the renamings in newNames are undone, while `moved` may also hold earlier replicas. The
  // rename functions never empty newNames, so a caller that shares one VersionMoves among replicas
  // must do so between them.
  for (const auto& [oldName, temporary] : moves.newNames) {
    const auto found = moves.moved.find(oldName);
    if (found == moves.moved.end()) continue;
    RETURN_IF_FAILED(found->second->put_VersionName(oldName));
    // Erasing each restored version lets a call after a failure resume: entries already restored
    // are no longer in the map and are skipped.
    moves.moved.erase(found);
  }
  moves.newNames.clear();
  return S_OK;
}

HRESULT FindUnfinishedVersionNames(IWorkspace* workspace, IReplica* replica, int32_t id,
                                   VersionMoves& moves) {
  if (!replica) return E_INVALIDARG;
  const VersionFinder finder(workspace, TextOf(replica, &IReplica::get_Owner));
  if (!finder.CanFind()) return S_OK;
  const String name = NameOf(replica);
  std::vector<String> finals;
  if (ValueOf(replica, &IReplica::get_ReplicaType, qeltReplicaTypeTwoWay) ==
      qeltReplicaTypeCheckOut) {
    finals.push_back(SyncVersionName(name, id));
  } else {
    // FindSyncReceiveLastSyncCount looks up names without the marker, so it can't count these; a
    // fixed range is tried instead. For myGen 1 that makes 40 receive and reconcile names and 2
    // send names, plus the changes version if the replica keeps one.
    for (int32_t count = 0; count < kReceiveNamesTried; ++count) {
      finals.push_back(MakeReplicationSyncReceiveName(id, count));
      finals.push_back(MakeReplicationSyncReceiveRecName(id, count));
    }
    const int32_t myGen = ValueOf(IReplica2Ptr(replica), &IReplica2::get_MyGen, -1);
    for (int32_t count = 0; count <= myGen; ++count) {
      finals.push_back(MakeReplicationSyncSendName(id, count));
    }
    if (KeepsChangesVersion(replica)) finals.push_back(MakeReplicationChangesVersionName(id, name));
  }
  for (const String& final : finals) {
    const String temporary = final + kTemporaryVersionSuffix;
    IVersionPtr version;
    if (FAILED(finder.Find(temporary, version))) {
      SetErrorInfo(0, nullptr);
      continue;
    }
    // The old name is unknown here, so the temporary one is the key. Nothing goes into newNames,
    // which keeps these versions out of the undo.
    moves.moved[temporary] = version;
  }
  return S_OK;
}

HRESULT FinishVersionNames(VersionMoves& moves) {
  constexpr TextView kSuffix = kTemporaryVersionSuffix;
  for (const auto& [oldName, version] : moves.moved) {
    const String current = TextOf(version, &IVersion::get_VersionName);
    // A name without the marker is passed over, so the call can be repeated after a failure.
    // SYNC_SEND_9_0_TMP_ has 18 characters and keeps the first 13, SYNC_SEND_9_0.
    if (!current.ends_with(kSuffix)) continue;
    RETURN_IF_FAILED(version->put_VersionName(current.substr(0, current.size() - kSuffix.size())));
  }
  return S_OK;
}

}  // namespace morvath::KIVReplicationUtil
