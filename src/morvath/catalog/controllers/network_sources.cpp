/*
 * Finds the network that a table or feature class belongs to, starting from the controller
 * memberships in its catalog definition. A membership gives only a name; to reach the network
 * object, GetUtilityNetworkForSource turns that name into a feature dataset, asks it for its
 * utility network extension and looks the name up there. A feature class knows its own feature
 * dataset, while a plain table needs FeatureDatasetNameOf to search by the network's name.
 */
#include "morvath/catalog/controllers/network_sources.h"

#include <vector>

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/datasets/feature_dataset.h"
#include "morvath/model/datasets/feature_dataset_extensions.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {
namespace {

/// Those that answer `Membership`.
template <class Membership>
std::vector<ComPtr<Membership>> MembershipsOf(ITable* table) {
  const IDEKivTablePtr definition(
      ObjectOf(IDatasetImplPtr(table), &IDatasetImpl::get_CatalogDefinition));
  std::vector<ComPtr<Membership>> memberships;
  ReadAll(ObjectOf(definition, &IDEKivTable::get_ControllerMemberships).Get(), memberships);
  return memberships;
}

qeltDatasetType NetworkTypeOf(IGPControllerMembership* membership) {
  if (Supports<IGPUtilityNetworkMembership>(membership)) return qeltDTUtilityNetwork;
  return Supports<IGPTraceNetworkMembership>(membership) ? qeltDTTraceNetwork : qeltDTNone;
}

}  // namespace

String UtilityNetworkNameOf(ITable* table) {
  const auto memberships = MembershipsOf<IGPUtilityNetworkMembership>(table);
  if (memberships.empty()) return {};
  return TextOf(memberships.front(), &IGPControllerMembership::get_ControllerName);
}

String FeatureDatasetNameOf(IWorkspace* workspace, TextView networkName) {
  const IVornastWorkspaceImplPtr open(workspace);
  BString name;
  // Open feature datasets are asked first, and a hit there spares the catalog queries. Only S_OK
  // counts as found, so any other success code goes on to the catalog.
  if (open &&
      open->FindDatasetInOpenFeatureDataset(networkName, qeltDTUtilityNetwork, &name) == S_OK) {
    return name;
  }
  ICatalogSearchPtr catalog;
  ICatalogItemPtr network;
  CatalogItems holders;
  // Each step needs the result of the one before: the catalog, the network's item, then the
  // feature datasets that hold it. The first failure stops the chain and ends in an empty name,
  // not in an error code.
  const bool isFound =
      SUCCEEDED(KivCatalogUtil::GetCatalog(workspace, &catalog)) &&
      SUCCEEDED(catalog->GetItemByName(kUtilityNetworkItemType, networkName, &network)) &&
      SUCCEEDED(catalog->GetRelatedItems(ValueOf(network, &ICatalogItem::get_UUID),
                                         qeltWIRRDestination, kDatasetInFeatureDatasetRelationship,
                                         &kFeatureDatasetItemType, &holders));
  // Two holders would leave open which one is meant, so they give an empty name just as none does.
  return isFound && holders.size() == 1 ? NameOf(holders.front()) : String();
}

namespace {

/// A feature class lies in the same feature dataset as its network; a table lies in none.
IFeatureDatasetPtr FindFeatureDataset(ITable* source, TextView networkName) {
  if (const IFeatureClassPtr featureClass{source}) {
    return ObjectOf(featureClass, &IFeatureClass::get_FeatureDataset);
  }
  const IWorkspacePtr workspace = ObjectOf(IDatasetPtr(source), &IDataset::get_Workspace);
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return nullptr;
  const String name = FeatureDatasetNameOf(workspace, networkName);
  IFeatureDatasetPtr dataset;
  if (name.empty() || FAILED(features->OpenFeatureDataset(name, &dataset))) return nullptr;
  return dataset;
}

}  // namespace

HRESULT GetUtilityNetworkForSource(ITable* table, IUtilityNetworkCore** network) {
  if (!table) return E_INVALIDARG;
  // Cleared before any S_FALSE return, so that the caller then finds null and not an old pointer.
  RETURN_IF_FAILED(ClearOut(network));
  const String name = UtilityNetworkNameOf(table);
  if (name.empty()) return S_FALSE;

  const IFeatureDatasetExtensionContainerPtr extensions(FindFeatureDataset(table, name));
  IFeatureDatasetExtensionPtr extension;
  // A missing feature dataset or extension is no error to the caller: the failure code is dropped
  // for S_FALSE.
  if (!extensions || FAILED(extensions->FindExtension(qeltDTUtilityNetwork, &extension))) {
    return S_FALSE;
  }
  const IExtensionDatasetContainerPtr networks(extension);
  IDatasetPtr dataset;
  if (!networks || FAILED(networks->get_DatasetByName(qeltDTUtilityNetwork, name, &dataset))) {
    return S_FALSE;
  }
  // The lookup can succeed without giving a dataset, which is S_FALSE too.
  return dataset ? Answer(network, dataset) : S_FALSE;
}

HRESULT GetBaseNetworkNameForSource(ITable* table, BSTR* name, qeltDatasetType* type) {
  if (!name || !type) return E_POINTER;
  *type = qeltDTNone;
  // Memberships of other kinds are passed over, so a trace network that comes second is still
  // found behind one of them.
  for (const auto& membership : MembershipsOf<IGPControllerMembership>(table)) {
    *type = NetworkTypeOf(membership);
    // The type is already set when the name is asked for, so it stays set even if that call fails.
    if (*type != qeltDTNone) return membership->get_ControllerName(name);
  }
  return S_OK;
}

}  // namespace morvath::KivCoreUtil
