// What the readers and writers of the older system tables ask of the schema caches.

#include "morvath/model/names/system_tables.h"
#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/caches/schema_caches.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The active cache of a system table whose records have names; else null.
IUnknown* CacheOfNamedRecords(const SchemaCaches& caches, TextView tableName) {
  static constexpr std::pair<TextView, qeltVornastSystemTable> kTables[] = {
      {c_tnObjectClasses, qeltSystemTableObjectClasses},
      {c_tnRelationshipClasses, qeltSystemTableRelClasses},
      {c_tnFeatureDatasets, qeltSystemTableFeatureDataset},
      {c_tnGeomNetworks, qeltSystemTableGeomNetworks},
      {c_tnNetworks, qeltSystemTableNetworks},
  };
  for (const auto& [name, table] : kTables) {
    if (EqualsNoCase(name, tableName)) return caches.Active(table);
  }
  return nullptr;
}

}  // namespace

HRESULT FdbWorkspace::get_SchemaCache(qeltVornastSystemTable table, ISchemaCacheImpl** cache) {
  RETURN_IF_FAILED(ClearOut(cache));
  IUnknown* active = catalog_->HoldsSchema() ? nullptr : schemaCaches_->Active(table);
  const bool lacksReplicas =
      table == qeltSystemTableReplicasEx && !schemaCaches_->Active(qeltSystemTableReplicas);
  return !active || lacksReplicas ? S_FALSE : Answer(cache, active);
}

HRESULT FdbWorkspace::DeactivateSchemaCache(qeltVornastSystemTable table) {
  schemaCaches_->Deactivate(table);
  return S_OK;
}

HRESULT FdbWorkspace::IsSchemaCacheStale(qeltVornastSystemTable table, VARIANT_BOOL* stale) {
  RETURN_IF_FAILED(ClearOut(stale));
  ISchemaCacheImplPtr cache;
  const HRESULT result = get_SchemaCache(table, &cache);
  return cache ? AreSchemaCachesStale({ISchemaCacheTimestampsPtr(cache)}, stale) : result;
}

HRESULT FdbWorkspace::RefreshSchemaCache(qeltVornastSystemTable table) {
  ISchemaCacheImplPtr cache;
  const HRESULT result = get_SchemaCache(table, &cache);
  if (!cache) return result;
  RETURN_IF_FAILED(RefreshSchemaCaches({ISchemaCacheTimestampsPtr(cache)}));
  return S_OK;
}

HRESULT FdbWorkspace::GetKivObjectName(TextView tableName, TextView objectName,
                                       BSTR* qualifiedName) {
  RETURN_IF_FAILED(ClearOut(qualifiedName));
  if (objectName.IsNull() || !CacheOfNamedRecords(*schemaCaches_, tableName)) return S_FALSE;
  return NotBuiltYet(u"schema caches");
}

HRESULT FdbWorkspace::GetKivObjectNameFromID(TextView tableName, int32_t, BSTR* qualifiedName) {
  RETURN_IF_FAILED(ClearOut(qualifiedName));
  if (!CacheOfNamedRecords(*schemaCaches_, tableName)) return S_FALSE;
  return NotBuiltYet(u"schema caches");
}

}  // namespace morvath
