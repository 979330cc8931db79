/*
 * Changes or deletes the catalog item that describes a table or feature class. Each operation
 * first finds the item by name, through FindClassItem, where a missing item is an error, or
 * FindSpatialClassItem, where it is a null answer. The deletions then run their checks and collect
 * what the caller wants to know, and call DeleteItem last, because that information hangs on the
 * item.
 */
#include "morvath/catalog/items/contents/class_items.h"

#include "morvath/catalog/elements/definition_fields.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/contents/class_memberships.h"
#include "morvath/catalog/items/item_lookups.h"
#include "morvath/catalog/items/release_item.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/names/server_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/object_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/memberships.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/model/errors/object_classes.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "morvath/model/workspace/dataset.h"

namespace morvath::KivCatalogUtil {
namespace {

HRESULT FindClassItem(IWorkspace* workspace, TextView name, ICatalogItem** item) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  const HRESULT result = search->GetItemByPhysicalName(kAbstractTableItemType, name, item);
  if (SUCCEEDED(result) && *item) return S_OK;
  // Reached in two ways: a failed search keeps its own code, and a search that succeeds without an
  // item becomes kErrorItemNotFound.
  return FdaCoreUtil::ChainError(FAILED(result) ? result : kErrorItemNotFound,
                                 IClassSchemaEdit::kId,
                                 KivCoreUtil::GetUnQualifiedNameForServer(name));
}

/// Null when there is none.
HRESULT FindSpatialClassItem(IWorkspace* workspace, TextView name, ICatalogItem** item) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  for (const GUID& type : {kFeatureClassItemType, kRasterCatalogItemType, kRasterDatasetItemType}) {
    // FalseIfNotFound turns not-found into S_FALSE, which lets the loop go on to the next type.
    // Another failure ends the search at once.
    RETURN_IF_FAILED(FalseIfNotFound(search->GetItemByPhysicalName(type, name, item)));
    if (*item) break;
  }
  return S_OK;
}

HRESULT CheckNotLinkedToNetwork(IWorkspace* workspace, const GUID& classItemId) {
  ICatalogQueryPtr query;
  RETURN_IF_FAILED(GetCatalog(workspace, &query));
  std::vector<int32_t> networks;
  // The network is the origin of this relationship and the class its destination, so asking from
  // the destination end leads back to the networks.
  RETURN_IF_FAILED(query->GetRelatedDatasetIDs(classItemId, qeltWIRRDestination,
                                               kFeatureClassInGeometricNetworkRelationship,
                                               &kGeometricNetworkItemType, &networks));
  return networks.empty() ? S_OK : kErrorClassInGeometricNetwork;
}

HRESULT DeleteItem(IWorkspace* workspace, ICatalogItem* item) {
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(GetCatalog(workspace, &edit));
  return edit->DeleteItem(ValueOf(item, &ICatalogItem::get_UUID));
}

}  // namespace

HRESULT AlterDefaultValue(IWorkspace* workspace, IObjectClass* objectClass, IField* field) {
  if (!objectClass || !field) return E_POINTER;
  ICatalogItemPtr item;
  RETURN_IF_FAILED(FindClassItem(workspace, NameOf(IDatasetPtr(objectClass)), &item));

  IGPValuePtr definition;
  RETURN_IF_FAILED(item->GetFullDefinition(ITablePtr(objectClass), &definition));
  RETURN_IF_FAILED(UpdateFieldInDefinition(IDETablePtr(definition), field));
  // The definition goes back whole, with one field replaced. An item with the edit interface takes
  // it through the counterpart of GetFullDefinition, another through its plain definition;
  // UpdateItem is needed after either.
  const ICatalogItemEditPtr editable(item);
  RETURN_IF_FAILED(editable ? editable->putref_FullDefinition(definition)
                            : item->putref_Definition(definition));
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(GetCatalog(workspace, &edit));
  return edit->UpdateItem(item);
}

HRESULT DeleteFeatureClassMetadata(IWorkspace* workspace, TextView className,
                                   StringArray& relationshipClassNames, bool checkNetwork) {
  VARIANT_BOOL compatible = VARIANT_FALSE;
  const HRESULT usable = IsClientCompatibleWithDatasetVersion(workspace, kAbstractTableItemType,
                                                              className, &compatible);
  // Compared with S_OK because S_FALSE has to end the call too: further on, FindClassItem would
  // turn a missing item into an error.
  if (usable != S_OK) return usable;
  ICatalogItemPtr item;
  RETURN_IF_FAILED(FindClassItem(workspace, className, &item));

  const GUID id = ValueOf(item, &ICatalogItem::get_UUID);
  // Stands before the names are gathered, so that a class refused here adds nothing to
  // `relationshipClassNames`.
  if (checkNetwork) RETURN_IF_FAILED(CheckNotLinkedToNetwork(workspace, id));
  // The names are looked up by the item's id and must be read while the item still exists.
  RETURN_IF_FAILED(GetRelationshipClassNames(workspace, id, false, false, relationshipClassNames));
  return DeleteItem(workspace, item);
}

HRESULT DeleteFeatureClassMetadata(IWorkspace* workspace, TextView className, int32_t* datasetId,
                                   bool checkNetwork) {
  // Set first, so that a failed search, a missing item and a refused class all leave -1.
  RETURN_IF_FAILED(Answer(datasetId, -1));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(FindSpatialClassItem(workspace, className, &item));
  if (!item) return S_FALSE;

  // This form looks for the network in the class's definition, where the other follows
  // relationships. With `checkNetwork` an item whose definition can't be read is therefore not
  // deleted; without it the definition isn't read at all.
  if (checkNetwork) {
    IUnknownPtr definition;
    RETURN_IF_FAILED(ReadDefinition(item, &definition));
    if (MembershipOf<IGPGeometricNetworkMembership>(definition)) {
      return kErrorClassInGeometricNetwork;
    }
  }
  // Read before the deletion, while the item is still stored.
  RETURN_IF_FAILED(item->get_DatasetID(datasetId));
  return DeleteItem(workspace, item);
}

}  // namespace morvath::KivCatalogUtil
