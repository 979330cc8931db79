// A replica's generation numbers and state, the versions its synchronisation uses, and its
// dataset lists.

#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/property_sets.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/replica_columns.h"
#include "morvath/model/versions/version.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/replication/records/persisted_values.h"
#include "morvath/replication/records/replica_records.h"
#include "morvath/replication/records/sync_replica_records.h"
#include "morvath/replication/versions/version_names.h"
#include "morvath/workspace/fdb_workspace.h"
#include "morvath/workspace/replicas/replica_registry.h"

namespace morvath {
namespace {

using KivCoreUtil::AutoTransaction;

// Kept in upper case because it is searched for in a version name that has been upper-cased.
constexpr char16_t kSyncReceive[] = u"SYNC_RECEIVE";

IWorkspace* AsWorkspace(FdbWorkspace& workspace) { return static_cast<IWorkspace*>(&workspace); }

// Commits only if Start returned exactly S_OK. Any other success code means the commit is not this
// code's to make, and S_FALSE reports that the write succeeded but was not committed here.
HRESULT CommitIfOurs(AutoTransaction& transaction, HRESULT started) {
  if (started != S_OK) return S_FALSE;
  return transaction.Commit();
}

/// Rewrites the four values in "RProps", keeping every other key as it was.
HRESULT WriteGenerationsToRow(IWorkspace* workspace, IReplica2& replica) {
  const int32_t id = ValueOf(&replica, &IReplica::get_ReplicaID, -1);
  SystemTable extension(workspace, c_tnReplicasEx);
  SystemRow row;
  const HRESULT found =
      extension.SelectFirst({{c_fnReplicasExRProps}, SqlEquals(c_fnReplicasExReplicaID, id)}, row);
  RETURN_IF_FAILED(found);
  // The extension row must already exist: this function updates it and does not insert one.
  if (found == S_FALSE) return E_FAIL;
  IPropertySetPtr properties;
  RETURN_IF_FAILED(
      KIVReplicationUtil::PropertySetFromBlob(row.Value(c_fnReplicasExRProps), properties));
  // A row whose blob yields no set starts from an empty one, which afterwards holds just the
  // values written here.
  if (!properties) properties = MakePropertySet();
  if (!properties) return REGDB_E_CLASSNOTREG;
  // A generation that cannot be read from the replica is written as -1, the same value
  // RefreshGenerationNumbers starts from.
  RETURN_IF_FAILED(
      properties->SetProperty(u"MyGen", Variant(ValueOf(&replica, &IReplica2::get_MyGen, -1))));
  RETURN_IF_FAILED(
      properties->SetProperty(u"SibGen", Variant(ValueOf(&replica, &IReplica2::get_SibGen, -1))));
  RETURN_IF_FAILED(properties->SetProperty(
      u"SibMyGen", Variant(ValueOf(&replica, &IReplica2::get_SibMyGen, -1))));
  // The state is converted to a plain 32-bit integer so that the variant holds a number, which
  // ApplyReplicaProperties reads back with AsInt32.
  RETURN_IF_FAILED(properties->SetProperty(
      u"ReplicaState",
      Variant(int32_t{ValueOf(&replica, &IReplica2::get_ReplicaState, qeltReplicaState(0))})));
  Variant blob;
  RETURN_IF_FAILED(KIVReplicationUtil::PropertySetToBlob(properties, blob));
  const HRESULT updated =
      extension.UpdateRow({{c_fnReplicasExRProps, blob}}, SqlEquals(c_fnReplicasExReplicaID, id));
  RETURN_IF_FAILED(updated);
  // S_FALSE from the update means no row was changed, and is turned into a failure so that a lost
  // write does not pass for success.
  return updated == S_FALSE ? E_FAIL : S_OK;
}

}  // namespace

// Stores the replica's current numbers, in its catalog record or in its extension row, inside a
// transaction. A caller should test for success rather than for S_OK, since CommitIfOurs answers
// S_FALSE when the commit is left to someone else.
HRESULT FdbWorkspace::WriteGenerationNumbersAndState(IReplica2* replica) {
  if (!replica) return E_INVALIDARG;
  HRESULT asked = S_OK;
  // The answer means something only once `asked` has been checked, because a failed question also
  // has to return some value.
  const bool catalogForm = KeepsCatalog(asked);
  RETURN_IF_FAILED(asked);
  IWorkspace* self = AsWorkspace(*this);
  AutoTransaction transaction{ITransactionsPtr(this)};
  const HRESULT started = transaction.Start();
  RETURN_IF_FAILED(started);
  // A failure returns from here, before the commit is reached.
  RETURN_IF_FAILED(catalogForm
                       ? KIVReplicationUtil::AlterReplicaRecord(self, replica, VARIANT_TRUE, false)
                       : WriteGenerationsToRow(self, *replica));
  return CommitIfOurs(transaction, started);
}

// The opposite direction to WriteGenerationNumbersAndState: reads the stored record and puts its
// numbers on the replica object. Nothing on the replica changes until the record has been read
// successfully.
HRESULT FdbWorkspace::RefreshGenerationNumbers(IReplica2* replica) {
  if (!replica) return E_INVALIDARG;
  const IReplicaImplPtr impl(replica);
  const IReplicaEditPtr edit(replica);
  if (!impl || !edit) return E_NOINTERFACE;
  IWorkspace* self = AsWorkspace(*this);
  // Starting at -1 means that a number the reader leaves untouched reaches the replica as -1 and
  // does not keep its old value.
  int32_t myGen = -1, sibGen = -1, sibMyGen = -1;
  int64_t serverGen = -1;
  Variant myTime, sibTime, sibMyTime;
  KIVReplicationUtil::ReplicaRecordOuts outs;
  outs.myGen = &myGen;
  outs.sibGen = &sibGen;
  outs.sibMyGen = &sibMyGen;
  outs.myTime = &myTime;
  outs.sibTime = &sibTime;
  outs.sibMyTime = &sibMyTime;
  if (KivCatalogUtil::IsCatalogSchema(self)) {
    // The server generation is asked for only in the catalog form. For the older tables
    // `serverGen` keeps its -1, and the last line puts that on the replica.
    outs.serverGen = &serverGen;
    RETURN_IF_FAILED(KIVReplicationUtil::ReadReplicaRecordByGUIDEx(
        self, TextOf(replica, &IReplica::get_ReplicaGuid), outs));
  } else {
    // The older tables find the record by replica id, the catalog by GUID.
    RETURN_IF_FAILED(KIVReplicationUtil::ReadReplicaRecordByID(
        self, ValueOf(replica, &IReplica::get_ReplicaID, -1), outs));
  }
  RETURN_IF_FAILED(impl->put_MyGen(myGen));
  RETURN_IF_FAILED(impl->put_SibGen(sibGen));
  RETURN_IF_FAILED(edit->put_SibMyGen(sibMyGen));
  // Times matter only to a replica that uses archiving. Each one is put only if the record
  // supplied it, so an absent time leaves the replica's present one alone.
  if (FlagOf(IReplicaArchivingPtr(replica), &IReplicaArchiving::get_UseArchiving)) {
    if (!myTime.IsEmpty()) RETURN_IF_FAILED(impl->put_MyTime(myTime));
    if (!sibTime.IsEmpty()) RETURN_IF_FAILED(impl->put_SibTime(sibTime));
    if (!sibMyTime.IsEmpty()) RETURN_IF_FAILED(impl->put_SibMyTime(sibMyTime));
  }
  return impl->put_ServerGen(serverGen);
}

HRESULT FdbWorkspace::IsVersionReferencedByReplica(TextView version, VARIANT_BOOL* referenced,
                                                   BSTR* replicaName, BSTR* replicaVersion,
                                                   int32_t* replicaId) {
  // Only the answer itself must be asked for.
  if (replicaName) *replicaName = nullptr;
  // The outputs get their defaults before any check, so a caller finds defined values in them even
  // when the call fails.
  if (replicaVersion) *replicaVersion = nullptr;
  if (replicaId) *replicaId = 0;
  if (referenced) *referenced = VARIANT_FALSE;
  // This test comes before the pointer test: without version support the answer is E_NOTIMPL even
  // if `referenced` is null.
  if (!Supports<IVersionedWorkspace>(AsWorkspace(*this))) return E_NOTIMPL;
  if (!referenced) return E_POINTER;
  return KIVReplicationUtil::IsVersionReferencedByReplica(AsWorkspace(*this), version, referenced,
                                                          replicaName, replicaVersion, replicaId);
}

// Derives a version name from another by text alone and does not look whether such a version
// exists. The owner is kept, while the database part is left out of the result.
HRESULT FdbWorkspace::GetReplicaReconcileReceiveName(TextView version, BSTR* name) {
  if (!Supports<IVersionedWorkspace>(AsWorkspace(*this))) return E_NOTIMPL;
  RETURN_IF_FAILED(ClearOut(name));
  const ISQLSyntaxPtr syntax(AsWorkspace(*this));
  if (!syntax) return E_NOINTERFACE;
  BString database, owner, table, qualified;
  // Only the table part goes into the name builder; the owner is added again when the result is
  // qualified.
  RETURN_IF_FAILED(syntax->ParseTableName(version, &database, &owner, &table));
  RETURN_IF_FAILED(syntax->QualifyTableName(
      {}, owner, KIVReplicationUtil::MakeReplicationSyncReceiveRecName(table), &qualified));
  return Answer(name, qualified);
}

// Looks upwards from a conflict or replica version for the nearest receive version whose reconcile
// version exists and is not held, and answers with both names. S_FALSE means that no such pair was
// found, and both outputs then stay cleared.
HRESULT FdbWorkspace::GetReplicaReconcileReceiveNames(TextView version, BSTR* receiveVersion,
                                                      BSTR* reconcileVersion) {
  const IVersionedWorkspacePtr versions(AsWorkspace(*this));
  if (!versions) return E_NOTIMPL;
  RETURN_IF_FAILED(ClearOut(receiveVersion, reconcileVersion));
  if (!receiveVersion || !reconcileVersion) return E_POINTER;
  const ISQLSyntaxPtr syntax(AsWorkspace(*this));
  if (!syntax) return E_NOINTERFACE;
  IVersionPtr found;
  // An unknown version is an ordinary "no", not an error.
  if (FAILED(versions->FindVersion(version, &found)) || !found) return S_FALSE;
  const IVersionImplPtr marks(found);
  if (!marks) return S_FALSE;
  const bool isConflict = FlagOf(marks, &IVersionImpl::get_IsConflictVersion);
  // Other kinds of version have no receive version to look for.
  if (!isConflict && !FlagOf(marks, &IVersionImpl::get_IsReplicaVersion)) return S_FALSE;
  IVersionPtr current;
  // The two kinds start differently. For a conflict version the walk begins at the receive version
  // derived from its name, for a replica version at its parent, which must itself be a replica
  // version.
  if (isConflict) {
    BString receive;
    if (KIVReplicationUtil::GetReceiveVersionFromConflictVersion(version, AsWorkspace(*this),
                                                                 &receive) != S_OK ||
        FAILED(versions->FindVersion(receive, &current)) || !current) {
      return S_FALSE;
    }
  } else {
    current = ObjectOf(marks, &IVersionImpl::get_Parent);
    if (!current || !FlagOf(IVersionImplPtr(current), &IVersionImpl::get_IsReplicaVersion)) {
      return S_FALSE;
    }
  }
  // Each turn examines the parent of `current`, not `current` itself. The walk ends at the first
  // parent that is missing, is no replica version or lacks the marker in its name.
  while (current) {
    IVersionPtr parent = ObjectOf(IVersionImplPtr(current), &IVersionImpl::get_Parent);
    if (!parent || !FlagOf(IVersionImplPtr(parent), &IVersionImpl::get_IsReplicaVersion)) {
      return S_FALSE;
    }
    BString database, owner, table;
    RETURN_IF_FAILED(syntax->ParseTableName(TextOf(parent, &IVersion::get_VersionName), &database,
                                            &owner, &table));
    // The search is made on an upper-cased copy so that the case of the stored name does not
    // matter. The reconcile name is built from this copy and is therefore in upper case too.
    String upper(table);
    upper.MakeUpper();
    const int32_t at = upper.Find(kSyncReceive);
    if (at < 0) return S_FALSE;
    BString reconcile;
    // Keeps what follows the marker: the array has 13 characters with its terminator, so 12 are
    // skipped. A table part "SYNC_RECEIVE_7_3" has the marker at 0, leaves "_7_3" and gives
    // "SYNC_RECEIVE_REC_7_3".
    RETURN_IF_FAILED(syntax->QualifyTableName(
        {}, owner, u"SYNC_RECEIVE_REC" + upper.Mid(at + int32_t(std::size(kSyncReceive) - 1)),
        &reconcile));
    IVersionPtr reconciled;
    if (SUCCEEDED(versions->FindVersion(reconcile, &reconciled)) && reconciled) {
      // Refreshed before the test below, so that the held flag is not read from an outdated
      // version object.
      KIVReplicationUtil::RefreshVersion(reconciled);
      if (!FlagOf(IVersionImplPtr(reconciled), &IVersionImpl::get_IsHeld)) {
        RETURN_IF_FAILED(Answer(receiveVersion, TextOf(parent, &IVersion::get_VersionName)));
        return Answer(reconcileVersion, reconcile);
      }
    }
    // The reconcile version is missing or held, so the search moves one generation up.
    current = parent;
  }
  return S_FALSE;
}

HRESULT FdbWorkspace::get_ReplicaDatasetsByName(TextView replicaName,
                                                IEnumReplicaDataset** datasets) {
  RETURN_IF_FAILED(ClearOut(datasets));
  IReplicaPtr replica;
  const HRESULT found = get_ReplicaByName(replicaName, &replica);
  // This passes on S_FALSE as well as errors. Past it a replica is certain to have been found,
  // which the unchecked use of the pointer below relies on.
  if (found != S_OK) return found;
  return IReplicaImplPtr(replica)->get_ReplicaDatasets(datasets);
}

HRESULT FdbWorkspace::get_ReplicaDatasetsByID(int32_t replicaId, IEnumReplicaDataset** datasets) {
  RETURN_IF_FAILED(ClearOut(datasets));
  IReplicaPtr replica;
  const HRESULT found = get_ReplicaByID(replicaId, &replica);
  // As in the lookup by name, anything but S_OK is returned before the replica pointer is used.
  if (found != S_OK) return found;
  return IReplicaImplPtr(replica)->get_ReplicaDatasets(datasets);
}

/// An id that no replica has is S_FALSE, with nothing handed out. `accessible` may be null.
HRESULT FdbWorkspace::GetReplicaDatasets(int32_t replicaId, qeltReplicaDatasetAccessType access,
                                         IReplicaDescription* description,
                                         IEnumReplicaDataset** all,
                                         IEnumReplicaDataset** accessible) {
  // The optional output is cleared separately, since it may be null and must hold a defined value
  // even if the lookup below ends early.
  if (accessible) *accessible = nullptr;
  RETURN_IF_FAILED(ClearOut(all));
  IReplicaPtr replica;
  const HRESULT found = get_ReplicaByID(replicaId, &replica);
  if (found != S_OK) return found;
  return Replicas().GetReplicaDatasets(replica, access, description, all, accessible);
}

HRESULT FdbWorkspace::GetFilteredReplicaDatasets(IEnumReplicaDataset* datasets,
                                                 qeltReplicaType type,
                                                 qeltReplicaDatasetAccessType access,
                                                 IReplicaDescription* description,
                                                 IEnumReplicaDataset** filtered) {
  if (!filtered) return E_POINTER;
  return Replicas().GetFilteredReplicaDatasets(datasets, type, access, description, filtered);
}

// Rebuilds the replica's lists from its description. The present list is fetched first and passed
// along, because SetDatasetLists takes the target names and layer infos from it; without it they
// would be lost in the rebuild.
HRESULT FdbWorkspace::RefreshReplicaDatasets(IReplica* replica) {
  if (!replica) return E_INVALIDARG;
  IEnumReplicaDatasetPtr current;
  RETURN_IF_FAILED(IReplicaImplPtr(replica)->get_ReplicaDatasets(&current));
  return Replicas().SetDatasetLists(replica, current, VARIANT_TRUE);
}

HRESULT FdbWorkspace::GetReplicaDatasets(IReplica* replica, qeltReplicaDatasetAccessType access,
                                         IReplicaDescription* description,
                                         IEnumReplicaDataset** all, IEnumReplicaDataset** second) {
  return Replicas().GetReplicaDatasets(replica, access, description, all, second);
}

HRESULT FdbWorkspace::SetReplicaDatasetTargetName(IEnumReplicaDataset* datasets,
                                                  qeltReplicaType type,
                                                  IGPReplicaDatasets* definitions,
                                                  VARIANT_BOOL bothWays) {
  return Replicas().SetReplicaDatasetTargetName(datasets, type, definitions, bothWays);
}

HRESULT FdbWorkspace::GetGPSyncDatasets(IGPSyncReplica* replica, IGPSyncDatasets** datasets) {
  if (!replica || !datasets) return E_POINTER;
  RETURN_IF_FAILED(ClearOut(datasets));
  HRESULT asked = S_OK;
  // Sync replicas exist only in the catalog form. If the question itself failed, that error is
  // returned instead of "not supported".
  if (!KeepsCatalog(asked)) return FAILED(asked) ? asked : kErrorNotSupported;
  return KIVSyncReplicationUtil::GetSyncDatasets(TextOf(replica, &IGPSyncReplica::get_ReplicaGuid),
                                                 ValueOf(replica, &IGPSyncReplica::get_ID, -1),
                                                 AsWorkspace(*this), datasets);
}

}  // namespace morvath
