// Handing caches out, asking whether they are stale, and the names that they know.

#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/workspace/caches/schema_caches.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The tables whose records have names, in the order in which a table name is compared.
constexpr std::pair<TextView, qeltVornastSystemTable> kByName[] = {
    {c_tnObjectClasses, qeltSystemTableObjectClasses},
    {c_tnRelationshipClasses, qeltSystemTableRelClasses},
    {c_tnFeatureDatasets, qeltSystemTableFeatureDataset},
    {c_tnGeomNetworks, qeltSystemTableGeomNetworks},
    {c_tnNetworks, qeltSystemTableNetworks},
};

constexpr std::pair<TextView, qeltVornastSystemTable> kByID[] = {
    {c_tnFeatureDatasets, qeltSystemTableFeatureDataset},
    {c_tnObjectClasses, qeltSystemTableObjectClasses},
    {c_tnRelationshipClasses, qeltSystemTableRelClasses},
    {c_tnGeomNetworks, qeltSystemTableGeomNetworks},
    {c_tnNetworks, qeltSystemTableNetworks},
};

/// The lookups of the active cache of the table so named; null when there is none.
template <size_t Count>
INamedSchemaCacheImplPtr NamedCache(
    const SchemaCaches& caches, const std::pair<TextView, qeltVornastSystemTable> (&tables)[Count],
    TextView tableName, qeltVornastSystemTable* table = nullptr) {
  for (const auto& [name, cached] : tables) {
    if (!EqualsNoCase(name, tableName)) continue;
    if (table) *table = cached;
    return INamedSchemaCacheImplPtr(caches.Active(cached));
  }
  return nullptr;
}

}  // namespace

HRESULT FdbWorkspace::get_SchemaCache(qeltVornastSystemTable table, ISchemaCacheImpl** cache) {
  RETURN_IF_FAILED(ClearOut(cache));
  if (catalog_->HoldsSchema()) return S_FALSE;
  IUnknown* active = schemaCaches_->Active(table);
  if (!active) return S_FALSE;
  if (table == qeltSystemTableReplicasEx && !schemaCaches_->Active(qeltSystemTableReplicas)) {
    return S_FALSE;
  }
  ISchemaCacheImplPtr handed;
  const HRESULT asked = active->QueryInterface(ISchemaCacheImpl::kId, handed.PutVoid());
  return SUCCEEDED(asked) ? Answer(cache, handed) : asked;
}

HRESULT FdbWorkspace::DeactivateSchemaCache(qeltVornastSystemTable table) {
  schemaCaches_->Deactivate(table);
  return S_OK;
}

HRESULT FdbWorkspace::IsSchemaCacheStale(qeltVornastSystemTable table, VARIANT_BOOL* stale) {
  RETURN_IF_FAILED(ClearOut(stale));
  ISchemaCacheImplPtr cache;
  const IWorkspaceSchemaCacheImplPtr caches(static_cast<IWorkspace*>(this));
  const HRESULT found = caches->get_SchemaCache(table, &cache);
  if (found != S_OK || !cache) return found;
  return AreSchemaCachesStale({ISchemaCacheTimestampsPtr(cache)}, stale);
}

HRESULT FdbWorkspace::RefreshSchemaCache(qeltVornastSystemTable table) {
  ISchemaCacheImplPtr cache;
  const IWorkspaceSchemaCacheImplPtr caches(static_cast<IWorkspace*>(this));
  const HRESULT found = caches->get_SchemaCache(table, &cache);
  if (found != S_OK || !cache) return found;
  RETURN_IF_FAILED(RefreshSchemaCaches({ISchemaCacheTimestampsPtr(cache)}));
  return S_OK;
}

HRESULT FdbWorkspace::GetKivObjectName(TextView tableName, TextView objectName,
                                       BSTR* qualifiedName) {
  if (!qualifiedName) return E_POINTER;
  if (tableName.IsNull() || objectName.IsNull()) return S_FALSE;
  qeltVornastSystemTable table{};
  const INamedSchemaCacheImplPtr cache = NamedCache(*schemaCaches_, kByName, tableName, &table);
  if (!cache) return S_FALSE;
  const HRESULT found = cache->GetQualifiedName(objectName, qualifiedName);
  if (table != qeltSystemTableObjectClasses || found != S_FALSE) return found;

  // A system table is no registered class, but has a name in SQL all the same.
  BString database, owner, name;
  RETURN_IF_FAILED(ParseTableName(objectName, &database, &owner, &name));
  for (const char16_t* systemTable : c_kivSystemTables) {
    if (!EqualsNoCase(systemTable, name)) continue;
    // A failure here leaves no name to hand out, so it is not hidden behind S_OK.
    RETURN_IF_FAILED(GetSystemTableName(systemTable, qualifiedName));
    return S_OK;
  }
  return S_FALSE;
}

HRESULT FdbWorkspace::GetKivObjectNameFromID(TextView tableName, int32_t id, BSTR* qualifiedName) {
  if (!qualifiedName) return E_POINTER;
  if (tableName.IsNull()) return S_FALSE;
  const INamedSchemaCacheImplPtr cache = NamedCache(*schemaCaches_, kByID, tableName);
  return cache ? cache->GetNameByID(id, qualifiedName) : S_FALSE;
}

}  // namespace morvath
