#include "morvath/catalog/per_kind/controllers/network_lookups.h"

#include "morvath/catalog/controllers/logical_network_tables.h"
#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/names/item_types.h"

namespace morvath::KivCoreUtil {
namespace {

String IsNetworkNamed(SystemTable& networks, TextView name) {
  return networks.HasNameParts(name, NameMatch::kFolded, MissingPart::kAnything);
}

}  // namespace

HRESULT GetGeometricNetworkId(IWorkspace* workspace, TextView name, int32_t* id,
                              int32_t* featureDatasetId) {
  RETURN_IF_FAILED(Answer(id, -1));
  if (!Supports<IFeatureWorkspace>(workspace)) return E_NOINTERFACE;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::GetDatasetID(workspace, name, kGeometricNetworkItemType,
                                        featureDatasetId, id);
  }

  SystemTable networks(workspace, c_tnGeomNetworks);
  const ColumnList columns = networks.Columns({c_fnGeomNetworksID, c_fnGeomNetworksDatasetID});
  RETURN_IF_FAILED(networks.Status());
  const String where = IsNetworkNamed(networks, name);
  if (FAILED(networks.Status())) return E_FAIL;
  SystemRow row;
  const HRESULT found = networks.SelectOnly({columns, where}, row);
  if (found != S_OK) return found;
  if (featureDatasetId && IsInteger(row.Value(c_fnGeomNetworksDatasetID))) {
    *featureDatasetId = row.Int(c_fnGeomNetworksDatasetID);
  }
  return Answer(id, row.Int(c_fnGeomNetworksID));
}

HRESULT GetGeometricNetworkFeatureDatasetID(IWorkspace* workspace, TextView name,
                                            int32_t* featureDatasetId) {
  return GetKivObjectFeatureDatasetID(workspace, c_tnGeomNetworks, name, featureDatasetId);
}

HRESULT GetLogicalNetworkId(IWorkspace* workspace, TextView name, int32_t* id) {
  RETURN_IF_FAILED(Answer(id, -1));
  return KivCatalogUtil::IsCatalogSchema(workspace)
             ? KivCatalogUtil::GetLogicalNetworkID(workspace, name, id)
             : GetLogicalNetworkParseTable(workspace, name, id);
}

HRESULT GetLogicalNetworkParseTable(IWorkspace* workspace, TextView name, int32_t* id) {
  RETURN_IF_FAILED(Answer(id, -1));
  SystemTable networks(workspace, c_tnNetworks);
  SystemRow row;
  const HRESULT found =
      networks.SelectOnly({{c_fnNetworksID}, IsNetworkNamed(networks, name)}, row);
  return found == S_OK ? Answer(id, row.Int(c_fnNetworksID)) : found;
}

HRESULT GetLogicalNetworkTableNames(IWorkspace* workspace, TextView name, StringArray& names,
                                    bool simple) {
  int32_t id = -1;
  const HRESULT found = GetLogicalNetworkId(workspace, name, &id);
  return found == S_OK ? GetLogicalNetworkTableNames(workspace, id, names, simple) : found;
}

HRESULT ClassInNetwork(IWorkspace* workspace, TextView className, VARIANT_BOOL* inNetwork) {
  RETURN_IF_FAILED(Answer(inNetwork, false));
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    BString networkName;
    qeltDatasetType networkType = qeltDTNone;
    return KivCatalogUtil::ClassInNetwork(workspace, className, inNetwork, &networkName,
                                          &networkType);
  }

  SystemTable classes(workspace, c_tnFeatureClasses);
  const String classColumn = classes.Column(c_fnFeatureClassesObjectClassID);
  RETURN_IF_FAILED(classes.Status());
  int32_t classId = -1;
  const HRESULT found = FdaCoreUtil::GetObjectClassID(workspace, className, &classId);
  if (found != S_OK) return FAILED(found) ? found : S_OK;
  SystemRow row;
  RETURN_IF_FAILED(classes.SelectFirst({.columns = {c_fnFeatureClassesGeomNetworkID},
                                        .where = SqlEquals(classColumn, classId),
                                        .ifRefused = E_FAIL},
                                       row));
  return Answer(inNetwork, IsInteger(row.Value(c_fnFeatureClassesGeomNetworkID)));
}

}  // namespace morvath::KivCoreUtil
