/*
 * Passes a dataset's metadata questions on to its workspace, which is asked for optional
 * interfaces and may lack each of them. The constructor captures the workspace, the result of
 * fetching it, the type and the name; a failed fetch is returned before the workspace is asked
 * anything. Synchronize takes another route: it reads and stores the document through the
 * dataset's own IMetadata, and in between lets a helper, a synchronizer and the caller's callback
 * rewrite it.
 */
#include "morvath/catalog/documents/dataset_metadata.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/naming/dataset_name.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/xml/xml_property_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath {

// The order of the members in the class matters: they are initialized in the order of declaration,
// and get_Workspace writes into `workspace_` while `workspaceResult_` is being initialized. A
// constructor can't return a failure, so the code is kept for the methods. The dataset is held by
// reference and has to outlive this object.
DatasetMetadata::DatasetMetadata(IDataset& dataset)
    : dataset_(dataset),
      workspaceResult_(dataset.get_Workspace(&workspace_)),
      type_(ValueOf(&dataset, &IDataset::get_Type)),
      name_(NameOf(&dataset)) {}

HRESULT DatasetMetadata::GetDatasetName(IDatasetName** name) const {
  INamePtr fullName;
  RETURN_IF_FAILED(dataset_.get_FullName(&fullName));
  return Answer(name, IDatasetNamePtr(fullName));
}

HRESULT DatasetMetadata::Read(IPropertySet** document) const {
  RETURN_IF_FAILED(ClearOut(document));
  RETURN_IF_FAILED(workspaceResult_);
  const IWorkspaceMetadataImplPtr store(workspace_);
  return store ? store->get_Metadata(type_, name_, document) : S_OK;
}

HRESULT DatasetMetadata::Write(IPropertySet* document) const {
  if (!document) return E_POINTER;
  RETURN_IF_FAILED(workspaceResult_);
  // The store that takes a dataset name is preferred to the one that takes type and name. Once it
  // is found its answer is final; a failure doesn't lead on to the other interface.
  if (const IWorkspaceMetadataByNamePtr store{workspace_}) {
    IDatasetNamePtr name;
    RETURN_IF_FAILED(GetDatasetName(&name));
    return store->put_Metadata(name, document);
  }
  const IWorkspaceMetadataImplPtr store(workspace_);
  return store ? store->put_Metadata(type_, name_, document) : E_NOINTERFACE;
}

HRESULT DatasetMetadata::CanEdit(VARIANT_BOOL* can, HRESULT withoutStore) const {
  // Set before the workspace is asked, so that true stands when neither interface is there to
  // overwrite it.
  RETURN_IF_FAILED(Answer(can, true));
  RETURN_IF_FAILED(workspaceResult_);
  if (const IWorkspaceMetadataByNamePtr store{workspace_}) {
    IDatasetNamePtr name;
    RETURN_IF_FAILED(GetDatasetName(&name));
    return store->get_CanEditMetadata(name, can);
  }
  const IWorkspaceMetadataEditImplPtr store(workspace_);
  return store ? store->get_CanEditMetadata(type_, name_, can) : withoutStore;
}

HRESULT DatasetMetadata::GetNativeType(INativeType** type) const {
  RETURN_IF_FAILED(ClearOut(type));
  RETURN_IF_FAILED(workspaceResult_);
  const IWorkspaceNativeTypeInfoImplPtr types(workspace_);
  return types ? types->get_NativeType(type_, name_, type) : S_OK;
}

HRESULT DatasetMetadata::Synchronize(qeltMetadataSyncAction action, int32_t interval,
                                     TextView geoForm, const WriteSections& writeSections) const {
  const IMetadataPtr owner(&dataset_);
  IPropertySetPtr document;
  if (owner) RETURN_IF_FAILED(owner->get_Metadata(&document));
  const IXmlPropertySetPtr xml(document);
  // Also the way out when the dataset has no IMetadata or its document is null. Past this line
  // `owner` is therefore set, which put_Metadata below relies on.
  if (!xml) return E_NOINTERFACE;

  const auto writer = CreateObject<ISynchronizationHelper>(kSynchronizationHelperClass);
  if (!writer) return E_FAIL;
  VARIANT_BOOL due = VARIANT_FALSE;
  RETURN_IF_FAILED(writer->CanSynchronize(document, action, interval, &due));
  if (!due) return S_FALSE;

  // The elements and the caller's sections belong between the start and the finish. Each step
  // returns on failure, so put_Metadata is reached only after all of them.
  RETURN_IF_FAILED(writer->StartSynchronization(document));
  RETURN_IF_FAILED(WriteElements(action, geoForm, xml));
  RETURN_IF_FAILED(writeSections(*writer, document));
  RETURN_IF_FAILED(writer->FinishSynchronization(document));
  RETURN_IF_FAILED(owner->put_Metadata(document));
  return S_OK;
}

HRESULT DatasetMetadata::WriteElements(qeltMetadataSyncAction action, TextView geoForm,
                                       IXmlPropertySet* document) const {
  const auto synchronizer = CreateObject<IMetadataSynchronizer>(kMetadataSynchronizerClass);
  if (!synchronizer) return E_FAIL;
  // The action is set before the first SetElement, so that the synchronizer knows it when the
  // elements arrive.
  if (const IMetadataSynchronizerActionPtr setup{synchronizer}) setup->put_SyncAction(action);

  const INativeTypePtr nativeType =
      ObjectOf(INativeTypeInfoPtr(&dataset_), &INativeTypeInfo::get_NativeType);
  synchronizer->SetElement(document, u"DatasetName", Variant(name_));
  synchronizer->SetElement(document, u"GeoForm", Variant(geoForm));
  synchronizer->SetElement(document, u"NativeForm", Variant(NameOf(nativeType)));
  return S_OK;
}

HRESULT DatasetMetadata::TellWorkspaceOfSynchronization(qeltMetadataSyncAction action,
                                                        int32_t interval) const {
  RETURN_IF_FAILED(workspaceResult_);
  const IWorkspaceMetadataImplPtr store(workspace_);
  // Only a failure is passed on; another success code of the store, such as S_FALSE, becomes S_OK.
  if (store) RETURN_IF_FAILED(store->Synchronize(type_, name_, action, interval));
  return S_OK;
}

}  // namespace morvath
