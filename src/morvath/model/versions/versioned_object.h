#pragma once

#include "morvath/model/enums/version_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IEnumIDs;
struct IQueryFilter;
struct ITable;
struct IVersion;

/// A dataset that can be registered as versioned.
struct IVersionedObject : IUnknown {
  static constexpr GUID kId = "{4A1FB361-B863-11D1-9CE7-0000F8780619}"_guid;

  virtual HRESULT get_Version(IVersion** version) = 0;
  virtual HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL* value) = 0;
  /// Registers for VARIANT_TRUE, and unregisters for any other value.
  virtual HRESULT RegisterAsVersioned(VARIANT_BOOL versioned) = 0;
  virtual HRESULT StartVersioning(VARIANT_BOOL moveEditsToBase) = 0;
  virtual HRESULT StopVersioning(VARIANT_BOOL keepEdits) = 0;
  virtual HRESULT GetRegistrationInfo(VARIANT_BOOL* registered, VARIANT_BOOL* movesEditsToBase) = 0;
};
using IVersionedObjectPtr = ComPtr<IVersionedObject>;

/// Answered by the datasets of a database that can hold versions. Their rows keep the object ids
/// that they are loaded with.
struct IVersionedDatasetImpl : IUnknown {
  static constexpr GUID kId = "{C83795F1-678B-4747-A981-22BF6BE3A17C}"_guid;

  virtual HRESULT DeleteSelfEx(VARIANT_BOOL force) = 0;
  virtual HRESULT get_HasBranchVersioning(VARIANT_BOOL* value) = 0;
  /// Whether the dataset is registered so that its edits go straight to the base tables.
  virtual HRESULT get_MovesEditsToBase(VARIANT_BOOL* value) = 0;
};
using IVersionedDatasetImplPtr = ComPtr<IVersionedDatasetImpl>;

/// A table whose versioned or archived rows SQL must read through a view.
struct IVersionedView : IUnknown {
  static constexpr GUID kId = "{7B5E7005-329F-11D4-9FB9-00C04F6BDF0C}"_guid;

  virtual HRESULT get_VersionedViewName(BSTR* name) = 0;
};
using IVersionedViewPtr = ComPtr<IVersionedView>;

/// A table of a database that supports branch versioning. SQL reads it through a query definition.
struct IBranchTable : IUnknown {
  static constexpr GUID kId = "{7D14EFF1-5529-4247-93D7-426C5C59250E}"_guid;

  virtual HRESULT get_IsBranchVersioned(VARIANT_BOOL* value) = 0;
};
using IBranchTablePtr = ComPtr<IBranchTable>;

struct IReplicaTrackedTable : IUnknown {
  static constexpr GUID kId = "{FDC148B6-CE95-5BD1-8FA7-45644AA87479}"_guid;

  virtual HRESULT get_IsReplicaTracked(VARIANT_BOOL* value) = 0;
};
using IReplicaTrackedTablePtr = ComPtr<IReplicaTrackedTable>;

/// Compares a table with the same table in another version.
struct IVersionedTable : IUnknown {
  static constexpr GUID kId = "{98094CA6-2B69-5B50-A84B-2464012FB526}"_guid;

  /// `filter` may be null.
  virtual HRESULT Differences(ITable* other, qeltDifferenceType type, IQueryFilter* filter,
                              IEnumIDs** ids) = 0;
};
using IVersionedTablePtr = ComPtr<IVersionedTable>;

struct IVersionedTableState : IUnknown {
  static constexpr GUID kId = "{FEAA5FAF-34D2-56B2-A8FC-C0ABCB4F7720}"_guid;

  virtual HRESULT get_HasVersionChanges(VARIANT_BOOL* value) = 0;
};
using IVersionedTableStatePtr = ComPtr<IVersionedTableState>;

/// A dataset that can keep the history of its rows.
struct IArchivableObject : IUnknown {
  static constexpr GUID kId = "{5A6D0742-CD6B-4502-9251-AF9CB7ACAD51}"_guid;

  virtual HRESULT get_IsArchiving(VARIANT_BOOL* value) = 0;
  virtual HRESULT EnableArchiving(const VARIANT& startTime, VARIANT_BOOL includeRelated) = 0;
  virtual HRESULT DisableArchiving(VARIANT_BOOL deleteArchive, VARIANT_BOOL includeRelated) = 0;
};
using IArchivableObjectPtr = ComPtr<IArchivableObject>;

}  // namespace morvath
