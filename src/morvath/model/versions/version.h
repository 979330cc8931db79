#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

/// A named state of a versioned database. A version is also the workspace that shows that state.
struct IVersion : IUnknown {
  static constexpr GUID kId = "{1A945841-B381-11D1-9CE6-0000F8780619}"_guid;

  virtual HRESULT get_VersionName(BSTR* name) = 0;
  /// Renames the version; the name is unqualified.
  virtual HRESULT put_VersionName(TextView name) = 0;
  virtual HRESULT RefreshVersion() = 0;
  virtual HRESULT DeleteVersion() = 0;
  /// A new version that begins from this one's state; the name is unqualified.
  virtual HRESULT CreateVersion(TextView name, IVersion** created) = 0;
};
using IVersionPtr = ComPtr<IVersion>;

/// The marks and relations of a version that replicas and schema changes go by.
struct IVersionImpl : IUnknown {
  static constexpr GUID kId = "{2E31D995-E9D4-11D1-AA82-00C04FA37585}"_guid;

  /// While true, neither the version nor datasets seen through it may be deleted.
  virtual HRESULT get_IsProtected(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_IsConflictVersion(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_IsReplicaVersion(VARIANT_BOOL* value) = 0;
  /// Marks a version that a replica made for its synchronisation.
  virtual HRESULT put_IsReplicaVersion(VARIANT_BOOL value) = 0;
  /// Null for the default version.
  virtual HRESULT get_Parent(IVersion** parent) = 0;
  /// A mark that is cleared while the version is refreshed.
  virtual HRESULT get_IsHeld(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_IsHeld(VARIANT_BOOL value) = 0;
};
using IVersionImplPtr = ComPtr<IVersionImpl>;

/// The database state that a version shows.
struct IVersionState : IUnknown {
  static constexpr GUID kId = "{7D2F0B64-A83E-4C19-B5E6-1F9C3A84D270}"_guid;

  virtual HRESULT get_StateID(int32_t* stateId) = 0;
};
using IVersionStatePtr = ComPtr<IVersionState>;

/// Compares a version with the state from which it began.
struct IVersionMoment : IUnknown {
  static constexpr GUID kId = "{DB3A90BD-7CA6-516B-9398-70E9E946CC2E}"_guid;

  virtual HRESULT get_BaseVersion(IVersion** version) = 0;
  virtual HRESULT get_Moment(VARIANT* moment) = 0;
  virtual HRESULT put_Moment(const VARIANT& moment) = 0;
};
using IVersionMomentPtr = ComPtr<IVersionMoment>;

struct IVersionedWorkspace : IUnknown {
  static constexpr GUID kId = "{1B256191-B380-11D1-9CE6-0000F8780619}"_guid;

  virtual HRESULT get_CurrentVersion(IVersion** version) = 0;
  virtual HRESULT get_DefaultVersion(IVersion** version) = 0;
  virtual HRESULT FindVersion(TextView name, IVersion** version) = 0;
};
using IVersionedWorkspacePtr = ComPtr<IVersionedWorkspace>;

/// The versions that a reconcile in progress compares the edit version with.
struct IVersionEdit : IUnknown {
  static constexpr GUID kId = "{2393B65D-74D4-11D2-AAD9-00C04FA37585}"_guid;

  /// Holds the changes that are pushed.
  virtual HRESULT get_PreReconcileVersion(IVersion** version) = 0;
  /// Holds the changes that are pulled.
  virtual HRESULT get_ReconcileVersion(IVersion** version) = 0;
};
using IVersionEditPtr = ComPtr<IVersionEdit>;

struct IReconcileOptions : IUnknown {
  static constexpr GUID kId = "{95443673-80A1-11D2-AAE2-00C04FA37585}"_guid;

  /// Whether pulled inserts and updates of destinations conflict with the deletion of their origin.
  virtual HRESULT get_PulledChangesConflictWithDeletes(VARIANT_BOOL* value) = 0;
};
using IReconcileOptionsPtr = ComPtr<IReconcileOptions>;

/// A workspace that is connected to a branch, and the application locks of that branch.
struct IBranchImpl : IUnknown {
  static constexpr GUID kId = "{A55A6DD6-6ED8-4F6B-8AFA-85CA0A25D755}"_guid;

  virtual HRESULT LockSession() = 0;
  virtual HRESULT UnlockSession() = 0;
  virtual HRESULT LockTransaction() = 0;
  virtual HRESULT UnlockTransaction() = 0;
  /// While true, no dataset may be deleted through the branch.
  virtual HRESULT get_IsProtected(VARIANT_BOOL* value) = 0;
};
using IBranchImplPtr = ComPtr<IBranchImpl>;

}  // namespace morvath
