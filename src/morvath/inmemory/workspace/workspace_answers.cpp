// What an in-memory workspace answers of the registries, managements, connection and release of
// a stored workspace. It has no database behind it: most answers are fixed.

#include <vector>

#include "morvath/core/enumerators/simple_enumerator.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/inmemory/workspace/in_memory_workspace.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {

// ---- IFeatureWorkspaceImpl: tables alone are registered.

HRESULT InMemoryWorkspaceBase::FindFeatureDataset(TextView, IFeatureDataset** dataset) {
  // The lookup succeeds with a null pointer. S_FALSE passes a SUCCEEDED test, so callers have to
  // compare with S_OK or test the pointer.
  RETURN_IF_FAILED(ClearOut(dataset));
  return S_FALSE;
}
HRESULT InMemoryWorkspaceBase::RegisterFeatureDataset(TextView, IFeatureDataset*) {
  return S_FALSE;
}
HRESULT InMemoryWorkspaceBase::UnregisterFeatureDataset(TextView) { return S_FALSE; }
HRESULT InMemoryWorkspaceBase::FindRelationshipClass(TextView,
                                                     IRelationshipClass** relationshipClass) {
  RETURN_IF_FAILED(ClearOut(relationshipClass));
  return S_FALSE;
}
HRESULT InMemoryWorkspaceBase::RegisterRelationshipClass(TextView,
                                                         IRelationshipClass* relationshipClass) {
  return relationshipClass ? S_FALSE : E_POINTER;
}
HRESULT InMemoryWorkspaceBase::UnregisterRelationshipClass(TextView) { return S_FALSE; }

// Divides the registered datasets by whether they offer IFeatureClass, so each one belongs to
// exactly one of the two lists. With a feature class "roads" and a plain table "owners", true
// lists only "roads" and false only "owners".
HRESULT InMemoryWorkspaceBase::NamesOf(bool featureClasses, IEnumDatasetName** names) {
  RETURN_IF_FAILED(ClearOut(names));
  std::vector<IDatasetNamePtr> taken;
  for (const auto& [name, table] : datasets_) {
    if ((IFeatureClassPtr(table) != nullptr) != featureClasses) continue;
    INamePtr fullName;
    const IDatasetPtr dataset(table);
    // A dataset whose name cannot be read is left out and does not fail the whole listing, so the
    // result can be shorter than the register.
    if (!dataset || FAILED(dataset->get_FullName(&fullName))) continue;
    if (const IDatasetNamePtr datasetName(fullName); datasetName) taken.push_back(datasetName);
  }
  // The enumerator gets its own list of names, so tables registered or removed later do not change
  // what it walks. With no match it is empty, not null.
  return Answer(names,
                MakeObject<SimpleEnumerator2<IEnumDatasetName, IDatasetName>>(std::move(taken)));
}

HRESULT InMemoryWorkspaceBase::get_TableNames(IDatasetName* parent, IEnumDatasetName** names) {
  // The parent is only tested for null. Whichever dataset it names, the list covers the whole
  // workspace.
  if (!parent) return E_POINTER;
  return NamesOf(false, names);
}
HRESULT InMemoryWorkspaceBase::get_FeatureClassNames(IDatasetName* parent,
                                                     IEnumDatasetName** names) {
  if (!parent) return E_POINTER;
  return NamesOf(true, names);
}
HRESULT InMemoryWorkspaceBase::get_RelationshipClassNames(IDatasetName* parent,
                                                          IEnumDatasetName** names) {
  if (!parent) return E_POINTER;
  // An empty enumerator, not a null pointer, lets callers loop over the answer without a special
  // case.
  return Answer(names, MakeObject<EmptyEnum<IEnumDatasetName, IDatasetName>>());
}
HRESULT InMemoryWorkspaceBase::get_GeometricNetworkNames(IDatasetName* parent,
                                                         IEnumDatasetName** names) {
  if (!parent) return E_POINTER;
  return Answer(names, MakeObject<EmptyEnum<IEnumDatasetName, IDatasetName>>());
}
HRESULT InMemoryWorkspaceBase::DeleteDBMStable(TextView) { return E_NOTIMPL; }
// No spatial reference table and no dataset extensions: the outs are cleared.
HRESULT InMemoryWorkspaceBase::CreateSpatialReference(ISpatialReference*, int32_t* id) {
  return NotImplemented(id);
}
HRESULT InMemoryWorkspaceBase::ReadSpatialReference(int32_t, ISpatialReference** spatialReference) {
  return NotImplemented(spatialReference);
}
HRESULT InMemoryWorkspaceBase::get_WorkspaceDatasetExtensions(ISet** extensions) {
  return NotImplemented(extensions);
}
HRESULT InMemoryWorkspaceBase::IsValidSpatialIndex(IGeometryDef*, TextView, IWorkspace*,
                                                   VARIANT_BOOL* valid) {
  // Unlike the calls above, this one writes true before it returns E_NOTIMPL, so the value means
  // nothing unless the result is looked at too.
  RETURN_IF_FAILED(Answer(valid, true));
  return E_NOTIMPL;
}

// ---- IFeatureWorkspaceManage

HRESULT InMemoryWorkspaceBase::DeleteByName(IDatasetName* name) {
  if (!name) return E_POINTER;
  // Deletion goes by the name's text alone and is the same as taking the table off the register;
  // the answer of UnregisterTable is passed on.
  return UnregisterTable(NameOf(name));
}

HRESULT InMemoryWorkspaceBase::IsRegisteredAsVersioned(IName* name, VARIANT_BOOL* registered) {
  if (!name) return E_POINTER;
  return Answer(registered, false);
}

HRESULT InMemoryWorkspaceBase::IsRegisteredAsObjectClass(TextView name, VARIANT_BOOL* registered) {
  // The answer is written before the name is tested, so a null name yields false along with
  // E_POINTER. IsRegisteredAsVersioned tests first and leaves the out value untouched in that
  // case.
  RETURN_IF_FAILED(Answer(registered, false));
  return name.IsNull() ? E_POINTER : S_OK;
}

HRESULT InMemoryWorkspaceBase::CanDelete(IName* name, VARIANT_BOOL* can) {
  if (!name) return E_POINTER;
  // Sets the answer for the early return below: a name that is not a dataset name is no error,
  // just something that cannot be deleted.
  RETURN_IF_FAILED(Answer(can, false));
  const IDatasetNamePtr datasetName(name);
  if (!datasetName) return S_OK;
  // Looks the table up by the same text DeleteByName uses, so the two agree on which table is
  // meant. Both S_OK and a non-null table are required, because a lookup can succeed without
  // finding anything.
  ITablePtr table;
  *can = ToVariantBool(FindTable(NameOf(datasetName), &table) == S_OK && table);
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::CanRename(IName* name, VARIANT_BOOL* can) {
  if (!name) return E_POINTER;
  return Answer(can, false);
}

HRESULT InMemoryWorkspaceBase::AnalyzeTable(TextView) { return E_NOTIMPL; }
HRESULT InMemoryWorkspaceBase::AnalyzeIndex(TextView, TextView) { return E_NOTIMPL; }
HRESULT InMemoryWorkspaceBase::ValidateField(IField* field, IField** stored) {
  RETURN_IF_FAILED(ClearOut(stored));
  return field ? E_NOTIMPL : E_POINTER;
}

// ---- IWorkspaceConnection: nothing to connect to.

HRESULT InMemoryWorkspaceBase::IsConnectedAs(IPropertySet* properties, VARIANT_BOOL* same) {
  if (!properties) return E_POINTER;
  // False for any property set, even one equal to the workspace's own.
  return Answer(same, false);
}

HRESULT InMemoryWorkspaceBase::put_ConnectionProperties(IPropertySet* properties) {
  if (!properties) return E_POINTER;
  IPropertySetPtr copy;
  // The copy keeps later changes to the caller's property set from reaching the workspace. It goes
  // into a local first, so a failed clone leaves the old properties in place. The factory's cache
  // is not touched: its key was read when the workspace was added.
  RETURN_IF_FAILED(CloneObject(properties, &copy));
  properties_ = copy;
  return S_OK;
}

HRESULT InMemoryWorkspaceBase::putref_WorkspaceFactory(IWorkspaceFactory* factory) {
  if (!factory) return E_POINTER;
  // The factory's cache holds strong references to its workspaces. A strong one back would close a
  // cycle, and neither side would ever be freed.
  factory_ = WeakPtr<IWorkspaceFactory>(factory);
  return S_OK;
}

// ---- metadata and native types

HRESULT InMemoryWorkspaceBase::get_Metadata(qeltDatasetType, TextView name,
                                            IPropertySet** metadata) {
  // For a valid name the result is S_OK with a null property set, so callers must test the pointer
  // before using it.
  RETURN_IF_FAILED(ClearOut(metadata));
  return name.IsNull() ? E_POINTER : S_OK;
}

HRESULT InMemoryWorkspaceBase::put_Metadata(qeltDatasetType, TextView, IPropertySet* metadata) {
  return metadata ? S_OK : E_POINTER;  // nothing is kept
}

HRESULT InMemoryWorkspaceBase::get_CanEditMetadata(qeltDatasetType, TextView name,
                                                   VARIANT_BOOL* can) {
  RETURN_IF_FAILED(Answer(can, false));
  return name.IsNull() ? E_POINTER : S_OK;
}

HRESULT InMemoryWorkspaceBase::get_NativeType(qeltDatasetType, TextView, INativeType** nativeType) {
  RETURN_IF_FAILED(ClearOut(nativeType));
  return S_FALSE;
}

// ---- data elements

HRESULT InMemoryWorkspaceBase::Mapper(IDataElementMapperPtr& mapper) {
  // The mapper is created on first use and then kept for later calls. A failed creation returns
  // here, and the next call tries again.
  if (!mapper_) RETURN_IF_FAILED(CreateObject(kDataElementMapperClass, &mapper_));
  mapper = mapper_;
  // The three callers below use the mapper without testing it, so a null one has to come back as a
  // failure.
  return mapper ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT InMemoryWorkspaceBase::GetWorkspaceDataElement(IDEBrowseOptions* options,
                                                       IDataElement** element) {
  RETURN_IF_FAILED(ClearOut(element));
  IDataElementMapperPtr mapper;
  RETURN_IF_FAILED(Mapper(mapper));
  // The mapper is asked on behalf of this workspace, so `this` goes along as an argument.
  // GetDatasetDataElement passes only the dataset.
  return mapper->GetWorkspaceDataElement(this, options, element);
}

HRESULT InMemoryWorkspaceBase::GetDatasetDataElement(IUnknown* dataset, IDEBrowseOptions* options,
                                                     IDataElement** element) {
  RETURN_IF_FAILED(ClearOut(element));
  IDataElementMapperPtr mapper;
  RETURN_IF_FAILED(Mapper(mapper));
  return mapper->GetDatasetDataElement(dataset, options, element);
}

HRESULT InMemoryWorkspaceBase::GetNameObject(IDataElement* element, IName** name) {
  RETURN_IF_FAILED(ClearOut(name));
  IDataElementMapperPtr mapper;
  RETURN_IF_FAILED(Mapper(mapper));
  return mapper->GetNameObject(this, element, name);
}

// ---- IVornastRelease2: no system tables, so no release.

HRESULT InMemoryWorkspaceBase::get_CanUpgrade(VARIANT_BOOL* can) { return Answer(can, false); }
HRESULT InMemoryWorkspaceBase::get_CurrentRelease(VARIANT_BOOL* isCurrent) {
  // As with IsValidSpatialIndex, the out value is true while the result is E_NOTIMPL.
  // get_ForceCurrentRelease gives the same pair.
  RETURN_IF_FAILED(Answer(isCurrent, true));
  return E_NOTIMPL;
}
HRESULT InMemoryWorkspaceBase::get_ForceCurrentRelease(VARIANT_BOOL* isCurrent) {
  return get_CurrentRelease(isCurrent);
}
HRESULT InMemoryWorkspaceBase::get_MajorVersion(int32_t* major) { return NotImplemented(major); }
HRESULT InMemoryWorkspaceBase::get_MinorVersion(int32_t* minor) { return NotImplemented(minor); }
HRESULT InMemoryWorkspaceBase::get_BugfixVersion(int32_t* bugfix) { return NotImplemented(bugfix); }
HRESULT InMemoryWorkspaceBase::Upgrade() {
  // Fails with a chained "not supported" error where the version getters answer not implemented.
  // This fits get_CanUpgrade, which is false.
  return FdaCoreUtil::ChainError(kErrorNotSupported, IVornastRelease::kId);
}
HRESULT InMemoryWorkspaceBase::get_DatasetSupported(qeltDatasetType type, VARIANT_BOOL* supported) {
  // Matches the registries above: tables and feature classes can be listed, while feature datasets
  // and relationship classes are never found and so get false here.
  return Answer(supported, type == qeltDTFeatureClass || type == qeltDTTable);
}

}  // namespace morvath
