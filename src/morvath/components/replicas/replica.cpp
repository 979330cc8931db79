// A replica as a workspace hands it out: what is stored of it, and where it lives.

#include "morvath/components/replicas/stored_replica.h"
#include "morvath/model/replicas/replica_dataset.h"
#include "morvath/model/replicas/sync_data_options.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/weak_ptr.h"
#include "morvath/replication/records/connection_info.h"

namespace morvath {
namespace {

// A replica in memory. What a catalog definition also holds sits in state_; the workspace, the
// dataset lists and the other fields beside it belong to this object alone. A definition made from
// the replica receives state_ only, so a value that has to survive that trip must be a field of
// StoredReplica. Several interfaces reach the same fields, and a change through one shows through
// the others.
class Replica final : public Implements<IReplica2, IReplicaEdit, IReplicaImpl, IReplicaGuid,
                                        IReplicaArchiving, ISyncDataOptionsImpl> {
 public:
  // ---- IReplica

  HRESULT get_ReplicaID(int32_t* id) override { return Answer(id, state_.id); }
  HRESULT get_Name(BSTR* name) override { return Answer(name, state_.name); }
  HRESULT get_Owner(BSTR* owner) override { return Answer(owner, state_.owner); }
  HRESULT get_Version(BSTR* version) override { return Answer(version, state_.version); }
  HRESULT get_ParentID(int32_t* id) override { return Answer(id, state_.parentId); }
  HRESULT get_ReplicaDate(double* date) override { return Answer(date, state_.date); }
  HRESULT get_ReplicaGuid(BSTR* guid) override { return Answer(guid, state_.guid); }
  HRESULT get_Description(IReplicaDescription** description) override {
    return Answer(description, state_.description);
  }
  // Answers the name object that Init made or putref_ConnectionInfo set. It is not worked out from
  // the connection text on request, so a later put_ConnectionText does not change it.
  HRESULT get_ConnectionInfo(IWorkspaceName** info) override {
    return Answer(info, connectionInfo_);
  }
  HRESULT get_ReplicaType(qeltReplicaType* type) override { return Answer(type, state_.type); }

  // ---- IReplica2

  HRESULT get_MyGen(int32_t* gen) override { return Answer(gen, state_.myGen); }
  HRESULT get_SibGen(int32_t* gen) override { return Answer(gen, state_.sibGen); }
  HRESULT get_SibMyGen(int32_t* gen) override { return Answer(gen, state_.sibMyGen); }
  HRESULT get_AccessType(qeltReplicaAccessType* type) override {
    return Answer(type, state_.accessType);
  }
  HRESULT get_ReconcilePolicy(qeltReplicaReconcilePolicyType* policy) override {
    return Answer(policy, state_.reconcilePolicy);
  }
  HRESULT get_ReplicaState(qeltReplicaState* state) override { return Answer(state, state_.state); }

  /// The parent connection becomes a workspace name when the stored text makes one.
  HRESULT Init(IGPReplica* definition, IWorkspace* workspace) override {
    // The workspace, unlike the definition, is not checked: it is held weakly and not used in this
    // method.
    if (!definition) return E_POINTER;
    StoredReplica stored;
    // Accepts only a definition that is a GPReplica, and gives E_INVALIDARG for another class. The
    // result is a copy, so the replica and the definition can be changed apart from each other.
    RETURN_IF_FAILED(StoredReplicaOf(definition, stored));
    IWorkspaceNamePtr info;
    // Text that makes no workspace name does not fail the call. The replica is still set up,
    // get_ConnectionInfo has no name to answer with, and get_ConnectionText still gives the text
    // as it was stored. Empty text is not tried at all.
    if (!stored.connectionText.empty() &&
        FAILED(
            KIVReplicationUtil::GetWorkspaceFromConnectionString(stored.connectionText, &info))) {
      // Drops whatever the failed call may have left in the pointer, so that connectionInfo_ holds
      // either a complete name or null.
      info = nullptr;
    }
    // The members change only from here on, after the last step that can return an error, so a
    // failed Init leaves the replica as it was. The connection text has to be read before this
    // move. The dataset lists and the other fields outside state_ keep what they held before the
    // call.
    state_ = std::move(stored);
    connectionInfo_ = info;
    workspace_ = WeakPtr<IWorkspace>(workspace);
    return S_OK;
  }

  HRESULT get_SyncVersionKind(int32_t* kind) override {
    return Answer(kind, state_.syncVersionKind);
  }
  HRESULT get_ConnectionText(BSTR* text) override { return Answer(text, state_.connectionText); }

  // ---- IReplicaEdit

  HRESULT put_ReplicaID(int32_t id) override { return Keep(state_.id, id); }
  HRESULT put_Name(TextView name) override { return Keep(state_.name, name); }
  HRESULT put_Owner(TextView owner) override { return Keep(state_.owner, owner); }
  HRESULT put_Version(TextView version) override { return Keep(state_.version, version); }
  HRESULT put_ParentID(int32_t id) override { return Keep(state_.parentId, id); }
  HRESULT put_ReplicaDate(double date) override { return Keep(state_.date, date); }
  HRESULT put_ReplicaGuid(TextView guid) override { return Keep(state_.guid, guid); }
  HRESULT putref_Description(IReplicaDescription* description) override {
    return Keep(state_.description, description);
  }
  // Sets the name object only. The connection text in state_ stays as it is, and the text is what
  // a definition made from this replica takes along.
  HRESULT putref_ConnectionInfo(IWorkspaceName* info) override {
    return Keep(connectionInfo_, info);
  }
  // Changes the text without making a workspace name of it; only Init does that. A caller that
  // wants both to agree sets both.
  HRESULT put_ConnectionText(TextView text) override { return Keep(state_.connectionText, text); }
  HRESULT put_ReplicaType(qeltReplicaType type) override { return Keep(state_.type, type); }
  HRESULT put_SibMyGen(int32_t gen) override { return Keep(state_.sibMyGen, gen); }
  HRESULT put_AccessType(qeltReplicaAccessType type) override {
    return Keep(state_.accessType, type);
  }
  HRESULT put_ReconcilePolicy(qeltReplicaReconcilePolicyType policy) override {
    return Keep(state_.reconcilePolicy, policy);
  }
  // The filtered lists are held apart from the list that putref_ReplicaDatasets sets. Setting one
  // neither filters nor clears another.
  HRESULT putref_FilteredDatasets(IEnumReplicaDataset* datasets) override {
    return Keep(filteredDatasets_, datasets);
  }
  HRESULT putref_FilteredTables(IEnumReplicaDataset* tables) override {
    return Keep(filteredTables_, tables);
  }
  HRESULT get_FilteredDatasets(IEnumReplicaDataset** datasets) override {
    return Answer(datasets, filteredDatasets_);
  }
  HRESULT get_FilteredTables(IEnumReplicaDataset** tables) override {
    return Answer(tables, filteredTables_);
  }

  // ---- IReplicaImpl

  /// Null once the workspace is gone: the replica does not keep it alive.
  HRESULT get_Workspace(IWorkspace** workspace) override {
    return Answer(workspace, workspace_.Get());
  }
  HRESULT putref_Workspace(IWorkspace* workspace) override {
    // Takes a weak reference, as Init does, so the caller must keep the workspace alive for as
    // long as the replica is to reach it.
    workspace_ = WeakPtr<IWorkspace>(workspace);
    return S_OK;
  }
  HRESULT get_ReplicaDatasets(IEnumReplicaDataset** datasets) override {
    return Answer(datasets, datasets_);
  }
  HRESULT putref_ReplicaDatasets(IEnumReplicaDataset* datasets) override {
    return Keep(datasets_, datasets);
  }
  // The generation numbers are stored as given. No order between them is checked here, so a caller
  // may lower one as well as raise it.
  HRESULT put_MyGen(int32_t gen) override { return Keep(state_.myGen, gen); }
  HRESULT put_SibGen(int32_t gen) override { return Keep(state_.sibGen, gen); }
  HRESULT put_ServerGen(int64_t gen) override { return Keep(state_.serverGen, gen); }
  HRESULT put_SyncPolicy(int32_t policy) override { return Keep(state_.syncPolicy, policy); }
  HRESULT put_ReplicaState(qeltReplicaState state) override { return Keep(state_.state, state); }
  HRESULT get_MyTime(VARIANT* time) override { return Answer(time, state_.myTime); }
  // The three times are variants, not dates, so an empty value can be told apart from a time. They
  // are part of state_ and go along into a definition, where GetTimes answers them together.
  HRESULT put_MyTime(const VARIANT& time) override { return Keep(state_.myTime, Variant(time)); }
  HRESULT get_SibTime(VARIANT* time) override { return Answer(time, state_.sibTime); }
  HRESULT put_SibTime(const VARIANT& time) override { return Keep(state_.sibTime, Variant(time)); }
  HRESULT get_SibMyTime(VARIANT* time) override { return Answer(time, state_.sibMyTime); }
  HRESULT put_SibMyTime(const VARIANT& time) override {
    return Keep(state_.sibMyTime, Variant(time));
  }
  HRESULT get_InTransportFile(VARIANT_BOOL* value) override {
    return Answer(value, state_.inTransportFile);
  }
  HRESULT put_InTransportFile(VARIANT_BOOL value) override {
    return Keep(state_.inTransportFile, !!value);
  }
  HRESULT get_ResolveDSNameConflicts(VARIANT_BOOL* value) override {
    return Answer(value, state_.resolveNameConflicts);
  }
  HRESULT put_ResolveDSNameConflicts(VARIANT_BOOL value) override {
    return Keep(state_.resolveNameConflicts, !!value);
  }
  HRESULT get_ServerGen(int64_t* gen) override { return Answer(gen, state_.serverGen); }
  HRESULT get_SyncPolicy(int32_t* policy) override { return Answer(policy, state_.syncPolicy); }
  HRESULT get_MatchesNamesBothWays(VARIANT_BOOL* value) override {
    return Answer(value, matchesNamesBothWays_);
  }
  // Held outside state_, so a replica set up from a definition does not receive it, and it reads
  // false until it is set here.
  HRESULT put_MatchesNamesBothWays(VARIANT_BOOL value) override {
    return Keep(matchesNamesBothWays_, !!value);
  }
  HRESULT put_SyncVersionKind(int32_t kind) override { return Keep(state_.syncVersionKind, kind); }
  HRESULT get_FirstDescriptionObject(IUnknown** object) override {
    return Answer(object, firstDescriptionObject_);
  }
  HRESULT putref_FirstDescriptionObject(IUnknown* object) override {
    return Keep(firstDescriptionObject_, object);
  }
  // This direction belongs to the replica object. The replica description has a direction of its
  // own, and neither setter changes the other.
  HRESULT get_AttachmentsSyncDirection(qeltAttachmentsSyncDirection* direction) override {
    return Answer(direction, attachmentsSyncDirection_);
  }
  HRESULT put_AttachmentsSyncDirection(qeltAttachmentsSyncDirection direction) override {
    return Keep(attachmentsSyncDirection_, direction);
  }
  HRESULT get_TargetServerSetting(int32_t* setting) override {
    return Answer(setting, targetServerSetting_);
  }
  HRESULT put_TargetServerSetting(int32_t setting) override {
    return Keep(targetServerSetting_, setting);
  }
  HRESULT get_SecondDescriptionObject(IUnknown** object) override {
    return Answer(object, secondDescriptionObject_);
  }
  HRESULT putref_SecondDescriptionObject(IUnknown* object) override {
    return Keep(secondDescriptionObject_, object);
  }

  // ---- ISyncDataOptionsImpl

  HRESULT put_SyncDataOptions(int64_t options) override { return Keep(syncDataOptions_, options); }
  HRESULT get_SyncDataOptions(int64_t* options) override {
    return Answer(options, syncDataOptions_);
  }

  // ---- IReplicaGuid

  HRESULT get_BareGuid(BSTR* guid) override { return Answer(guid, state_.guid); }
  // Writes the same field as put_ReplicaGuid, with no change of form in between: text put through
  // either interface is what both getters then read.
  HRESULT put_BareGuid(TextView guid) override { return Keep(state_.guid, guid); }

  // ---- IReplicaArchiving

  HRESULT get_UseArchiving(VARIANT_BOOL* value) override {
    return Answer(value, state_.useArchiving);
  }
  HRESULT put_UseArchiving(VARIANT_BOOL value) override {
    return Keep(state_.useArchiving, !!value);
  }

  // For StoredReplicaOf below, which copies from it. The reference is into the live replica, so it
  // must not be held past the replica's life.
  const StoredReplica& State() const { return state_; }

 private:
  // Holds some fields that no method here reads, such as the role. They are carried along, so a
  // role set on a definition is still there after a trip through a replica.
  StoredReplica state_;
  IWorkspaceNamePtr connectionInfo_;
  WeakPtr<IWorkspace> workspace_;
  IEnumReplicaDatasetPtr datasets_;
  IEnumReplicaDatasetPtr filteredDatasets_;
  IEnumReplicaDatasetPtr filteredTables_;
  bool matchesNamesBothWays_ = false;
  IUnknownPtr firstDescriptionObject_;
  IUnknownPtr secondDescriptionObject_;
  // This and the fields below start at these values for each new replica, and Init does not set
  // them from the definition.
  qeltAttachmentsSyncDirection attachmentsSyncDirection_ = qeltAttachmentsSyncDirectionUndefined;
  int32_t targetServerSetting_ = -1;
  int64_t syncDataOptions_ = 0;
};

// Makes the class available under its class id; the class itself is visible in this source only,
// so other code gets a replica through that id and its interfaces.
const auto kRegistered = RegisterClass<Replica>(kReplicaClass);

}  // namespace

// The way from a replica to its stored form, used by GPReplica::InitFromReplica. It needs the
// concrete class, because the interfaces do not expose the struct; a replica implemented by
// another class gives E_INVALIDARG.
HRESULT StoredReplicaOf(IReplica* replica, StoredReplica& stored) {
  const Replica* ours = ImplementationOf<Replica>(replica);
  return ours ? CopyStoredReplica(ours->State(), stored) : E_INVALIDARG;
}

}  // namespace morvath
