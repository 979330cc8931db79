/*
 * Translates between the names and ids of feature datasets and maintains their rows, including the
 * id of the spatial reference. Lookups use the schema cache where there is one; the name and id
 * lookups can also turn to the item catalog. Inserts, updates and deletions go straight to the
 * table and do nothing to the cache here.
 */
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/names/item_types.h"

namespace morvath::KivCoreUtil {
namespace {

IFeatureDatasetSchemaCacheImplPtr CacheOf(IWorkspace* workspace) {
  return SchemaCacheOf<IFeatureDatasetSchemaCacheImpl>(workspace, qeltSystemTableFeatureDataset);
}

// Finding no item counts as a failure, even when the search itself reports none, to match the
// other sources of GetFeatureDatasetByID.
HRESULT ReadNameFromCatalog(IWorkspace* workspace, int32_t id, BSTR* name) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  const HRESULT found = search->GetItemByDatasetID(id, &item);
  if (FAILED(found)) return FdaCoreUtil::ChainError(found, GUID{});
  return item ? item->get_Name(name) : E_FAIL;
}

}  // namespace

HRESULT GetFeatureDatasetID(IWorkspace* workspace, TextView name, int32_t* id) {
  if (!id) return E_POINTER;
  // The catalog is asked before the cache here, while GetFeatureDatasetByID asks the cache first.
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetDatasetID(workspace, name, kFeatureDatasetItemType, nullptr, id);
  }
  if (const auto cache = CacheOf(workspace)) {
    // A failure inside the cache is reported as S_FALSE as well, so callers cannot tell it from an
    // unknown name.
    return cache->FindByName(name, id, nullptr) == S_OK ? S_OK : S_FALSE;
  }
  return GetKivObjectID(workspace, c_tnFeatureDatasets, name, id);
}

HRESULT GetFeatureDatasetByID(IWorkspace* workspace, int32_t id, BSTR* name) {
  RETURN_IF_FAILED(ClearOut(name));
  if (const auto cache = CacheOf(workspace)) {
    // An unknown id gives E_FAIL and not S_FALSE, in this branch as in the others: the caller
    // holds an id that ought to exist.
    return cache->GetNameByID(id, name) == S_OK ? S_OK : E_FAIL;
  }
  if (KivCatalogUtil::IsCatalogSchema(workspace)) return ReadNameFromCatalog(workspace, id, name);

  SystemTable datasets(workspace, c_tnFeatureDatasets);
  SystemRow row;
  const HRESULT found =
      datasets.SelectFirst({datasets.NameColumns(), SqlEquals(c_fnFeatureDatasetsID, id)}, row);
  RETURN_IF_FAILED(found);
  return found == S_OK ? datasets.QualifiedName(row, name) : E_FAIL;
}

HRESULT IsQELTDataset(IWorkspace* workspace, TextView name, int32_t* id, int32_t* srid) {
  if (!id || !srid) return E_POINTER;
  // The cache's result is handed on unchanged, so the counting below applies to the table alone.
  if (const auto cache = CacheOf(workspace)) return cache->FindByName(name, id, srid);

  SystemTable datasets(workspace, c_tnFeatureDatasets);
  const String where = datasets.HasNameParts(name, datasets.CaselessMatch(), MissingPart::kNull);
  int32_t count = 0;
  // Every match is visited so that duplicates are noticed. No row leaves both out values untouched
  // and gives S_FALSE, one row gives S_OK, and two give E_FAIL with the values of the last row
  // still in `id` and `srid`.
  RETURN_IF_FAILED(datasets.Select({{c_fnFeatureDatasetsID, c_fnFeatureDatasetsSRID}, where},
                                   [&](const SystemRow& row) {
                                     *id = row.Int(c_fnFeatureDatasetsID);
                                     *srid = row.Int(c_fnFeatureDatasetsSRID);
                                     ++count;
                                   }));
  if (count > 1) return E_FAIL;
  return count == 1 ? S_OK : S_FALSE;
}

HRESULT WriteFeatureDatasetsRecord(IWorkspace* workspace, TextView name, int32_t srid,
                                   int32_t* id) {
  SystemTable datasets(workspace, c_tnFeatureDatasets);
  // NameValues supplies the columns for the name and adds the spatial reference to them, so the
  // row is written in one insert.
  return datasets.Insert(datasets.NameValues(name, {{c_fnFeatureDatasetsSRID, srid}}), id);
}

HRESULT ReadFeatureDatasetSRID(IWorkspace* workspace, int32_t id, int32_t* srid) {
  if (!srid) return E_POINTER;
  if (const auto cache = CacheOf(workspace)) {
    // The cache's lookup fills in a name as well, which is not needed here.
    BString name;
    return cache->FindByID(id, &name, srid);
  }
  SystemRow row;
  const HRESULT found =
      SystemTable(workspace, c_tnFeatureDatasets)
          .SelectFirst({{c_fnFeatureDatasetsSRID}, SqlEquals(c_fnFeatureDatasetsID, id)}, row);
  // Without a row `srid` keeps its old value, so callers must tell S_FALSE from S_OK.
  return found == S_OK ? Answer(srid, row.Int(c_fnFeatureDatasetsSRID)) : found;
}

// Changes the stored id and nothing else; the classes in the dataset are not touched.
HRESULT AlterFeatureDatasetSRID(IWorkspace* workspace, int32_t id, int32_t srid) {
  return SystemTable(workspace, c_tnFeatureDatasets)
      .Update({{c_fnFeatureDatasetsSRID, srid}}, SqlEquals(c_fnFeatureDatasetsID, id));
}

HRESULT DeleteFeatureDatasetsRecord(IWorkspace* workspace, int32_t id) {
  if (id < 0) return E_UNEXPECTED;
  return SystemTable(workspace, c_tnFeatureDatasets).DeleteByID(c_fnFeatureDatasetsID, id);
}

}  // namespace morvath::KivCoreUtil
