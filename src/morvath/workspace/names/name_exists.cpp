// Whether a dataset of a kind has a name, and which kind a name denotes.

#include <algorithm>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/classes/raster_catalog_records.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/caches/schema_caches.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/extensions/workspace_extensions.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {
namespace {

using FdaCoreUtil::ChainError;

/// The interface under which the readers of the per-kind tables report what they cannot read.
constexpr GUID kTableReaderSource = IWorkspace2::kId;
constexpr GUID kRelationshipReaderSource = IWorkspaceNameImpl::kId;

/// What a query of a per-kind table answers when the database refuses it: the class is then taken
/// to have no record there. A failure to read its rows is no such answer.
constexpr HRESULT kQueryRefused = kErrorTableNotFound;

bool IsRefused(qeltDatasetType type) {
  static constexpr int32_t kRefused[] = {1, 2, 3, 6, 9, 13, 14, 15, 18, 41};
  return std::ranges::count(kRefused, static_cast<int32_t>(type)) > 0;
}

/// The table that registers each kind that has a table of its own.
TextView TableOfKind(qeltDatasetType type) {
  switch (type) {
    case qeltDTFeatureDataset:
      return c_tnFeatureDatasets;
    case qeltDTGeometricNetwork:
      return c_tnGeomNetworks;
    case qeltDTTopology:
      return c_tnTopologies;
    case qeltDTRelationshipClass:
      return c_tnRelationshipClasses;
    case qeltDTToolbox:
      return c_tnToolboxes;
    default:
      return {};
  }
}

HRESULT ObjectInfo(FdbWorkspace& workspace, TextView table, TextView name, int32_t* id = nullptr) {
  BString stored;
  return KivCoreUtil::GetKivObjectInfo(&workspace, table, {}, {}, {}, {}, name, &stored, id);
}

}  // namespace

HRESULT FdbWorkspace::get_NameExists(qeltDatasetType type, TextView name, VARIANT_BOOL* exists) {
  if (name.IsNull()) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(exists));
  if (IsRefused(type)) return E_INVALIDARG;

  if (type == qeltDTFeatureClass || type == qeltDTTable) {
    return GetTableOrFeatureClassNameExists(type, name, exists);
  }
  if (type == qeltDTRasterDataset || type == qeltDTRasterCatalog) {
    return GetRasterDatasetNameExists(type, name, exists);
  }
  if (const TextView table = TableOfKind(type); !table.IsNull()) {
    if (catalog_->HoldsSchema()) {
      BString qualified;
      RETURN_IF_FAILED(GetFullyQualifiedName(name, &qualified));
      return KivCatalogUtil::DatasetExists(this, KivCatalogUtil::CatalogTypeGUID(type), qualified,
                                           exists);
    }
    const HRESULT found = ObjectInfo(*this, table, name);
    if (FAILED(found)) return ChainError(found, kTableReaderSource);
    *exists = ToVariantBool(found == S_OK);
    return S_OK;
  }

  IWorkspaceExtensionPtr extension;
  RETURN_IF_FAILED(get_ExtensionDatasetByType(type, VARIANT_TRUE, &extension));
  const IWorkspaceDatasetExtensionPtr datasets(extension);
  return datasets ? datasets->get_HasDataset(name, exists) : S_OK;
}

HRESULT FdbWorkspace::GetTableOrFeatureClassNameExists(qeltDatasetType type, TextView name,
                                                       VARIANT_BOOL* exists) {
  if (!exists || name.IsNull()) return E_POINTER;
  BString qualified;
  RETURN_IF_FAILED(GetFullyQualifiedName(name, &qualified));
  *exists = VARIANT_FALSE;

  bool registered = false;
  if (catalog_->HoldsSchema()) {
    GUID foundType{};
    RETURN_IF_FAILED(
        KivCatalogUtil::DatasetExists(this, kAbstractTableItemType, qualified, exists, &foundType));
    if (*exists) {
      if (foundType == KivCatalogUtil::CatalogTypeGUID(type)) return S_OK;
      *exists = VARIANT_FALSE;
      return S_FALSE;
    }
  } else {
    int32_t id = -1;
    const HRESULT found = ObjectInfo(*this, c_tnObjectClasses, name, &id);
    if (FAILED(found)) return ChainError(found, kTableReaderSource);
    registered = found == S_OK;
    if (registered) return ClassifyRegisteredClass(type, id, exists);
  }
  return ClassifyUnregisteredTable(type, name, qualified, exists);
}

/// From KIV_FeatureClasses and KIV_RasterCatalogs: a feature class is no table, and a raster
/// catalog neither.
HRESULT FdbWorkspace::ClassifyRegisteredClass(qeltDatasetType type, int32_t id,
                                              VARIANT_BOOL* exists) {
  bool isFeatureClass = false;
  if (const IFeatureClassSchemaCacheImplPtr cache{
          schemaCaches_->Active(qeltSystemTableFeatureClasses)}) {
    // Only a plain "no record" makes it no feature class; a failing cache is not taken as one.
    const HRESULT found = cache->FindByID(id, nullptr, nullptr, nullptr, nullptr, nullptr);
    isFeatureClass = type == qeltDTTable ? found == S_OK : found != S_FALSE;
  } else {
    SystemTable featureClasses(this, c_tnFeatureClasses);
    SystemRow row;
    const HRESULT found =
        featureClasses.SelectFirst({.columns = {c_fnFeatureClassesFeatureType},
                                    .where = SqlEquals(c_fnFeatureClassesObjectClassID, id),
                                    .ifRefused = kQueryRefused},
                                   row);
    if (found == kQueryRefused) return S_FALSE;
    RETURN_IF_FAILED(found);
    isFeatureClass = found == S_OK;
  }
  if (type == qeltDTTable) {
    if (isFeatureClass) return S_FALSE;
    *exists = VARIANT_TRUE;
    return S_OK;
  }
  if (!isFeatureClass) return S_FALSE;
  BString rasterField;
  bool isRasterDataset = false;
  if (SUCCEEDED(KivCoreUtil::ReadRasterCatalogsRecord(this, id, &rasterField, &isRasterDataset))) {
    return S_FALSE;
  }
  *exists = VARIANT_TRUE;
  return S_OK;
}

HRESULT FdbWorkspace::ClassifyUnregisteredTable(qeltDatasetType type, TextView name,
                                                TextView qualified, VARIANT_BOOL* exists) {
  if (type == qeltDTFeatureClass && !SupportsNonRegisteredFeatureClasses()) return S_FALSE;
  VARIANT_BOOL tableExists = VARIANT_FALSE;
  VARIANT_BOOL isFeatureClass = VARIANT_FALSE;
  const HRESULT probed = TableExists(name, &tableExists, &isFeatureClass);
  if (probed != S_OK) return probed;

  if (type == qeltDTTable) {
    HRESULT toolbox = S_FALSE;
    if (catalog_->HoldsSchema()) {
      VARIANT_BOOL isToolbox = VARIANT_FALSE;
      toolbox = KivCatalogUtil::DatasetExists(this, kToolboxItemType, qualified, &isToolbox);
    } else {
      toolbox = ObjectInfo(*this, c_tnToolboxes, name);
    }
    RETURN_IF_FAILED(toolbox);
    if (toolbox == S_OK) return S_FALSE;
  }
  if ((type == qeltDTFeatureClass) != (isFeatureClass != VARIANT_FALSE)) return S_FALSE;
  *exists = VARIANT_TRUE;
  return S_OK;
}

HRESULT FdbWorkspace::GetRasterDatasetNameExists(qeltDatasetType type, TextView name,
                                                 VARIANT_BOOL* exists) {
  if (!exists) return E_POINTER;
  if (catalog_->HoldsSchema()) {
    BString qualified;
    RETURN_IF_FAILED(GetFullyQualifiedName(name, &qualified));
    const ICatalogSearchPtr catalog = catalog_->Search();
    if (!catalog) return E_NOINTERFACE;
    ICatalogItemPtr item;
    const HRESULT found =
        catalog->GetItemByName(KivCatalogUtil::CatalogTypeGUID(type), qualified, &item);
    if (SUCCEEDED(found)) {
      *exists = VARIANT_TRUE;
      return S_OK;
    }
    if (found != kErrorItemNotFound) return found;
    return ProbeRaster(type, name, exists);
  }

  int32_t id = -1;
  const HRESULT found = ObjectInfo(*this, c_tnObjectClasses, name, &id);
  if (FAILED(found)) return ChainError(found, kTableReaderSource);
  if (found != S_OK) return ProbeRaster(type, name, exists);

  bool isRasterDataset = false;
  if (const IRasterCatalogsSchemaCacheImplPtr cache{
          schemaCaches_->Active(qeltSystemTableRasterCatalogs)}) {
    BString rasterField;
    VARIANT_BOOL flag = VARIANT_FALSE;
    const HRESULT read = cache->FindByID(id, &rasterField, &flag);
    if (read != S_OK) return FAILED(read) ? read : S_FALSE;
    isRasterDataset = flag != VARIANT_FALSE;
  } else {
    SystemTable catalogs(this, c_tnRasterCatalogs);
    SystemRow row;
    const HRESULT read =
        catalogs.SelectFirst({.columns = {c_fnRasterCatalogsIsRasterDataset},
                              .where = SqlEquals(c_fnRasterCatalogsObjectClassID, id),
                              .ifRefused = kQueryRefused},
                             row);
    if (read == kQueryRefused) return S_FALSE;
    RETURN_IF_FAILED(read);
    if (read != S_OK) return S_FALSE;
    isRasterDataset = row.Value(c_fnRasterCatalogsIsRasterDataset).AsInt32(0) != 0;
  }
  if (isRasterDataset != (type == qeltDTRasterDataset)) return S_FALSE;
  *exists = VARIANT_TRUE;
  return S_OK;
}

/// For a raster that no system table registers.
HRESULT FdbWorkspace::ProbeRaster(qeltDatasetType type, TextView name, VARIANT_BOOL* exists) {
  qeltDatasetType found = qeltDTAny;
  RETURN_IF_FAILED(RasterExists(name, &found, exists));
  if (*exists && found == type) return S_OK;
  *exists = VARIANT_FALSE;
  return S_FALSE;
}

HRESULT FdbWorkspace::GetDatasetExtensionNameExists(TextView name, qeltDatasetType type,
                                                    VARIANT_BOOL* exists) {
  if (name.IsNull()) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(exists));
  IWorkspaceExtensionPtr extension;
  RETURN_IF_FAILED(get_ExtensionDatasetByType(type, VARIANT_TRUE, &extension));
  const IWorkspaceDatasetExtensionPtr datasets(extension);
  return datasets ? datasets->get_HasDataset(name, exists) : S_FALSE;
}

HRESULT FdbWorkspace::GetDatasetTypeByName(TextView name, qeltDatasetType* type) {
  if (!type) return E_POINTER;
  VARIANT_BOOL inCatalog = VARIANT_FALSE;
  RETURN_IF_FAILED(get_CatalogSchemaSupported(&inCatalog));
  if (inCatalog) return GetCatalogDatasetTypeByName(name, type);

  VARIANT_BOOL exists = VARIANT_FALSE;
  const auto has = [&](qeltDatasetType kind, auto probe) {
    exists = VARIANT_FALSE;
    (this->*probe)(kind, name, &exists);
    if (exists) *type = kind;
    return exists != VARIANT_FALSE;
  };
  if (has(qeltDTRasterCatalog, &FdbWorkspace::GetRasterDatasetNameExists)) return S_OK;
  if (has(qeltDTFeatureClass, &FdbWorkspace::GetTableOrFeatureClassNameExists)) return S_OK;
  const HRESULT relationship = ObjectInfo(*this, c_tnRelationshipClasses, name);
  if (FAILED(relationship)) return ChainError(relationship, kRelationshipReaderSource);
  if (relationship == S_OK) return Answer(type, qeltDTRelationshipClass);
  if (has(qeltDTTable, &FdbWorkspace::GetTableOrFeatureClassNameExists)) return S_OK;
  if (has(qeltDTRasterDataset, &FdbWorkspace::GetRasterDatasetNameExists)) return S_OK;
  static constexpr std::pair<TextView, qeltDatasetType> kTables[] = {
      {c_tnGeomNetworks, qeltDTGeometricNetwork},
      {c_tnTopologies, qeltDTTopology},
      {c_tnFeatureDatasets, qeltDTFeatureDataset},
  };
  for (const auto& [table, kind] : kTables) {
    if (ObjectInfo(*this, table, name) == S_OK) return Answer(type, kind);
  }
  return GetExtensionDatasetTypeByName(name, type);
}

HRESULT FdbWorkspace::GetCatalogDatasetTypeByName(TextView name, qeltDatasetType* type) {
  IQueryFilterPtr filter;
  RETURN_IF_FAILED(CreateObject(kQueryFilterClass, &filter));
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(this, &catalog));
  BString where;
  RETURN_IF_FAILED(catalog->GetNameWhereClause(name, &where));
  RETURN_IF_FAILED(filter->put_WhereClause(where));
  const ICatalogSearchPtr search(catalog);
  if (!search) return E_NOINTERFACE;
  CatalogItems items;
  RETURN_IF_FAILED(search->SearchItems(filter, &items));
  if (items.empty()) return S_FALSE;
  GUID itemType{};
  RETURN_IF_FAILED(items.front()->get_Type(&itemType));
  return KivCatalogUtil::DatasetTypeFromCatalogType(itemType, *type);
}

HRESULT FdbWorkspace::GetExtensionDatasetTypeByName(TextView name, qeltDatasetType* type) {
  RETURN_IF_FAILED(extensions_->LoadDatasetExtensions(true));
  HRESULT result = S_FALSE;
  RETURN_IF_FAILED(extensions_->ForEachDatasetExtension<IWorkspaceDatasetExtension>(
      true, [&](IWorkspaceDatasetExtension* extension) -> HRESULT {
        VARIANT_BOOL exists = VARIANT_FALSE;
        extension->get_HasDataset(name, &exists);
        if (!exists) return S_OK;
        IEnumDatasetTypePtr types;
        if (const IExtensionDatasetContainerPtr container{extension}) {
          container->get_DatasetTypes(&types);
        }
        result = types ? types->Next(type) : E_FAIL;
        return kStopLoop;
      }));
  return result;
}

}  // namespace morvath
