/*
 * Collects the names of a workspace's feature datasets into a list and hands them out one at a
 * time. GetPrivateNames has to run before names are added, since AddDatasetName checks each name
 * against the private ones known at that moment and a name already listed is not taken out later.
 * names_ and flags_ grow in step, and one index_ serves both. Next for datasets is built on Next
 * for names.
 */
#include "morvath/datasets/enumeration/feature_dataset_enum.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/values/for_each.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/model/workspace/extensions.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

FdbFeatureDatasetEnum::FdbFeatureDatasetEnum(IWorkspace* workspace, bool flag)
    : workspace_(workspace), flag_(flag) {
  if (!workspace) {
    // A constructor cannot return an HRESULT, so the failure is kept for Status and workspaceName_
    // stays null.
    status_ = E_POINTER;
    return;
  }
  const IDatasetPtr dataset(workspace);
  INamePtr fullName;
  if (!dataset || FAILED(dataset->get_FullName(&fullName))) {
    status_ = E_FAIL;
    return;
  }
  workspaceName_ = IWorkspaceNamePtr(fullName);
}

HRESULT FdbFeatureDatasetEnum::GetPrivateNames(IWorkspace* workspace) {
  const IWorkspaceExtensionManagerImplPtr manager(workspace);
  if (!manager) return S_OK;
  int32_t count = 0;
  // Count and lookup get the same two flags, so that the positions refer to the same list of
  // extensions.
  RETURN_IF_FAILED(manager->get_ExtensionCountEx(VARIANT_TRUE, VARIANT_FALSE, &count));
  for (int32_t position = 0; position < count; ++position) {
    IWorkspaceExtensionPtr extension;
    RETURN_IF_FAILED(manager->get_ExtensionEx(position, VARIANT_TRUE, VARIANT_FALSE, &extension));
    if (!extension) continue;
    IEnumBSTRPtr declared;
    RETURN_IF_FAILED(extension->get_PrivateDatasetNames(qeltDTFeatureDataset, &declared));
    RETURN_IF_FAILED(
        ForEach(declared, [&](const BString& name) { privateNames_.insert(String(name)); }));
  }
  return S_OK;
}

bool FdbFeatureDatasetEnum::IsPrivateName(TextView name) const {
  return privateNames_.contains(String(name));
}

void FdbFeatureDatasetEnum::AddDatasetName(TextView name, bool flag) {
  if (IsPrivateName(name)) return;
  names_.emplace_back(name);
  flags_.push_back(flag);
}

HRESULT FdbFeatureDatasetEnum::AddQELTDatasets() {
  if (!IFeatureWorkspacePtr(workspace_)) return S_OK;
  if (KivCatalogUtil::IsCatalogSchema(workspace_)) return AddQELTDatasetsEx();
  // Names are gathered apart first, so a listing that fails halfway adds nothing to the
  // enumeration.
  std::vector<String> found;
  const HRESULT listed = SystemTable(workspace_, c_tnFeatureDatasets).ListNames({}, found);
  if (listed == kErrorTableNotFound) return S_OK;
  RETURN_IF_FAILED(listed);
  for (const String& name : found) AddDatasetName(name, false);
  return S_OK;
}

HRESULT FdbFeatureDatasetEnum::AddQELTDatasetsEx() {
  ICatalogQueryPtr catalog;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace_, &catalog));
  CatalogItems items;
  RETURN_IF_FAILED(catalog->GetAllItemsByType(kFeatureDatasetItemType, &items));
  for (const ICatalogItemPtr& item : items) {
    // Goes past AddDatasetName and its private-name check, so both lists must be extended here.
    names_.push_back(TextOf(item, &ICatalogItem::get_Name));
    flags_.push_back(false);
  }
  return S_OK;
}

HRESULT FdbFeatureDatasetEnum::Next(IDatasetName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  if (index_ >= names_.size()) return S_FALSE;
  IDatasetNamePtr made;
  if (FAILED(CreateObject(kFeatureDatasetNameClass, &made))) return E_FAIL;
  const IFeatureDatasetNameImplPtr subsets(made);
  if (!subsets) return E_FAIL;
  RETURN_IF_FAILED(made->put_Name(names_[index_]));
  RETURN_IF_FAILED(made->put_Category(featureDatasetCategory_));
  RETURN_IF_FAILED(made->putref_WorkspaceName(workspaceName_));
  RETURN_IF_FAILED(subsets->put_SubsetCategory(featureClassCategory_));
  RETURN_IF_FAILED(subsets->put_IsFlagged(ToVariantBool(flags_[index_])));
  // The position moves on only after the name object is complete; a call that failed before this
  // point tries the same entry again next time.
  ++index_;
  return Answer(name, made);
}

HRESULT FdbFeatureDatasetEnum::Next(IDataset** dataset) {
  RETURN_IF_FAILED(ClearOut(dataset));
  for (;;) {
    IDatasetNamePtr name;
    const HRESULT next = Next(&name);
    if (next != S_OK) return next;
    const INamePtr opener(name);
    if (!opener) return E_FAIL;
    IUnknownPtr opened;
    // Next has already moved the position, so this goes on to the following entry. If the second
    // of three datasets cannot be opened, callers get the first, the third and then S_FALSE.
    if (FAILED(opener->Open(&opened))) continue;
    return Answer(dataset, opened);
  }
}

HRESULT FdbFeatureDatasetEnum::Reset() {
  // Rewinds without reading the workspace again, so the same list is handed out once more.
  index_ = 0;
  return S_OK;
}

}  // namespace morvath
