/*
 * Keeps the live schema caches of the older system tables in an array indexed by the table's enum
 * value. Create asks the manager for a cache, asks that cache for the interface kInterfaces names
 * for the table, and puts the answer in the slot. Active, Deactivate and ActiveList then work on
 * the slots alone, without the manager. EnsureManager has to succeed before Create, which uses
 * manager_ directly.
 */
#include "morvath/workspace/caches/schema_caches.h"

#include <algorithm>
#include <iterator>

#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/rule_schema_caches.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

/// The interface under which each table's cache is kept.
constexpr std::pair<qeltVornastSystemTable, GUID> kInterfaces[] = {
    {qeltSystemTableFeatureDataset, IFeatureDatasetSchemaCacheImpl::kId},
    {qeltSystemTableObjectClasses, IObjectClassSchemaCacheImpl::kId},
    {qeltSystemTableFeatureClasses, IFeatureClassSchemaCacheImpl::kId},
    {qeltSystemTableFieldInfo, IFieldInfoSchemaCacheImpl::kId},
    {qeltSystemTableRelClasses, IRelationshipClassSchemaCacheImpl::kId},
    {qeltSystemTableValidRules, IValidationRulesSchemaCacheImpl::kId},
    {qeltSystemTableRelRules, IRelationshipRulesSchemaCacheImpl::kId},
    {qeltSystemTableTopologies, ITopologiesSchemaCacheImpl::kId},
    {qeltSystemTableTopoClasses, ITopologyClassesSchemaCacheImpl::kId},
    {qeltSystemTableTopoRules, ITopologyRulesSchemaCacheImpl::kId},
    {qeltSystemTableDefaultValues, IDefaultValuesSchemaCacheImpl::kId},
    {qeltSystemTableGeomNetworks, IGeometricNetworksSchemaCacheImpl::kId},
    {qeltSystemTable12, ISystemTable12SchemaCacheImpl::kId},
    {qeltSystemTableRasterCatalogs, IRasterCatalogsSchemaCacheImpl::kId},
    {qeltSystemTableAttrRules, IAttributeRulesSchemaCacheImpl::kId},
    {qeltSystemTableEdgeConnRules, IEdgeConnectivityRulesSchemaCacheImpl::kId},
    {qeltSystemTableJnConnRules, IJunctionConnectivityRulesSchemaCacheImpl::kId},
    {qeltSystemTableSubtypes, ISubtypesSchemaCacheImpl::kId},
    {qeltSystemTableDomains, IDomainsSchemaCacheImpl::kId},
    {qeltSystemTableRangeDomains, IRangeDomainsSchemaCacheImpl::kId},
    {qeltSystemTableCodedDomains, ICodedValueDomainsSchemaCacheImpl::kId},
    {qeltSystemTableReplicas, IReplicasSchemaCacheImpl::kId},
    {qeltSystemTableReplicaDatasets, IReplicaDatasetsSchemaCacheImpl::kId},
    {qeltSystemTableReplicasEx, IReplicasExSchemaCacheImpl::kId},
    {qeltSystemTable25, ISystemTable25SchemaCacheImpl::kId},
    {qeltSystemTableNetworks, INetworksSchemaCacheImpl::kId},
    {qeltSystemTableExtensionDatasets, IExtensionDatasetsSchemaCacheImpl::kId},
};

}  // namespace

// The result points into the constant table above, so it stays valid for the whole run and is not
// the caller's to free.
const GUID* SchemaCaches::InterfaceOf(qeltVornastSystemTable table) {
  const auto found =
      std::ranges::find_if(kInterfaces, [&](const auto& entry) { return entry.first == table; });
  return found == std::end(kInterfaces) ? nullptr : &found->second;
}

HRESULT SchemaCaches::EnsureManager() {
  if (manager_) return S_OK;
  return CreateObject(kSchemaCacheManagerClass, &manager_);
}

HRESULT SchemaCaches::Create(qeltVornastSystemTable table) {
  IUnknownPtr made;
  RETURN_IF_FAILED(manager_->CreateSchemaCache(&workspace_, table, &made));
  // HasSlot also guards the index used below: it keeps the value under kTableCount, the size of
  // slots_, and turns away qeltSystemTable21.
  const GUID* interfaceId = HasSlot(table) ? InterfaceOf(table) : nullptr;
  if (!interfaceId) return E_FAIL;
  IUnknownPtr kept;
  if (made) made->QueryInterface(*interfaceId, kept.PutVoid());
  // The move replaces whatever the slot held, so a repeated Create drops the former cache even
  // when the new one does not answer the interface. The result is S_OK in that case too; Active
  // tells whether a cache is there.
  slots_[table] = std::move(kept);
  return S_OK;
}

// Walks kOrder and not slots_, so the sequence is independent of the enum values. An empty slot
// gives a null pointer and is skipped.
SchemaCacheList SchemaCaches::ActiveList() const {
  SchemaCacheList list;
  for (const qeltVornastSystemTable table : kOrder) {
    if (const ISchemaCacheTimestampsPtr timestamps{Active(table)}) list.push_back(timestamps);
  }
  return list;
}

}  // namespace morvath
