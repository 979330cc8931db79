#include "morvath/catalog/per_kind/user_metadata.h"

#include "morvath/catalog/items/contents/item_metadata.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/streams/persist_stream_init.h"
#include "morvath/model/values/property_set.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCoreUtil {
namespace {

String IsDocumentOf(SystemTable& documents, TextView name, qeltDatasetType type) {
  return SqlAnd({type == qeltDTContainer ? String() : documents.IsNamed(name, NameMatch::kFolded),
                 SqlEquals(documents.Column(c_fnUserMetadataDatasetType), type)});
}

HRESULT Persist(IPropertySet* metadata, Variant& stored) {
  const IMemoryBlobStreamPtr blob = NewBlob();
  const IPersistStreamInitPtr document(metadata);
  if (!blob || !document) return E_FAIL;
  RETURN_IF_FAILED(document->Save(blob, true));
  RETURN_IF_FAILED(blob->Seek(0, STREAM_SEEK_SET, nullptr));
  stored = blob;
  return S_OK;
}

}  // namespace

HRESULT ReadUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type,
                         IPropertySet** metadata) {
  RETURN_IF_FAILED(ClearOut(metadata));
  if (name.IsNull()) return E_POINTER;
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::ReadUserMetadata(workspace, name, type, metadata);
  }

  SystemTable documents(workspace, c_tnUserMetadata);
  SystemRow row;
  const HRESULT found =
      documents.SelectFirst({documents.Columns({c_fnUserMetadataID, c_fnUserMetadataXml}),
                             IsDocumentOf(documents, name, type)},
                            row);
  RETURN_IF_FAILED(found);

  const auto document = CreateObject<IPersistStreamInit>(kXmlPropertySetClass);
  if (!document) return E_FAIL;
  if (found == S_OK) {
    const auto stream = ObjectOf<IStream>(row.Value(c_fnUserMetadataXml));
    RETURN_IF_FAILED(stream ? document->Load(stream) : E_FAIL);
  } else {
    RETURN_IF_FAILED(document->InitNew());
  }
  RETURN_IF_FAILED(Answer(metadata, document));
  return found;
}

HRESULT WriteUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type,
                          IPropertySet* metadata) {
  if (KivCatalogUtil::IsCatalogSchema(workspace)) {
    return KivCatalogUtil::WriteUserMetadata(workspace, name, type, metadata);
  }
  SystemTable documents(workspace, c_tnUserMetadata);
  RETURN_IF_FAILED(documents.Status());
  Variant stored;
  RETURN_IF_FAILED(Persist(metadata, stored));

  AutoTransaction transaction{ITransactionsPtr(workspace)};
  if (FAILED(transaction.Start())) return E_FAIL;
  RETURN_IF_FAILED(DeleteUserMetadata(workspace, name, type));
  RETURN_IF_FAILED(documents.Insert(documents.NameValues(
      name, {{c_fnUserMetadataDatasetType, int32_t{type}}, {c_fnUserMetadataXml, stored}})));
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

HRESULT RenameUserMetadata(IWorkspace* workspace, TextView oldName, qeltDatasetType type,
                           TextView newName) {
  SystemTable documents(workspace, c_tnUserMetadata);
  if (type == qeltDTContainer) return documents.Status();
  return documents.Update({{c_fnUserMetadataName, String(documents.Parse(newName).table)}},
                          IsDocumentOf(documents, oldName, type));
}

HRESULT DeleteUserMetadata(IWorkspace* workspace, TextView name, qeltDatasetType type) {
  SystemTable documents(workspace, c_tnUserMetadata);
  return documents.Delete(IsDocumentOf(documents, name, type));
}

}  // namespace morvath::KivCoreUtil
