#pragma once

#include "morvath/model/enums/replica_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumReplicaDataset;
struct IGPReplica;
struct IReplicaDescription;
struct IWorkspace;
struct IWorkspaceName;

/// A copy of some datasets that exchanges changes with its sibling in another workspace.
struct IReplica : IUnknown {
  static constexpr GUID kId = "{C475452C-72F3-4277-9FB7-FD8099665CEC}"_guid;

  virtual HRESULT get_ReplicaID(int32_t* id) = 0;
  /// Qualified with the owner.
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT get_Owner(BSTR* owner) = 0;
  virtual HRESULT get_Version(BSTR* version) = 0;
  virtual HRESULT get_ParentID(int32_t* id) = 0;
  virtual HRESULT get_ReplicaDate(double* date) = 0;
  /// Without braces.
  virtual HRESULT get_ReplicaGuid(BSTR* guid) = 0;
  virtual HRESULT get_Description(IReplicaDescription** description) = 0;
  virtual HRESULT get_ConnectionInfo(IWorkspaceName** info) = 0;
  virtual HRESULT get_ReplicaType(qeltReplicaType* type) = 0;
};
using IReplicaPtr = ComPtr<IReplica>;

struct IReplica2 : Extends<IReplica> {
  static constexpr GUID kId = "{3B29C4B9-4989-4871-8006-57DCC67F59D9}"_guid;

  virtual HRESULT get_MyGen(int32_t* gen) = 0;
  virtual HRESULT get_SibGen(int32_t* gen) = 0;
  virtual HRESULT get_SibMyGen(int32_t* gen) = 0;
  virtual HRESULT get_AccessType(qeltReplicaAccessType* type) = 0;
  virtual HRESULT get_ReconcilePolicy(qeltReplicaReconcilePolicyType* policy) = 0;
  virtual HRESULT get_ReplicaState(qeltReplicaState* state) = 0;
  virtual HRESULT Init(IGPReplica* definition, IWorkspace* workspace) = 0;
  /// 3 for a replica that syncs through a changes version, whose conflict copies readers delete.
  virtual HRESULT get_SyncVersionKind(int32_t* kind) = 0;
  /// The parent connection as stored text, where it could not be made into a workspace name.
  virtual HRESULT get_ConnectionText(BSTR* text) = 0;
};
using IReplica2Ptr = ComPtr<IReplica2>;

struct IReplicaArchiving : IUnknown {
  static constexpr GUID kId = "{A3213932-009D-4A49-AE5E-945F32E079F2}"_guid;

  virtual HRESULT get_UseArchiving(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_UseArchiving(VARIANT_BOOL value) = 0;
};
using IReplicaArchivingPtr = ComPtr<IReplicaArchiving>;

/// Sets what is stored of a replica.
struct IReplicaEdit : IUnknown {
  static constexpr GUID kId = "{E4F414D0-398A-47B8-8176-DAA6860CDD77}"_guid;

  virtual HRESULT put_ReplicaID(int32_t id) = 0;
  virtual HRESULT put_Name(TextView name) = 0;
  virtual HRESULT put_Owner(TextView owner) = 0;
  virtual HRESULT put_Version(TextView version) = 0;
  virtual HRESULT put_ParentID(int32_t id) = 0;
  virtual HRESULT put_ReplicaDate(double date) = 0;
  virtual HRESULT put_ReplicaGuid(TextView guid) = 0;
  virtual HRESULT putref_Description(IReplicaDescription* description) = 0;
  virtual HRESULT putref_ConnectionInfo(IWorkspaceName* info) = 0;
  /// For a parent connection that could not be made into a workspace name.
  virtual HRESULT put_ConnectionText(TextView text) = 0;
  virtual HRESULT put_ReplicaType(qeltReplicaType type) = 0;
  virtual HRESULT put_SibMyGen(int32_t gen) = 0;
  virtual HRESULT put_AccessType(qeltReplicaAccessType type) = 0;
  virtual HRESULT put_ReconcilePolicy(qeltReplicaReconcilePolicyType policy) = 0;

  virtual HRESULT putref_FilteredDatasets(IEnumReplicaDataset* datasets) = 0;
  /// Those of the filtered datasets that have a table of their own.
  virtual HRESULT putref_FilteredTables(IEnumReplicaDataset* tables) = 0;
  virtual HRESULT get_FilteredDatasets(IEnumReplicaDataset** datasets) = 0;
  virtual HRESULT get_FilteredTables(IEnumReplicaDataset** tables) = 0;
};
using IReplicaEditPtr = ComPtr<IReplicaEdit>;

/// How a workspace sets up a replica, and keeps its generations.
struct IReplicaImpl : IUnknown {
  static constexpr GUID kId = "{565E1B34-5579-4B90-8595-0BDE7EFF6315}"_guid;

  virtual HRESULT get_Workspace(IWorkspace** workspace) = 0;
  virtual HRESULT putref_Workspace(IWorkspace* workspace) = 0;
  virtual HRESULT put_ReplicaID(int32_t id) = 0;
  virtual HRESULT get_ReplicaDatasets(IEnumReplicaDataset** datasets) = 0;
  virtual HRESULT putref_ReplicaDatasets(IEnumReplicaDataset* datasets) = 0;

  virtual HRESULT put_MyGen(int32_t gen) = 0;
  virtual HRESULT put_SibGen(int32_t gen) = 0;
  virtual HRESULT put_ServerGen(int64_t gen) = 0;
  virtual HRESULT put_SyncPolicy(int32_t policy) = 0;
  virtual HRESULT put_ReplicaState(qeltReplicaState state) = 0;
  virtual HRESULT get_MyTime(VARIANT* time) = 0;
  virtual HRESULT put_MyTime(const VARIANT& time) = 0;
  virtual HRESULT get_SibTime(VARIANT* time) = 0;
  virtual HRESULT put_SibTime(const VARIANT& time) = 0;
  virtual HRESULT get_SibMyTime(VARIANT* time) = 0;
  virtual HRESULT put_SibMyTime(const VARIANT& time) = 0;
  virtual HRESULT get_InTransportFile(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_InTransportFile(VARIANT_BOOL value) = 0;
  virtual HRESULT get_ResolveDSNameConflicts(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ResolveDSNameConflicts(VARIANT_BOOL value) = 0;

  virtual HRESULT get_ServerGen(int64_t* gen) = 0;
  /// -1 while no policy is set.
  virtual HRESULT get_SyncPolicy(int32_t* policy) = 0;
  /// Whether a dataset's target name is also found by its own name.
  virtual HRESULT get_MatchesNamesBothWays(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_MatchesNamesBothWays(VARIANT_BOOL value) = 0;
  virtual HRESULT put_SyncVersionKind(int32_t kind) = 0;

  // Settings carried over from the description when a replica is generated. The two objects are
  // the description's own, shared; none of the four is stored with the replica's records.
  virtual HRESULT get_FirstDescriptionObject(IUnknown** object) = 0;
  virtual HRESULT putref_FirstDescriptionObject(IUnknown* object) = 0;
  virtual HRESULT get_AttachmentsSyncDirection(qeltAttachmentsSyncDirection* direction) = 0;
  virtual HRESULT put_AttachmentsSyncDirection(qeltAttachmentsSyncDirection direction) = 0;
  /// -1 until set; 0 for a replica whose other side is a server.
  virtual HRESULT get_TargetServerSetting(int32_t* setting) = 0;
  virtual HRESULT put_TargetServerSetting(int32_t setting) = 0;
  virtual HRESULT get_SecondDescriptionObject(IUnknown** object) = 0;
  virtual HRESULT putref_SecondDescriptionObject(IUnknown* object) = 0;
};
using IReplicaImplPtr = ComPtr<IReplicaImpl>;

struct IReplicaGuid : IUnknown {
  static constexpr GUID kId = "{891AC2B8-4744-454C-8E16-1C46C38FC0B4}"_guid;

  virtual HRESULT get_BareGuid(BSTR* guid) = 0;
  virtual HRESULT put_BareGuid(TextView guid) = 0;
};
using IReplicaGuidPtr = ComPtr<IReplicaGuid>;

struct IEnumReplica : IUnknown {
  static constexpr GUID kId = "{BAE5C20E-E2AB-577C-9F96-7D99D8DE745A}"_guid;

  /// S_FALSE and null after the last.
  virtual HRESULT Next(IReplica** replica) = 0;
  virtual HRESULT Reset() = 0;
};
using IEnumReplicaPtr = ComPtr<IEnumReplica>;

}  // namespace morvath
