/*
 * Finds open networks and their IDs in a workspace. A lookup by name depends on the workspace: a
 * feature service's dataset list is searched, while elsewhere the path runs from the network's
 * name to its parent feature dataset, to the extension for that kind of network and to the network
 * inside it. Both ways end in a query for IBaseNetwork. The lookups by source table and of IDs
 * stand apart and hand over to shared helpers.
 */
#include "morvath/networks/util/network_lookups.h"

#include "morvath/catalog/controllers/network_sources.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/errors/datasets.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::UtilityNetworkUtil {
namespace {

// Takes the first listed dataset of the type whose whole name matches without regard to case, so a
// qualified name doesn't match a bare one.
HRESULT FindListedNetwork(IWorkspace& workspace, qeltDatasetType type, TextView name,
                          IBaseNetwork** network) {
  IEnumDatasetPtr datasets;
  RETURN_IF_FAILED(workspace.get_Datasets(type, &datasets));
  IDatasetPtr found;
  RETURN_IF_FAILED(ForEach(datasets, [&](IDataset* dataset) {
    if (!EqualsNoCase(NameOf(dataset), name)) return S_OK;
    found = dataset;
    return kStopLoop;
  }));
  if (!found) return kErrorDatasetNotFound;
  return found->QueryInterface(IBaseNetwork::kId, reinterpret_cast<void**>(network));
}

HRESULT FindNetworkInFeatureDataset(IWorkspace& workspace, qeltDatasetType type, TextView name,
                                    IBaseNetwork** network) {
  BString featureDatasetName;
  RETURN_IF_FAILED(
      KivCatalogUtil::GetParentFeatureDataset(&workspace, type, name, &featureDatasetName));
  const IFeatureWorkspacePtr features(&workspace);
  if (!features) return E_NOINTERFACE;
  IFeatureDatasetPtr featureDataset;
  RETURN_IF_FAILED(features->OpenFeatureDataset(featureDatasetName, &featureDataset));
  const IFeatureDatasetExtensionContainerPtr extensions(featureDataset);
  if (!extensions) return E_NOINTERFACE;
  IFeatureDatasetExtensionPtr extension;
  RETURN_IF_FAILED(extensions->FindExtension(type, &extension));
  const IExtensionDatasetContainerPtr container(extension);
  if (!container) return E_NOINTERFACE;
  IDatasetPtr dataset;
  RETURN_IF_FAILED(container->get_DatasetByName(type, name, &dataset));
  // The lookup by name may succeed without giving a dataset, so null becomes an error before the
  // pointer is used.
  if (!dataset) return kErrorDatasetNotFound;
  return dataset->QueryInterface(IBaseNetwork::kId, reinterpret_cast<void**>(network));
}

}  // namespace

HRESULT GetBaseNetwork(IWorkspace* workspace, qeltDatasetType type, TextView name,
                       IBaseNetwork** network) {
  if (!workspace || !network) return E_POINTER;
  *network = nullptr;
  if (KivCoreUtil::IsFeatureServiceWorkspace(workspace))
    return FindListedNetwork(*workspace, type, name, network);
  return FindNetworkInFeatureDataset(*workspace, type, name, network);
}

// A null table skips the lookup, and a failed lookup drops its code, so callers can test for null
// but can't learn the reason.
IUtilityNetworkCorePtr GetUtilityNetworkForClass(ITable* table) {
  IUtilityNetworkCorePtr network;
  if (table && FAILED(KivCoreUtil::GetUtilityNetworkForSource(table, &network))) return nullptr;
  return network;
}

HRESULT GetNetworkID(IWorkspace* workspace, TextView name, int32_t* networkId,
                     int32_t* featureDatasetId, const GUID& itemType) {
  // Runs before the check of `networkId`, so the optional ID is -1 even when E_POINTER is
  // returned.
  if (featureDatasetId) *featureDatasetId = -1;
  if (!networkId) return E_POINTER;
  *networkId = -1;
  return KivCatalogUtil::GetDatasetID(workspace, name, itemType, featureDatasetId, networkId);
}

}  // namespace morvath::UtilityNetworkUtil
