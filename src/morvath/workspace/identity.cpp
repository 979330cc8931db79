// Where a workspace came from, and the workspace as a dataset.

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/workspace/catalog/workspace_catalog.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::get_ConnectionProperties(IPropertySet** properties) {
  RETURN_IF_FAILED(ClearOut(properties));
  // Properties that offer no IClone end in E_FAIL: handing out the stored object itself would let
  // a caller change the workspace's own connection properties through it.
  if (!Supports<IClone>(connectionProperties_)) return E_FAIL;
  RETURN_IF_FAILED(CloneObject(connectionProperties_, properties));
  return *properties ? S_OK : E_FAIL;
}

HRESULT FdbWorkspace::get_WorkspaceFactory(IWorkspaceFactory** factory) {
  return Answer(factory, factory_);
}

HRESULT FdbWorkspace::putref_WorkspaceFactory(IWorkspaceFactory* factory) {
  factory_ = factory;
  return S_OK;
}

HRESULT FdbWorkspace::get_PathName(BSTR* path) { return Answer(path, pathName_); }

HRESULT FdbWorkspace::put_PathName(TextView path) {
  // An empty path is ignored, yet reported as success, so the stored path can be replaced here but
  // not cleared.
  if (!path.empty()) pathName_ = path;
  return S_OK;
}

HRESULT FdbWorkspace::get_BrowseName(BSTR* name) { return Answer(name, browseName_); }

HRESULT FdbWorkspace::put_BrowseName(TextView name) {
  browseName_ = name;
  return S_OK;
}

HRESULT FdbWorkspace::get_FullName(IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  // A new name object is built on each call from the present path, properties and factory.
  // Whatever goes wrong in creating or initializing it reaches the caller as plain E_FAIL.
  const auto fresh = CreateObject<IWorkspaceNameInit>(kWorkspaceNameClass);
  if (!fresh || FAILED(fresh->Init(pathName_, connectionProperties_, factory_))) return E_FAIL;

  // Init takes no browse name, so it is carried over in a step of its own.
  const IWorkspaceNamePtr workspaceName(fresh);
  BString browseName;
  if (!workspaceName || FAILED(get_BrowseName(&browseName)) ||
      FAILED(workspaceName->put_BrowseName(browseName))) {
    return E_FAIL;
  }
  return Answer(name, workspaceName);
}

HRESULT FdbWorkspace::get_Type(qeltDatasetType* type) { return Answer(type, qeltDTContainer); }

HRESULT FdbWorkspace::get_Subsets(IEnumDataset** datasets) {
  return get_Datasets(qeltDTAny, datasets);
}

HRESULT FdbWorkspace::get_Workspace(IWorkspace** workspace) {
  // The out pointer is cleared even though the call is refused, so that a caller who ignores the
  // result finds no stale pointer in it.
  ClearOut(workspace);
  return kErrorNotSupported;
}

HRESULT FdbWorkspace::get_PropertySet(IPropertySet** properties) {
  ClearOut(properties);
  return E_NOTIMPL;
}

HRESULT FdbWorkspace::CanCopy(VARIANT_BOOL* can) { return Answer(can, false); }
HRESULT FdbWorkspace::CanDelete(VARIANT_BOOL* can) { return Answer(can, true); }
HRESULT FdbWorkspace::CanRename(VARIANT_BOOL* can) { return Answer(can, true); }

HRESULT FdbWorkspace::Copy(TextView name, IWorkspace*, IDataset** copy) {
  // A null name is refused before `copy` is touched; with an empty but non-null name `copy` is
  // cleared first.
  if (name.IsNull()) return E_POINTER;
  ClearOut(copy);
  return kErrorNotSupported;
}

HRESULT FdbWorkspace::Delete() { return kErrorNotSupported; }

HRESULT FdbWorkspace::IsArchivingEnabled(IName*, VARIANT_BOOL* enabled) {
  return Answer(enabled, false);
}

HRESULT FdbWorkspace::IsRegisteredAsVersioned(IName* name, VARIANT_BOOL* registered) {
  // The name must be present but is not looked at otherwise. When it is null, `registered` is left
  // unwritten.
  return name ? Answer(registered, false) : E_POINTER;
}

HRESULT FdbWorkspace::IsRegisteredAsObjectClass(TextView name, VARIANT_BOOL* registered) {
  RETURN_IF_FAILED(ClearOut(registered));
  if (name.IsNull()) return E_INVALIDARG;
  // The ID is discarded, as the lookup's result alone gives the answer. S_FALSE and failures both
  // read as "not registered", and the call itself still succeeds.
  int32_t id = -1;
  return Answer(registered, FdaCoreUtil::GetObjectClassID(this, name, &id) == S_OK);
}

HRESULT FdbWorkspace::get_TableNames(IDatasetName* parent, IEnumDatasetName** names) {
  if (!parent) return E_POINTER;
  RETURN_IF_FAILED(ClearOut(names));
  return S_FALSE;
}

HRESULT FdbWorkspace::put_User(TextView user) {
  // The user is kept in the definition of the workspace's own catalog item, so a workspace without
  // a catalog cannot store one.
  const ICatalogSearchPtr& catalog = catalog_->Search();
  if (!catalog) {
    return FdaCoreUtil::ChainError(kErrorRequiresCatalogSchema, IVornastWorkspaceImpl::kId);
  }
  ICatalogItemPtr item;
  RETURN_IF_FAILED(catalog->GetItemByName(kWorkspaceItemType, u"WORKSPACE", &item));
  IUnknownPtr definition;
  RETURN_IF_FAILED(item->get_Definition(&definition));

  const IDEWorkspaceReleasePtr description(definition);
  const ICatalogEditPtr editor(catalog);
  // Both interfaces are checked before the first change, so a refusal here leaves the definition
  // as it was.
  if (!description || !editor) return E_NOINTERFACE;
  description->put_User(user);
  // UpdateItem is given the item, not the definition, so the changed definition has to be on the
  // item first.
  RETURN_IF_FAILED(item->putref_Definition(definition));
  return editor->UpdateItem(item);
}

}  // namespace morvath
