#pragma once

#include <vector>

#include "morvath/model/enums/catalog_types.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IArray;
struct ICursor;
struct IWorkspace;

/// An in-memory copy of one of the older system tables. It also answers its table's own interface.
struct ISchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{947A0912-0B32-4F7C-AB70-865A71DE4C1F}"_guid;

  /// A cursor over all the cached rows.
  virtual HRESULT GetRows(ICursor** cursor) = 0;
};
using ISchemaCacheImplPtr = ComPtr<ISchemaCacheImpl>;

/// The side of a schema cache with which a storage module keeps it current.
struct ISchemaCacheTimestamps : IUnknown {
  static constexpr GUID kId = "{AA39E83A-42A5-449E-8C3E-DA28B8F5316A}"_guid;

  /// The storage module's mark of the state that the copy was loaded from; -1 before the first
  /// load.
  virtual HRESULT get_Timestamp(int64_t* timestamp) = 0;
  /// Marks the copy, which loads its table again when it is next read.
  virtual HRESULT Reload(int64_t timestamp) = 0;
};
using ISchemaCacheTimestampsPtr = ComPtr<ISchemaCacheTimestamps>;
/// Caches handed to a storage module for one call; an entry may be null.
using SchemaCacheList = std::vector<ISchemaCacheTimestampsPtr>;

struct ISchemaCacheManagerImpl : IUnknown {
  static constexpr GUID kId = "{B0922FEA-0A0B-407E-AD14-13CF1566ED28}"_guid;

  virtual HRESULT CreateSchemaCache(IWorkspace* workspace, qeltVornastSystemTable table,
                                    IUnknown** cache) = 0;
};
using ISchemaCacheManagerImplPtr = ComPtr<ISchemaCacheManagerImpl>;

/// The schema caches of a workspace. With an item catalog no single cache is handed out, and the
/// operations on all caches go to the catalog.
struct IWorkspaceSchemaCacheImpl : IUnknown {
  static constexpr GUID kId = "{37B480E9-A1DA-48BE-A2FB-0D028EF30DEA}"_guid;

  /// S_FALSE and null when the table's cache is not active.
  virtual HRESULT get_SchemaCache(qeltVornastSystemTable table, ISchemaCacheImpl** cache) = 0;
  virtual HRESULT ActivateSchemaCache(qeltVornastSystemTable table) = 0;
  virtual HRESULT DeactivateSchemaCache(qeltVornastSystemTable table) = 0;
  virtual HRESULT ActivateAllSchemaCaches() = 0;
  virtual HRESULT DeactivateAllSchemaCaches() = 0;
  virtual HRESULT IsSchemaCacheStale(qeltVornastSystemTable table, VARIANT_BOOL* stale) = 0;
  virtual HRESULT IsAnyActiveSchemaCacheStale(VARIANT_BOOL* stale) = 0;
  /// Whoever changed a system table calls this; S_FALSE when its cache is not active.
  virtual HRESULT RefreshSchemaCache(qeltVornastSystemTable table) = 0;
  virtual HRESULT RefreshAllSchemaCaches() = 0;
  /// The qualified name of a record of a system table; S_FALSE when the caches cannot tell.
  virtual HRESULT GetKivObjectName(TextView tableName, TextView objectName,
                                   BSTR* qualifiedName) = 0;
  virtual HRESULT GetKivObjectNameFromID(TextView tableName, int32_t id, BSTR* qualifiedName) = 0;
  virtual HRESULT get_LastModified(qeltVornastSystemTable table, int32_t* time) = 0;
  /// Check and refresh caches that the caller holds.
  virtual HRESULT CheckTimestamps(IArray* caches, VARIANT_BOOL* stale) = 0;
  virtual HRESULT RefreshTimestamps(IArray* caches) = 0;
  virtual HRESULT ActivateAllInactiveSchemaCaches(VARIANT_BOOL* activated) = 0;
  virtual HRESULT DisableSchemaCaching() = 0;
};
using IWorkspaceSchemaCacheImplPtr = ComPtr<IWorkspaceSchemaCacheImpl>;

/// A workspace's record of the items that it serves, which wants to hear when they change.
struct IWorkspaceItemRegistry : IUnknown {
  static constexpr GUID kId = "{273E4CDB-0133-462B-A7B1-EBAB1C539B3A}"_guid;

  virtual HRESULT RegisterDataset(TextView name, qeltDatasetType type, IUnknown* dataset) = 0;
  virtual HRESULT RegisterRecord(TextView name, qeltDatasetType type, IUnknown* record) = 0;
  virtual HRESULT DatasetChanged(qeltDatasetType type, TextView name) = 0;
  virtual HRESULT RefreshDataset(qeltDatasetType type, TextView name) = 0;
  virtual HRESULT DatasetRemoved(qeltDatasetType type, TextView name) = 0;
};
using IWorkspaceItemRegistryPtr = ComPtr<IWorkspaceItemRegistry>;

}  // namespace morvath
