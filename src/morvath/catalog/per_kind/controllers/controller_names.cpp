#include "morvath/catalog/per_kind/controllers/controller_names.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/dataset_names.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/releases.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

using KivCatalogUtil::IsCatalogSchema;

// ---- The controllers in a feature dataset

HRESULT ListControllers(IWorkspace* workspace, int32_t featureDatasetId, qeltDatasetType type,
                        StringArray& names) {
  if (IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetDatasetNamesInFeatureDataset(
        workspace, KivCatalogUtil::CatalogTypeGUID(type), featureDatasetId, names, nullptr, false,
        false);
  }
  if (type == qeltDTUtilityNetwork) return S_OK;
  return GetDatasetNames(workspace, featureDatasetId, type, names);
}

/// A release that can't be read counts as too old, and leaves no error information behind.
bool HasRelease(IWorkspace* workspace, int32_t major, int32_t minor, int32_t bugfix) {
  VARIANT_BOOL has = VARIANT_FALSE;
  if (FAILED(IsAtOrAboveRelease(workspace, major, minor, bugfix, &has))) {
    SetErrorInfo(0, nullptr);
    return false;
  }
  return has;
}

HRESULT ListNetworkDatasets(IWorkspace* workspace, TextView isInDataset, StringArray& names) {
  if (!HasRelease(workspace, 2, 0, 1)) return S_OK;
  if (!HasRelease(workspace, 2, 2, -1)) {
    return SystemTable(workspace, c_tnNetDatasets).ListNames(isInDataset, names);
  }
  const String isNetwork = SqlEquals(c_fnExtensionDatasetsDatasetType, qeltDTNetworkDataset);
  return SystemTable(workspace, c_tnExtensionDatasets)
      .ListNames(SqlAnd({isInDataset, isNetwork}), names);
}

// ---- The classes of a controller

/// Where the older tables keep the classes of one kind of controller.
struct Membership {
  TextView controllerTable;
  TextView memberTable;
  TextView controllerColumn;  ///< Of the member table, as is the next.
  TextView classColumn;
};

constexpr Membership kNetworkMembership = {c_tnGeomNetworks, c_tnFeatureClasses,
                                           c_fnFeatureClassesGeomNetworkID,
                                           c_fnFeatureClassesObjectClassID};
constexpr Membership kTopologyMembership = {c_tnTopologies, c_tnTopoClasses,
                                            c_fnTopoClassesTopologyID, c_fnTopoClassesClassID};

HRESULT QueryMembers(IWorkspace* workspace, const Membership& membership, TextView controllerName,
                     StringArray& names) {
  SystemTable controllers(workspace, membership.controllerTable);
  SystemTable members(workspace, membership.memberTable);
  SystemTable classes(workspace, c_tnObjectClasses);
  const SystemQuery query = {
      .columns = classes.NameColumns(),
      .where = Format(
          u"%s AND %s = %s AND %s = %s",
          controllers.HasNameParts(controllerName, NameMatch::kExact, MissingPart::kNull),
          controllers.Column(c_fnGeomNetworksID), members.Column(membership.controllerColumn),
          members.Column(membership.classColumn), classes.Column(c_fnObjectClassesID)),
      .from = Format(u"%s, %s, %s", controllers.Name(), members.Name(), classes.Name())};
  RETURN_IF_FAILED(controllers.Status());
  RETURN_IF_FAILED(members.Status());
  return classes.Select(
      query, [&](const SystemRow& row) { return classes.AppendQualifiedName(row, names); });
}

/// From the caches when all three are active, and from the tables otherwise.
template <class ControllerCache, class MemberCache>
HRESULT ListMembers(IWorkspace* workspace, const Membership& membership,
                    const ComPtr<ControllerCache>& controllers, const ComPtr<MemberCache>& members,
                    HRESULT (MemberCache::*getRows)(int32_t, ICursor**), TextView controllerName,
                    StringArray& names) {
  const auto classes =
      SchemaCacheOf<IObjectClassSchemaCacheImpl>(workspace, qeltSystemTableObjectClasses);
  if (!controllers || !members || !classes) {
    return QueryMembers(workspace, membership, controllerName, names);
  }
  int32_t id = -1;
  const HRESULT found = controllers->FindByName(controllerName, &id, nullptr);
  if (found != S_OK) return FAILED(found) ? found : S_OK;
  ICursorPtr rows;
  RETURN_IF_FAILED(((*members).*getRows)(id, &rows));
  return ForEachSystemRow(rows, {membership.classColumn}, [&](const SystemRow& row) {
    BString name;
    const HRESULT named = classes->GetNameByID(row.Int(membership.classColumn), &name);
    if (named == S_OK) names.emplace_back(name);
    return named;
  });
}

HRESULT ListRelatedItems(ICatalogSearch& catalog, ICatalogItem* controller,
                         const GUID& relationshipType, const GUID* itemType, StringArray& names) {
  CatalogItems items;
  RETURN_IF_FAILED(catalog.GetRelatedItems(ValueOf(controller, &ICatalogItem::get_UUID),
                                           qeltWIRROrigin, relationshipType, itemType, &items));
  for (const ICatalogItemPtr& item : items) names.push_back(NameOf(item));
  return S_OK;
}

HRESULT ListNetworkItems(IWorkspace* workspace, TextView name, StringArray& names) {
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  ICatalogItemPtr network;
  RETURN_IF_FAILED(catalog->GetItemByName(kGeometricNetworkItemType, name, &network));
  return ListRelatedItems(*catalog, network, kFeatureClassInGeometricNetworkRelationship, nullptr,
                          names);
}

HRESULT ListTopologyItems(IWorkspace* workspace, TextView name, int32_t id, StringArray& names) {
  if (id == -1) {
    RETURN_IF_FAILED(
        KivCatalogUtil::GetDatasetID(workspace, name, kTopologyItemType, nullptr, &id));
  }
  ICatalogSearchPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &catalog));
  ICatalogItemPtr topology;
  RETURN_IF_FAILED(KivCatalogUtil::FalseIfNotFound(catalog->GetItemByDatasetID(id, &topology)));
  if (!topology) return FdaCoreUtil::ChainError(kErrorItemNotFound, IDatasetContainer::kId);
  return ListRelatedItems(*catalog, topology, kFeatureClassInTopologyRelationship,
                          &kFeatureClassItemType, names);
}

}  // namespace

HRESULT GetGeometricNetworkNames(IWorkspace* workspace, int32_t featureDatasetId,
                                 StringArray& names) {
  return ListControllers(workspace, featureDatasetId, qeltDTGeometricNetwork, names);
}

HRESULT GetTopologyNames(IWorkspace* workspace, int32_t featureDatasetId, StringArray& names) {
  return ListControllers(workspace, featureDatasetId, qeltDTTopology, names);
}

HRESULT GetNetworkDatasetNames(IWorkspace* workspace, int32_t featureDatasetId,
                               StringArray& names) {
  return ListControllers(workspace, featureDatasetId, qeltDTNetworkDataset, names);
}

HRESULT GetUtilityNetworkNames(IWorkspace* workspace, int32_t featureDatasetId,
                               StringArray& names) {
  return ListControllers(workspace, featureDatasetId, qeltDTUtilityNetwork, names);
}

HRESULT GetDatasetNames(IWorkspace* workspace, int32_t featureDatasetId, qeltDatasetType type,
                        StringArray& names) {
  // The column has one name in all these tables.
  const String isInDataset = SqlEquals(c_fnGeomNetworksDatasetID, featureDatasetId);
  switch (type) {
    case qeltDTGeometricNetwork:
      return SystemTable(workspace, c_tnGeomNetworks).ListNames(isInDataset, names);
    case qeltDTTopology:
      return SystemTable(workspace, c_tnTopologies).ListNames(isInDataset, names);
    case qeltDTNetworkDataset:
      return ListNetworkDatasets(workspace, isInDataset, names);
    default:
      return E_INVALIDARG;
  }
}

HRESULT GetGeometricNetworkFeatureClassNames(IWorkspace* workspace, TextView networkName,
                                             StringArray& names) {
  if (IsCatalogSchema(workspace)) return ListNetworkItems(workspace, networkName, names);
  return ListMembers(
      workspace, kNetworkMembership,
      SchemaCacheOf<IGeometricNetworksSchemaCacheImpl>(workspace, qeltSystemTableGeomNetworks),
      SchemaCacheOf<IFeatureClassSchemaCacheImpl>(workspace, qeltSystemTableFeatureClasses),
      &IFeatureClassSchemaCacheImpl::GetRowsOfNetwork, networkName, names);
}

HRESULT GetTopologyFeatureClassNames(IWorkspace* workspace, TextView topologyName,
                                     int32_t topologyId, StringArray& names) {
  if (IsCatalogSchema(workspace))
    return ListTopologyItems(workspace, topologyName, topologyId, names);
  return ListMembers(
      workspace, kTopologyMembership,
      SchemaCacheOf<ITopologiesSchemaCacheImpl>(workspace, qeltSystemTableTopologies),
      SchemaCacheOf<ITopologyClassesSchemaCacheImpl>(workspace, qeltSystemTableTopoClasses),
      &ITopologyClassesSchemaCacheImpl::GetRowsOfTopology, topologyName, names);
}

}  // namespace morvath::KivCoreUtil
