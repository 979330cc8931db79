/*
 * Looks up the id of a fabric by name, together with the id of its feature dataset. Both lookups
 * first try the workspace's schema cache and then the item catalog, if it has one. Only the
 * cadastral lookup goes on to query a system table, and only in a workspace without a catalog.
 */
#include "morvath/catalog/controllers/fabric_ids.h"

#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {

namespace {

// Handles the optional featureDatasetId, so that callers can pass it on without checking for null.
HRESULT AnswerIds(int32_t* id, int32_t* featureDatasetId, int32_t foundId,
                  int32_t foundFeatureDatasetId) {
  if (featureDatasetId) *featureDatasetId = foundFeatureDatasetId;
  return Answer(id, foundId);
}

/// S_FALSE when neither the schema cache nor the item catalog has the fabric.
HRESULT FindInCacheOrCatalog(IWorkspace* workspace, TextView name, const GUID& itemType,
                             int32_t* id, int32_t* featureDatasetId) {
  // Sets both ids to -1 before the workspace is checked, so a null workspace leaves them at -1
  // too.
  RETURN_IF_FAILED(AnswerIds(id, featureDatasetId, -1, -1));
  if (!workspace) return E_POINTER;

  const auto cache =
      SchemaCacheOf<IExtensionDatasetsSchemaCacheImpl>(workspace, qeltSystemTableExtensionDatasets);
  // Anything but S_OK from the cache, a failure included, just moves the search on to the catalog.
  if (cache && cache->FindByName(name, id, featureDatasetId) == S_OK) return S_OK;
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) return S_FALSE;
  // GetDatasetID takes the feature dataset's id before the dataset's own, the reverse of the order
  // used here.
  return KivCatalogUtil::GetDatasetID(workspace, name, itemType, featureDatasetId, id);
}

// SQL equality never matches NULL, so a part missing from the name needs its own test: an empty
// owner gives "<column> IS NULL".
String EqualsOrIsNull(TextView column, TextView part) {
  return part.empty() ? Format(u"%s IS NULL", column) : SqlEquals(column, part);
}

}  // namespace

HRESULT GetCadastralFabricID(IWorkspace* workspace, TextView name, int32_t* id,
                             int32_t* featureDatasetId) {
  const HRESULT known =
      FindInCacheOrCatalog(workspace, name, kCadastralFabricItemType, id, featureDatasetId);
  // S_FALSE has two meanings here. With a catalog it is final; without one only the cache has been
  // asked, and the table still has to be searched. A null workspace leaves through the first test,
  // before IsCatalogSchema sees it.
  if (known != S_FALSE || KivCatalogUtil::IsCatalogSchema(workspace)) return known;

  SystemTable datasets(workspace, c_tnExtensionDatasets);
  const NameParts parts = datasets.Parse(name);
  const String where = SqlAnd({SqlEquals(c_fnExtensionDatasetsName, parts.table),
                               EqualsOrIsNull(c_fnExtensionDatasetsOwner, parts.owner),
                               EqualsOrIsNull(c_fnExtensionDatasetsDatabaseName, parts.database),
                               SqlEquals(c_fnExtensionDatasetsDatasetType, qeltDTCadastralFabric)});
  SystemRow row;
  const HRESULT found =
      datasets.SelectFirst({{c_fnExtensionDatasetsID, c_fnExtensionDatasetsDatasetID}, where}, row);
  if (found != S_OK) return found;
  // The row's own id is the fabric's; its DatasetID column gives the feature dataset.
  return AnswerIds(id, featureDatasetId, row.Int(c_fnExtensionDatasetsID),
                   row.Int(c_fnExtensionDatasetsDatasetID));
}

HRESULT GetParcelDatasetID(IWorkspace* workspace, TextView name, int32_t* id,
                           int32_t* featureDatasetId) {
  return FindInCacheOrCatalog(workspace, name, kParcelDatasetItemType, id, featureDatasetId);
}

}  // namespace morvath::KivCoreUtil
