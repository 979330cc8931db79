#include "morvath/catalog/items/item_placement.h"

#include "morvath/catalog/elements/element_info.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/item_types.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/catalog/per_kind/system_table.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/guards/transactions.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/names/name_validation.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/catalog/catalog_upgrader.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/names/system_columns.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/versions/version.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/sql_syntax.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCatalogUtil {
namespace {

HRESULT CheckDatasetName(IWorkspace* workspace, TextView name) {
  const ISQLSyntaxPtr syntax(workspace);
  if (!syntax) return E_NOINTERFACE;
  String invalid = TextOf(syntax, &ISQLSyntax::GetInvalidCharacters);
  invalid.SetAt(invalid.Find(u'$'), u' ');
  const String invalidFirst = TextOf(syntax, &ISQLSyntax::GetInvalidStartingCharacters);

  BString table;
  syntax->ParseTableName(name, nullptr, nullptr, &table);
  const TextView text = table;
  const bool isValid = !text.empty() && !Contains(invalidFirst, text[0]) &&
                       text.find_first_of(invalid) == text.npos &&
                       KivCoreUtil::IsAlphaNumericAndAsciiSymbols(
                           text, Supports<IEnterpriseWorkspaceImpl>(workspace));
  return isValid ? S_OK : FdaCoreUtil::ChainError(kErrorInvalidName, ICatalogDataset::kId, text);
}

/// Of a table only what its columns don't tell is stored.
HRESULT MakeDefinition(IDataElement* element, const GUID& itemType, IGPValuePtr& definition) {
  const bool isTable = itemType == kFeatureClassItemType || itemType == kTableItemType ||
                       itemType == kRelationshipClassItemType || itemType == kRasterCatalogItemType;
  if (!isTable) return Answer(&definition, element);

  IDETableInfoPtr record;
  RETURN_IF_FAILED(KivCoreUtil::DataElementInfoFromDataElement(IDETablePtr(element), &record));
  return Answer(&definition, record);
}

HRESULT MoveItem(ICatalogEdit& catalog, ICatalogItem& item, ICatalogItem& parent) {
  const String path =
      KivCoreUtil::MakePath(TextOf(&parent, &ICatalogItem::get_Path), NameOf(&item));
  IDataElementPtr definition;
  RETURN_IF_FAILED(ReadDefinition(&item, &definition));
  RETURN_IF_FAILED(definition->put_CatalogPath(path));
  RETURN_IF_FAILED(item.putref_Definition(definition));
  RETURN_IF_FAILED(item.put_Path(path));
  return catalog.UpdateItem(&item);
}

HRESULT MoveContainment(ICatalogEdit& catalog, const GUID& itemId, ICatalogItem& parent) {
  const ICatalogQueryPtr query(&catalog);
  if (!query) return E_NOINTERFACE;
  CatalogItemRelationships relationships;
  RETURN_IF_FAILED(query->GetRelationships(itemId, qeltWIRRDestination, nullptr, &relationships));

  for (const auto& relationship : relationships) {
    const GUID type = ValueOf(relationship, &ICatalogItemRelationship::get_Type);
    if (type != kItemInFolderRelationship && type != kDatasetInFeatureDatasetRelationship) continue;

    const bool isFolder = ValueOf(&parent, &ICatalogItem::get_Type) == kFolderItemType;
    RETURN_IF_FAILED(relationship->put_OriginID(ValueOf(&parent, &ICatalogItem::get_UUID)));
    RETURN_IF_FAILED(relationship->put_Type(isFolder ? kItemInFolderRelationship
                                                     : kDatasetInFeatureDatasetRelationship));
    return catalog.UpdateRelationship(relationship);
  }
  return S_OK;
}

HRESULT DeletePerKindRecords(IWorkspace* workspace, TextView name) {
  int32_t classId = -1;
  if (FdaCoreUtil::GetObjectClassID(workspace, name, &classId) != S_OK || classId < 0) return S_OK;
  RETURN_IF_FAILED(KivCoreUtil::DeleteObjectClassesRecord(workspace, classId));
  SystemTable fields(workspace, c_tnFieldInfo);
  return fields.Delete(SqlAnd({SqlEquals(c_fnFieldInfoClassID, classId),
                               fields.EqualsFolded(c_fnFieldInfoFieldName, u"RID")}));
}

}  // namespace

HRESULT AddDataElementToCatalog(IWorkspace* workspace, IDataElement* element, TextView physicalName,
                                int32_t datasetId, VARIANT_BOOL visible, const GUID& parentId,
                                ICatalogItem** item) {
  ClearOut(item);
  if (!element) return E_INVALIDARG;
  ICatalogDatasetPtr dataset;
  RETURN_IF_FAILED(GetCatalogIfAny(workspace, &dataset));
  const ICatalogEditPtr catalog(dataset);
  if (!catalog) return dataset ? E_NOINTERFACE : S_OK;

  BString path;
  BString name;
  RETURN_IF_FAILED(element->get_CatalogPath(&path));
  RETURN_IF_FAILED(element->get_Name(&name));
  if (KivCoreUtil::IsSqliteKIVWorkspace(workspace))
    RETURN_IF_FAILED(CheckDatasetName(workspace, name));

  const GUID itemType = CatalogTypeGUID(element);
  IGPValuePtr definition;
  RETURN_IF_FAILED(MakeDefinition(element, itemType, definition));
  if (const IDEDatasetPtr described{definition};
      described && Supports<IVersionedWorkspace>(workspace)) {
    described->put_CanVersion(VARIANT_TRUE);
  }

  ICatalogItemPtr added;
  RETURN_IF_FAILED(CreateObject(kCatalogItemClass, &added));
  added->put_Name(name);
  added->put_PhysicalName(physicalName);
  added->put_Path(path);
  added->putref_Definition(definition);
  added->put_Type(itemType);
  added->put_Properties(0);
  added->put_IsVisible(visible);
  if (const ICatalogItemEditPtr edit{added}; edit && datasetId >= 0) edit->put_DatasetID(datasetId);
  return catalog->AddItem(added, parentId, item);
}

HRESULT AddDataElementToCatalog(IWorkspace* workspace, IDataElement* element, TextView physicalName,
                                VARIANT_BOOL visible, const GUID& parentId, ICatalogItem** item) {
  return AddDataElementToCatalog(workspace, element, physicalName, -1, visible, parentId, item);
}

HRESULT ChangeParent(IWorkspace* workspace, IDatasetImpl* newParent, IDatasetImpl* dataset) {
  if (!dataset) return E_INVALIDARG;
  ICatalogSearchPtr search;
  ICatalogEditPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  RETURN_IF_FAILED(Answer(&catalog, search));

  const GUID itemId = ValueOf(dataset, &IDatasetImpl::get_CatalogID);
  ICatalogItemPtr item;
  ICatalogItemPtr parent;
  RETURN_IF_FAILED(search->GetItemByUUID(itemId, &item));
  RETURN_IF_FAILED(
      newParent ? search->GetItemByUUID(ValueOf(newParent, &IDatasetImpl::get_CatalogID), &parent)
                : search->GetRootFolder(&parent));

  KivCoreUtil::AutoTransaction transaction{ITransactionsPtr(workspace)};
  RETURN_IF_FAILED(transaction.Start());
  // Inside a caller's transaction as well, an item moves with its containment or not at all.
  RETURN_IF_FAILED(AsOneStep(workspace, [&] {
    RETURN_IF_FAILED(MoveItem(*catalog, *item, *parent));
    return MoveContainment(*catalog, itemId, *parent);
  }));
  RETURN_IF_FAILED(transaction.Commit());
  return S_OK;
}

HRESULT UpgradeToCatalog(IWorkspace* workspace) {
  ICatalogUpgraderPtr upgrader;
  RETURN_IF_FAILED(CreateObject(kCatalogUpgraderClass, &upgrader));
  RETURN_IF_FAILED(upgrader->putref_Workspace(workspace));
  RETURN_IF_FAILED(upgrader->Prepare(VARIANT_TRUE));
  return upgrader->Run();
}

HRESULT UnregisterVornastTable(IWorkspace* workspace, TextView name) {
  if (!workspace) return E_POINTER;
  if (!IsCatalogSchema(workspace)) return DeletePerKindRecords(workspace, name);

  GUID itemId{};
  const HRESULT found = GetDatasetIDs(workspace, kTableItemType, name, nullptr, &itemId, nullptr);
  if (found != S_OK) return FAILED(found) ? found : kErrorItemNotFound;
  ICatalogEditPtr catalog;
  RETURN_IF_FAILED(GetCatalog(workspace, &catalog));
  return catalog->DeleteItem(itemId);
}

}  // namespace morvath::KivCatalogUtil
