// A class's place in its workspace: its registration, its catalog definition and its name in the
// registry of open tables.

#include "morvath/catalog/elements/element_info.h"
#include "morvath/catalog/items/contents/domain_usage.h"
#include "morvath/catalog/items/item_paths.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/catalog/per_kind/classes/feature_class_records.h"
#include "morvath/catalog/per_kind/classes/object_class_records.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/data_elements/data_element_mapper.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/storage_kinds.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/class_catalog.h"
#include "morvath/objectclass/schema/class_extensions.h"
#include "morvath/objectclass/schema/schema_edit.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

HRESULT CheckCanRegister(FdbClass& table, IWorkspace* workspace) {
  const ClassIdentity& identity = table.Identity();
  VARIANT_BOOL barred = VARIANT_FALSE;
  if (const IEnterpriseWorkspaceImplPtr enterprise{workspace}) {
    RETURN_IF_FAILED(enterprise->IsBarredFromFeatureDatasets(identity.name, &barred));
  }
  if (barred) return kErrorNotSupported;

  // A feature dataset registers its own classes, and only it can hold the other feature types.
  const bool canStandAlone = !identity.isFeatureClass || identity.featureType == qeltFTSimple ||
                             identity.featureType == qeltFTAnnotation;
  return identity.objectClassId == -1 && !table.Parent() && canStandAlone ? S_OK : E_FAIL;
}

HRESULT Describe(FdbClass& table, IDataElement** element) {
  IDEBrowseOptionsPtr options;
  RETURN_IF_FAILED(CreateObject(kDEBrowseOptionsClass, &options));
  options->put_RetrieveFullProperties(VARIANT_TRUE);
  options->put_RetrieveMetadata(VARIANT_FALSE);
  options->put_ExpandType(ExpandType::kChildren);
  IDataElementMapperPtr mapper;
  RETURN_IF_FAILED(CreateObject(kDataElementMapperClass, &mapper));
  return mapper->GetDatasetDataElement(table.AsUnknown(), options, element);
}

HRESULT RegisterInCatalog(FdbClass& table, IWorkspace* workspace, TextView name) {
  IDataElementPtr element;
  RETURN_IF_FAILED(Describe(table, &element));
  BString rootPath;
  RETURN_IF_FAILED(KivCatalogUtil::GetRootFolderPath(workspace, &rootPath));
  RETURN_IF_FAILED(element->put_CatalogPath(KivCoreUtil::MakePath(rootPath, name)));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(KivCatalogUtil::AddDataElementToCatalog(workspace, element, name, -1,
                                                           VARIANT_TRUE, GUID{}, &item));
  if (!item) return E_UNEXPECTED;

  ClassIdentity& identity = table.Identity();
  RETURN_IF_FAILED(item->get_UUID(&identity.catalogId));
  RETURN_IF_FAILED(item->get_DatasetID(&identity.objectClassId));
  RETURN_IF_FAILED(ClassCatalog(table).ReadFullDefinition(*item, &identity.catalogDefinition));
  // The domains that the new class's fields and subtypes use know it from now on.
  return KivCatalogUtil::AssociateObjectClassWithDomains(
      workspace, IDETablePtr(identity.catalogDefinition), identity.catalogId);
}

HRESULT RegisterInOlderTables(FdbClass& table, IWorkspace* workspace, TextView name) {
  ClassIdentity& identity = table.Identity();
  const HRESULT written = KivCoreUtil::WriteObjectClassesRecord(
      workspace, name, MakeUID(identity.instanceClassId), ObjectOf(&table, &FdbClass::get_EXTCLSID),
      table.Extensions().properties, -1, &identity.objectClassId);
  if (written == kErrorTableNotFound) {
    return FdaCoreUtil::ChainError(kErrorClassRegistrationFailed, IClassSchemaEdit::kId);
  }
  if (FAILED(written) || !identity.isFeatureClass) return written;
  return KivCoreUtil::WriteFeatureClassesRecord(workspace, identity.objectClassId,
                                                identity.featureType, table.Spatial().shapeType,
                                                table.Fields().shape.name, -1, -1);
}

/// Inside a caller's transaction the records go back with a rollback, and the class is as plain
/// as it was before, so that it can be registered again. `locked` tells that the registration took
/// the class's schema lock.
void PutRegistrationBackOnRollback(FdbClass& table, IWorkspace* workspace,
                                   const ClassIdentity& before, bool locked) {
  const ITransactionRollbackImplPtr rollback(workspace);
  if (!rollback) return;
  rollback->PutBackOnRollback(table.AsUnknown(), [&table, objectClassId = before.objectClassId,
                                                  catalogId = before.catalogId,
                                                  definition = before.catalogDefinition, locked] {
    ClassIdentity& identity = table.Identity();
    identity.objectClassId = objectClassId;
    identity.catalogId = catalogId;
    identity.catalogDefinition = definition;
    if (locked) table.FreeDBSchemaLock();
  });
}

}  // namespace

HRESULT FdbClass::RegisterAsObjectClass(TextView oidFieldName, TextView configKeyword,
                                        int32_t* classId) {
  RETURN_IF_FAILED(Answer(classId, -1));
  if (identity_.objectClassId >= 0) return Answer(classId, identity_.objectClassId);
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  RETURN_IF_FAILED(CheckCanRegister(*this, workspace));

  BString oidColumn;
  RETURN_IF_FAILED(RegisterOIDColumn(oidFieldName, configKeyword, &oidColumn));
  const IWorkspaceSchemaImplPtr schema(workspace);
  if (!schema) return E_NOINTERFACE;
  BString name;
  RETURN_IF_FAILED(schema->GetFullyQualifiedName(identity_.name, &name));

  const ClassIdentity before = identity_;
  SchemaEdit edit(*this);
  edit.Remember(identity_.objectClassId);
  edit.Remember(identity_.catalogId);
  RETURN_IF_FAILED(edit.StartTransaction());
  RETURN_IF_FAILED(UsesItemCatalog() ? RegisterInCatalog(*this, workspace, name)
                                     : RegisterInOlderTables(*this, workspace, name));
  RETURN_IF_FAILED(edit.Commit());
  const bool locked = AcquireDBSchemaLock(qeltSharedSchemaLock) == S_OK;
  PutRegistrationBackOnRollback(*this, workspace, before, locked);
  return Answer(classId, identity_.objectClassId);
}

HRESULT FdbClass::RegisterWithVornast(TextView oidFieldName, TextView shapeFieldName,
                                      qeltGeometryType, ISpatialReference*, IEnvelope*,
                                      TextView configKeyword, int32_t* classId) {
  if (shapeFieldName.empty()) return RegisterAsObjectClass(oidFieldName, configKeyword, classId);
  return FdaCoreUtil::ChainError(
      kErrorNotSupported, IClassSchemaEdit::kId,
      u"Registering spatial tables not supported in this implementation");
}

HRESULT FdbClass::ReRegister(TextView oldName, TextView newName) {
  if (Parent()) return S_FALSE;

  IFeatureWorkspaceImplPtr registry;
  RETURN_IF_FAILED(GetWorkspaceAs(&registry));
  if (!registry) return E_NOINTERFACE;
  registry->UnregisterTable(oldName);
  return registry->RegisterTable(newName, this);
}

HRESULT FdbClass::UnRegister(TextView name) {
  if (Parent()) return S_FALSE;

  IFeatureWorkspaceImplPtr registry;
  RETURN_IF_FAILED(GetWorkspaceAs(&registry));
  if (!registry) return E_NOINTERFACE;

  // The name may have gone to a newer object since this one was deleted or retired.
  ITable* registered = nullptr;
  registry->FindTable(kUncountedLookupPrefix + String(name), &registered);
  const bool isOurs = !registered || registered == static_cast<ITable*>(this);
  const HRESULT result = isOurs ? registry->UnregisterTable(name) : S_OK;
  return IsVornAst() ? result : FreeDBSchemaLock();
}

bool FdbClass::IsOfflineMobileVornast() {
  IStorageWorkspaceImplPtr storage;
  GetWorkspaceAs(&storage);
  return FlagOf(storage, &IStorageWorkspaceImpl::get_IsOfflineMobile);
}

// ---- The catalog definition

HRESULT FdbClass::get_CatalogDefinition(IDataElement** definition) {
  return Answer(definition, identity_.catalogDefinition);
}

HRESULT FdbClass::put_CatalogDefinition(IDataElement* definition) {
  if (!definition) return S_OK;
  IDataElementPtr full = definition;
  const IDETableInfoPtr record(definition);
  if (FlagOf(record, &IDETableInfo::get_SupportsTableInfo)) {
    IDETablePtr element;
    RETURN_IF_FAILED(KivCoreUtil::DataElementFromDataElementInfo(record, this, &element));
    full = IDataElementPtr(element);
    if (!full) return E_UNEXPECTED;
  }
  BString path;
  KivCatalogUtil::MakeStandardPath(TextOf(definition, &IDataElement::get_CatalogPath), &path);
  identity_.catalogDefinition = full;
  return full->put_CatalogPath(path);
}

IDataElementPtr FdbClass::GetDefinitionForRead() { return identity_.catalogDefinition; }

HRESULT FdbClass::MutateCatalogDefinition(const std::function<HRESULT(IDataElement*)>& mutate) {
  if (!mutate) return E_INVALIDARG;
  SchemaEdit edit(*this);
  RETURN_IF_FAILED(mutate(identity_.catalogDefinition));
  return edit.PersistAndCommit();
}

HRESULT FdbClass::UpdatePersistedCatalogItem() {
  IWorkspaceItemRegistryPtr registry;
  RETURN_IF_FAILED(GetWorkspaceAs(&registry));
  if (!UsesItemCatalog()) return E_UNEXPECTED;
  if (identity_.catalogId == GUID{}) return S_OK;

  ClassCatalog catalog(*this);
  RETURN_IF_FAILED(catalog.Open());
  ICatalogItemPtr item;
  RETURN_IF_FAILED(catalog.GetOwnItem(&item));
  // The class holds its path in the standard form, without the root; the item's definition keeps
  // the item's own path, which the catalog form reads back.
  IDataElementPtr stored;
  RETURN_IF_FAILED(CloneObject(identity_.catalogDefinition, &stored));
  if (stored) RETURN_IF_FAILED(stored->put_CatalogPath(TextOf(item, &ICatalogItem::get_Path)));
  RETURN_IF_FAILED(catalog.StoreDefinition(*item, stored));
  if (registry) registry->DatasetChanged(qeltDTTable, identity_.name);
  return S_OK;
}

}  // namespace morvath
