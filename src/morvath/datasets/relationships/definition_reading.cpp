// Reading a relationship class's definition from its catalog item, and writing it back.

#include "morvath/catalog/elements/element_extractors.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/per_kind/object_names.h"
#include "morvath/catalog/per_kind/relationships/relationship_rules.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/catalog_path.h"
#include "morvath/core/workspaces/object_class_lookups.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/datasets/relationships/fdb_relationship_class.h"
#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/dataset_schema_caches.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/relationship_class_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/names/system_tables.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/feature_workspace_impl.h"
#include "morvath/model/workspace/schema_cache.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {

// Finds the item by name and leaves all the reading to ReadRelationshipClassMetadataFromItem.
HRESULT FdbRelationshipClass::ReadRelationshipClassMetadataEx(TextView name) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByName(kRelationshipClassItemType, name, &item));
  // The search can succeed without an item, which is reported as not found and not as the invalid
  // argument that a null item would give.
  if (!item) return kErrorItemNotFound;
  return ReadRelationshipClassMetadataFromItem(item);
}

// Takes name, id, dataset, labels, keys, rules and split policy from one catalog item. Members are
// filled as the reading goes, so only a successful return means that they all belong to this item.
HRESULT FdbRelationshipClass::ReadRelationshipClassMetadataFromItem(ICatalogItem* item) {
  if (!item) return E_INVALIDARG;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));

  BString itemName;
  RETURN_IF_FAILED(item->get_Name(&itemName));
  RETURN_IF_FAILED(SetName(itemName));
  RETURN_IF_FAILED(item->get_UUID(&catalogId_));
  BString itemPath;
  RETURN_IF_FAILED(item->get_Path(&itemPath));
  // The dataset's name is the last part of the parent path: an item at `\Transport\Serves` belongs
  // to `Transport`.
  featureDatasetName_ = GPCatalogPath(GPCatalogPath(itemPath).GetPath(false)).GetFile();

  IGPValuePtr full;
  RETURN_IF_FAILED(GetFullDefinition(item, &full));
  // The definition is kept, because UpdatePersistedCatalogItem later writes this same member back
  // to the item.
  catalogDefinition_ = IDataElementPtr(full);
  const IDERelationshipClassEx2Ptr element(full);
  if (!element) return KivCatalogUtil::DefinitionIsUnreadable();

  BString name, origin, destination, forward, backward, originPrimary, destinationPrimary,
      originForeign, destinationForeign;
  name = BString(itemName);
  IFieldsPtr fields;
  RETURN_IF_FAILED(KivCoreUtil::ExtractDERelationshipClassProperties(
      workspace, element, name, origin, destination, forward, backward, cardinality_, notification_,
      isComposite_, isAttributed_, isAttachment_, &fields, originPrimary, destinationPrimary,
      originForeign, destinationForeign));
  originClassName_ = String(origin);
  destinationClassName_ = String(destination);
  forwardPathLabel_ = String(forward);
  backwardPathLabel_ = String(backward);
  originPrimaryKey_ = String(originPrimary);
  destinationPrimaryKey_ = String(destinationPrimary);
  originForeignKey_ = String(originForeign);
  destinationForeignKey_ = String(destinationForeign);

  put_CatalogID(catalogId_);
  // Passed on only for a class that has a table; `catalogDefinition_` is held in either case.
  if (HasTable()) put_CatalogDefinition(catalogDefinition_);
  // After this an absent destination foreign key is held as two blanks, so a test with `empty()`
  // no longer reveals that it is absent. TakeOlderRecord makes no such replacement and copies the
  // key as recorded.
  if (destinationForeignKey_.empty()) destinationForeignKey_ = u"  ";

  // A definition without this interface leaves the id as it was and does not fail the reading.
  if (const IDEDatasetPtr dataset{full}) dataset->get_DSID(&relationshipClassId_);

  KivCoreUtil::RelationshipRules rules;
  RETURN_IF_FAILED(KivCoreUtil::ReadRelationshipRulesFromItem(full, rules));
  // Cleared only after the new rules were read: a failure keeps the old ones, and reading the item
  // again does not add the rules twice.
  relationshipRules_.clear();
  for (const IRelationshipRulePtr& rule : rules) relationshipRules_.push_back(IRulePtr(rule));

  // The default stands until the definition supplies a policy, including when the call ends
  // because the definition has no policy interface.
  splitPolicy_ = qeltRSPUseDefault;
  const IDERelationshipSplitPolicyPtr policy(full);
  if (!policy) return E_NOINTERFACE;
  return policy->get_SplitPolicy(&splitPolicy_);
}

// Gives the name of the destination class's object id field. An instance already open is asked
// first, as the cheapest source. Failing that, a workspace without the catalog schema opens the
// class, and one with it reads the class's definition from its item.
HRESULT FdbRelationshipClass::GetDestPKey(String& key) {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  if (const IFeatureWorkspaceImplPtr registry{workspace}) {
    ITablePtr open;
    // A plain success code is not enough, since S_FALSE or a null table also means that nothing is
    // open. Those cases, and a failure too, go on to the other sources instead of ending the call.
    if (registry->FindTable(destinationClassName_, &open) == S_OK && open) {
      if (const IObjectClassPtr objectClass{open}) {
        BString name;
        RETURN_IF_FAILED(objectClass->get_OIDFieldName(&name));
        key = String(name);
        return S_OK;
      }
    }
  }
  // The older system tables have no item to read the field from: the class itself is asked, so
  // that the key does not depend on whether someone happens to hold the class open.
  if (!KivCatalogUtil::IsCatalogSchema(workspace)) {
    const IFeatureWorkspacePtr features(workspace);
    if (!features) return E_NOINTERFACE;
    ITablePtr table;
    RETURN_IF_FAILED(features->OpenTable(destinationClassName_, &table));
    if (!table) return kErrorTableNotFound;
    BString name;
    RETURN_IF_FAILED(table->get_OIDFieldName(&name));
    key = String(name);
    return S_OK;
  }
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByName(kAbstractTableItemType, destinationClassName_, &item));
  IDETablePtr table;
  // A missing item and a definition that cannot be read give the same error. The field name comes
  // from the definition, so the destination class is not opened on this path.
  if (!item || FAILED(KivCatalogUtil::ReadDefinition(item, &table))) {
    return KivCatalogUtil::DefinitionIsUnreadable();
  }
  BString name;
  RETURN_IF_FAILED(table->get_OIDFieldName(&name));
  key = String(name);
  return S_OK;
}

// Relies on `catalogId_` and `catalogDefinition_`, which reading the item fills. The item is
// fetched anew by its id, not by its name, before the definition is put into it.
HRESULT FdbRelationshipClass::UpdatePersistedCatalogItem() {
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(get_Workspace(&workspace));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(KivCatalogUtil::GetCatalog(workspace, &search));
  const ICatalogEditPtr edit(search);
  if (!edit) return E_UNEXPECTED;
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByUUID(catalogId_, &item));
  if (!item) return kErrorItemNotFound;
  // The definition held is the full one, which the item stores in its own form.
  const ICatalogItemEditPtr itemEdit(item);
  const IGPValuePtr full(catalogDefinition_);
  // Both are needed for the full form: an item that accepts it and a definition that is a value.
  // If either is lacking, the definition goes in through the ordinary property.
  if (itemEdit && full) {
    itemEdit->putref_FullDefinition(full);
  } else {
    item->putref_Definition(catalogDefinition_);
  }
  // Up to here only the item object has changed; this call hands it to the catalog.
  RETURN_IF_FAILED(edit->UpdateItem(item));
  // The registry is told only after the update has succeeded. A workspace without one is passed
  // over, and the call still succeeds.
  if (const IWorkspaceItemRegistryPtr items{workspace}) {
    BString name;
    get_Name(&name);
    items->DatasetChanged(qeltDTRelationshipClass, name);
  }
  return S_OK;
}

// Copies what an older record states directly. The class names and the dataset's name are there
// only as ids, which the two methods below look up in the workspace.
void FdbRelationshipClass::TakeOlderRecord(const CachedRelationshipClass& record) {
  relationshipClassId_ = record.id;
  forwardPathLabel_ = record.forwardLabel;
  backwardPathLabel_ = record.backwardLabel;
  cardinality_ = record.cardinality;
  notification_ = record.notification;
  // The record holds C++ booleans, while the members are VARIANT_BOOL, whose true value is -1 and
  // not 1, hence the conversion.
  isComposite_ = ToVariantBool(record.isComposite);
  isAttributed_ = ToVariantBool(record.isAttributed);
  originPrimaryKey_ = record.originPrimaryKey;
  destinationPrimaryKey_ = record.destinationPrimaryKey;
  originForeignKey_ = record.originForeignKey;
  destinationForeignKey_ = record.destinationForeignKey;
}

HRESULT FdbRelationshipClass::ReadOlderRecordDatasetName(IWorkspace* workspace,
                                                         const CachedRelationshipClass& record) {
  // An id of -1 stands for no dataset: nothing is looked up, and `featureDatasetName_` keeps its
  // value.
  if (record.datasetId == -1) return S_OK;
  BString dataset;
  RETURN_IF_FAILED(KivCoreUtil::GetKivObjectNameFromID(workspace, c_tnFeatureDatasets,
                                                       record.datasetId, &dataset));
  featureDatasetName_ = String(dataset.View());
  return S_OK;
}

HRESULT FdbRelationshipClass::ReadOlderRecordClassNames(IWorkspace* workspace,
                                                        const CachedRelationshipClass& record) {
  BString className;
  RETURN_IF_FAILED(FdaCoreUtil::GetObjectClassName(workspace, record.originClassId, &className));
  // Copied before the same buffer takes the destination's name. If that second lookup fails, the
  // origin's name is already set.
  originClassName_ = String(className.View());
  RETURN_IF_FAILED(
      FdaCoreUtil::GetObjectClassName(workspace, record.destinationClassId, &className));
  destinationClassName_ = String(className.View());
  return S_OK;
}

}  // namespace morvath
