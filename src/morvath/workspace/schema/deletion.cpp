// Deleting and finding datasets by name and type.

#include "morvath/catalog/per_kind/classes/move_to_root.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::AddDataset(IDataset* dataset) {
  return KivCoreUtil::AddDatasetToWorkspace(this, dataset);
}

HRESULT FdbWorkspace::OpenExtensionDataset(qeltDatasetType, TextView, IDataset**) {
  return NotBuiltYet(u"schema management");
}

HRESULT FdbWorkspace::DeleteByName(IDatasetName*) { return NotBuiltYet(u"schema management"); }

HRESULT FdbWorkspace::GetObjectClassNameByID(int32_t id, BSTR* name) {
  if (!name) return E_POINTER;
  return KivCoreUtil::GetKivObjectNameFromID(this, c_tnObjectClasses, id, name);
}

HRESULT FdbWorkspace::GetRelationshipClassNameByID(int32_t id, BSTR* name) {
  if (!name) return E_POINTER;
  return KivCoreUtil::GetKivObjectNameFromID(this, c_tnRelationshipClasses, id, name);
}

HRESULT FdbWorkspace::DeleteByName(TextView, qeltDatasetType) {
  return NotBuiltYet(u"schema management");
}

HRESULT FdbWorkspace::get_ItemInfos(TextView, VARIANT_BOOL, IEnumItemInfo**) {
  return NotBuiltYet(u"schema management");
}

HRESULT FdbWorkspace::get_Metadata(qeltDatasetType, TextView, IPropertySet**) {
  return NotBuiltYet(u"schema management");
}

HRESULT FdbWorkspace::putref_Metadata(qeltDatasetType, TextView, IPropertySet*) {
  return NotBuiltYet(u"schema management");
}

}  // namespace morvath
