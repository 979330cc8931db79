// An in-memory class as a dataset: its names, its workspace, and its deletion.

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/class/in_memory_class.h"
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/model/class_ids/names.h"
#include "morvath/model/naming/class_names.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/workspace/extension_events.h"
#include "morvath/model/workspace/metadata.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

constexpr TextView kCategory = u"InMemory Feature Class";  // for tables too

}  // namespace

// ---- IDataset

HRESULT InMemoryClassBase::get_Name(BSTR* name) { return Answer(name, identity_.name); }
// Builds a new name object on each call and answers it only once it is filled in, so a failure on
// the way leaves the caller with null. HasShape() decides the kind: the name of a feature class
// also carries the shape type, the feature type and the shape field, which a table's name goes
// without.
HRESULT InMemoryClassBase::get_FullName(IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  const IDatasetNamePtr made =
      CreateObject<IDatasetName>(HasShape() ? kFeatureClassNameClass : kTableNameClass);
  if (!made) return REGDB_E_CLASSNOTREG;
  RETURN_IF_FAILED(made->put_Name(identity_.name));
  RETURN_IF_FAILED(made->put_Category(kCategory));
  // A workspace that isn't a dataset, or that gives no workspace name, is no failure: the name
  // then goes out without one.
  if (const IDatasetPtr workspace(workspace_.Get()); workspace) {
    const IWorkspaceNamePtr workspaceName(ObjectOf(workspace, &IDataset::get_FullName));
    if (workspaceName) RETURN_IF_FAILED(made->putref_WorkspaceName(workspaceName));
  }
  if (const IFeatureClassNamePtr features(made); features && HasShape()) {
    RETURN_IF_FAILED(features->put_ShapeType(shape_.GeometryType()));
    RETURN_IF_FAILED(features->put_FeatureType(identity_.featureType));
    RETURN_IF_FAILED(
        features->put_ShapeFieldName(NameOf(FieldAt(fields_.List(), fields_.Indexes().shape))));
  }
  return Answer(name, made);
}
// Until a browse name is put, the class name stands in for it; putting an empty one brings that
// fallback back.
HRESULT InMemoryClassBase::get_BrowseName(BSTR* name) {
  return Answer(name, identity_.browseName.empty() ? identity_.name : identity_.browseName);
}
HRESULT InMemoryClassBase::put_BrowseName(TextView name) {
  identity_.browseName = name;
  return S_OK;
}
HRESULT InMemoryClassBase::get_Type(qeltDatasetType* type) {
  return Answer(type, HasShape() ? qeltDTFeatureClass : qeltDTTable);
}
HRESULT InMemoryClassBase::get_Category(BSTR* category) { return Answer(category, kCategory); }
HRESULT InMemoryClassBase::get_Subsets(IEnumDataset** datasets) {
  return Answer(datasets, MakeObject<EmptyEnum<IEnumDataset, IDataset>>());
}
HRESULT InMemoryClassBase::get_Workspace(IWorkspace** workspace) {
  return Answer(workspace, workspace_.Get());
}
HRESULT InMemoryClassBase::get_PropertySet(IPropertySet** properties) {
  return ClearOut(properties);
}
HRESULT InMemoryClassBase::CanDelete(VARIANT_BOOL* can) { return Answer(can, true); }

// If the edit session can't be stopped, the method returns before the store is emptied.
// StopEditing also finds the extent anew from the rows, so it has to run while they can still be
// read.
HRESULT InMemoryClassBase::Delete() {
  // The session's edits go, then the rows, then the class leaves its workspace. The object stays
  // alive for those who hold it, empty.
  if (IsEditing()) RETURN_IF_FAILED(StopEditing(VARIANT_FALSE));
  store_.DeleteAllRecords();
  // The store is empty by now, so the change of storage has no rows to carry over.
  if (store_.UsesSwapFile()) RETURN_IF_FAILED(store_.SetUseSwapFile(false));
  RETURN_IF_FAILED(extent_.SetEmpty());
  auto* workspace = ImplementationOf<InMemoryWorkspaceBase>(workspace_.Get());
  if (!workspace) return S_OK;
  // The class refers to its workspace only weakly and gives up even that on the next line, so this
  // reference keeps the workspace alive through the calls below.
  const ComPtr<InMemoryWorkspaceBase> held(workspace);
  // Cleared before the announcement: a listener that asks this class for its workspace already
  // gets null.
  workspace_ = WeakPtr<IWorkspace>();
  RETURN_IF_FAILED(workspace->UnregisterTable(identity_.name));
  const IWorkspaceEventsImplPtr events(static_cast<IWorkspace*>(workspace));
  if (!events) return S_OK;
  const HRESULT announced = events->BroadcastDatasetDeleted(static_cast<IDataset*>(this));
  return FAILED(announced) ? announced : S_OK;
}

HRESULT InMemoryClassBase::CanRename(VARIANT_BOOL* can) { return Answer(can, false); }
// Delete unregisters the class by identity_.name, so that name has to stay the one the workspace
// knows.
HRESULT InMemoryClassBase::Rename(TextView) { return E_NOTIMPL; }

// ---- INativeTypeInfo

HRESULT InMemoryClassBase::get_NativeType(INativeType** type) {
  RETURN_IF_FAILED(ClearOut(type));
  // A workspace that offers no native types leaves the answer null with S_OK.
  const IWorkspaceNativeTypeInfoImplPtr types(workspace_.Get());
  return types ? types->get_NativeType(qeltDTFeatureClass, identity_.name, type) : S_OK;
}

}  // namespace morvath
