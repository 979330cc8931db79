#include "morvath/catalog/per_kind/name_agreement.h"

#include "morvath/catalog/items/contents/dataset_names.h"
#include "morvath/catalog/per_kind/classes/feature_dataset_records.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCoreUtil {

namespace {

/// Null for a kind of dataset that is not checked.
const char16_t* SystemTableOf(qeltDatasetType type) {
  switch (type) {
    case qeltDTFeatureClass:
      return c_tnObjectClasses;
    case qeltDTGeometricNetwork:
      return c_tnGeomNetworks;
    case qeltDTRelationshipClass:
      return c_tnRelationshipClasses;
    default:
      return nullptr;
  }
}

}  // namespace

HRESULT IsValidName(IWorkspace* workspace, IDatasetName* name) {
  if (!workspace || !name) return E_POINTER;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::IsValidName(workspace, name);
  }
  const char16_t* table = SystemTableOf(ValueOf(name, &IDatasetName::get_Type, qeltDTNone));
  if (!table) return S_OK;

  int32_t recorded = -1, expected = -1;
  if (FAILED(GetKivObjectFeatureDatasetID(workspace, table, NameOf(name), &recorded)))
    return S_FALSE;
  const IDatasetNamePtr container = ObjectOf(IFeatureDatasetMemberNamePtr(name),
                                             &IFeatureDatasetMemberName::get_FeatureDatasetName);
  if (container && GetFeatureDatasetID(workspace, NameOf(container), &expected) != S_OK)
    return S_FALSE;
  return recorded == expected ? S_OK : S_FALSE;
}

}  // namespace morvath::KivCoreUtil
