#pragma once

#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct ILongArray;
struct IStringArray;
struct ITable;
struct IUID;
struct IVariantArray;

/// The storage kind of a self-contained database file.
inline constexpr int32_t kMobileStorageKind = 4;

/// Only SQLite-based workspaces answer this.
struct IWorkspaceStorageKind : IUnknown {
  static constexpr GUID kId = "{EC0389A6-DAAC-4F1B-8F80-C94FD74CE7D6}"_guid;

  virtual HRESULT get_StorageKind(int32_t* kind) = 0;
};
using IWorkspaceStorageKindPtr = ComPtr<IWorkspaceStorageKind>;

/// Only the workspaces of enterprise databases answer this.
struct IEnterpriseWorkspaceImpl : IUnknown {
  static constexpr GUID kId = "{F2DCDCCB-186E-11D3-9F40-00C04F6BDDD9}"_guid;

  /// Whether the connected user may alter and delete what others own.
  virtual HRESULT get_IsAdministrator(VARIANT_BOOL* isAdministrator) = 0;
  /// Whether the dataset may not be moved into a feature dataset.
  virtual HRESULT IsBarredFromFeatureDatasets(TextView name, VARIANT_BOOL* barred) = 0;
  /// Has the connection's own SQL read this version from now on.
  virtual HRESULT SetQueryVersion(TextView versionName) = 0;
  virtual HRESULT GetServerRelease(int32_t* major, int32_t* minor, int32_t* bugfix,
                                   int32_t* release) = 0;
  /// Whether a query class of the database applies a spatial filter to a table of storage code
  /// `kStorageCodeQueryClassShapes` itself. Without that, statistics over a spatial filter on such
  /// a table run as query definitions.
  virtual HRESULT get_QueryClassesFilterShapes(VARIANT_BOOL* filters) = 0;
};
using IEnterpriseWorkspaceImplPtr = ComPtr<IEnterpriseWorkspaceImpl>;

/// Answered by a storage that keeps the classes of a feature dataset together.
struct IWorkspaceClassPairing : IUnknown {
  static constexpr GUID kId = "{507D072B-C5D0-11D2-AAE2-00C04FA37849}"_guid;

  /// Told, once a class has moved into a feature dataset, a class that was there before it.
  virtual HRESULT PairClasses(TextView memberName, TextView movedName) = 0;
};
using IWorkspaceClassPairingPtr = ComPtr<IWorkspaceClassPairing>;

/// Statistics of a table of this storage code run as query definitions of its workspace.
inline constexpr int32_t kStorageCodeQueryDefStatistics = 0;
/// A spatial filter on a table of this storage code needs the database's query classes to apply it.
inline constexpr int32_t kStorageCodeQueryClassShapes = 3;

/// Answered by a table whose database tells how it stores the table.
struct ITableStorageCode : IUnknown {
  static constexpr GUID kId = "{380423DF-2032-4FD0-A4ED-05A76A3C17B8}"_guid;

  virtual HRESULT get_StorageCode(int32_t* code) = 0;
};
using ITableStorageCodePtr = ComPtr<ITableStorageCode>;

/// Further services that a storage module's workspace may offer.
struct IStorageWorkspaceImpl : IUnknown {
  static constexpr GUID kId = "{982904C9-7393-40A7-BB07-31F2B04F5295}"_guid;

  /// The edits that follow are recorded as coming from the replica.
  virtual HRESULT StartReplicaTracking(TextView replicaId) = 0;
  /// The feature dataset that holds a dataset. After a failure the caller looks for itself.
  virtual HRESULT GetParentDatasetName(TextView name, qeltDatasetType type, BSTR* parentName) = 0;
  virtual HRESULT get_IsOfflineMobile(VARIANT_BOOL* isOffline) = 0;
  /// The database's own clock, as a VT_DATE.
  virtual HRESULT get_DatabaseTime(VARIANT* time) = 0;
  virtual HRESULT get_IsSqlServer(VARIANT_BOOL* isSqlServer) = 0;
  virtual HRESULT get_IsHostedSqlServer(VARIANT_BOOL* isHosted) = 0;
};
using IStorageWorkspaceImplPtr = ComPtr<IStorageWorkspaceImpl>;

/// Describes tables and statements of the database, and opens a statement as a table.
struct IQueryClassWorkspace : IUnknown {
  static constexpr GUID kId = "{EED692F3-04E5-42D8-A232-4AAD0085E471}"_guid;

  virtual HRESULT GetQueryDescription(TextView statement, IUnknown** description) = 0;
  virtual HRESULT CheckDatasetName(TextView name, IUnknown* description, BSTR* validName) = 0;
  virtual HRESULT OpenQueryClass(TextView name, IUnknown* description, ITable** table) = 0;
  virtual HRESULT GetColumns(TextView tableName, IStringArray** names, IStringArray** typeNames,
                             IVariantArray** nullable, ILongArray** sizes, ILongArray** precisions,
                             ILongArray** scales) = 0;
};
using IQueryClassWorkspacePtr = ComPtr<IQueryClassWorkspace>;

/// Answered by a workspace whose database keeps some tables from some users.
struct IWorkspacePermissions : IUnknown {
  static constexpr GUID kId = "{990D6002-0D2F-4B86-BFD1-0CFD3C13B083}"_guid;

  virtual HRESULT HasPermission(TextView tableName, VARIANT_BOOL* permitted) = 0;
};
using IWorkspacePermissionsPtr = ComPtr<IWorkspacePermissions>;

/// Answered by a workspace that can't hold rows of every class.
struct IWorkspaceClassIdCheck : IUnknown {
  static constexpr GUID kId = "{45180220-14AC-11D4-9FAF-00C04F6BDF0C}"_guid;

  /// The feature type of a table is qeltFTNone. `classId` may be null.
  virtual HRESULT AcceptsClassID(qeltFeatureType featureType, IUID* classId,
                                 VARIANT_BOOL* accepted) = 0;
};
using IWorkspaceClassIdCheckPtr = ComPtr<IWorkspaceClassIdCheck>;

}  // namespace morvath
