/*
 * Records workspace extensions as hidden catalog items, each with a definition that holds the
 * extension's name and class id. Writing adds such an item; deleting reads the definitions of all
 * items of that type until one has the class id.
 */
#include "morvath/catalog/items/contents/extension_items.h"

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/catalog/extension_records.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/names/item_types.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCatalogUtil {

HRESULT WriteKivExtensionsRecord(IWorkspace* workspace, TextView name, IUID* classId, int32_t* id) {
  if (!classId) return E_INVALIDARG;
  RETURN_IF_FAILED(ClearOut(id));
  ICatalogEditPtr edit;
  RETURN_IF_FAILED(GetCatalog(workspace, &edit));

  IGPWorkspaceExtensionPtr definition;
  RETURN_IF_FAILED(CreateObject(kGPWorkspaceExtensionClass, &definition));
  RETURN_IF_FAILED(definition->put_Name(name));
  // The class id is kept only in the definition, which is why deletion has to read definitions and
  // can't search by name.
  RETURN_IF_FAILED(definition->put_ExtensionClassID(GuidOf(classId)));

  ICatalogItemPtr item, stored;
  RETURN_IF_FAILED(CreateObject(kCatalogItemClass, &item));
  RETURN_IF_FAILED(item->put_Name(name));
  RETURN_IF_FAILED(item->putref_Definition(definition));
  RETURN_IF_FAILED(item->put_Path(u"\\"));
  RETURN_IF_FAILED(item->put_Type(kWorkspaceExtensionItemType));
  RETURN_IF_FAILED(item->put_Properties(0));
  RETURN_IF_FAILED(item->put_IsVisible(VARIANT_FALSE));
  RETURN_IF_FAILED(edit->AddItem(item, kPathlessContainerId, &stored));
  // The id is read from the item that the catalog handed back, not from the one built here.
  return stored->get_DatasetID(id);
}

HRESULT DeleteKivExtensionsRecord(IWorkspace* workspace, IUID* classId) {
  if (!classId) return E_INVALIDARG;
  ICatalogQueryPtr query;
  RETURN_IF_FAILED(GetCatalog(workspace, &query));
  CatalogItems items;
  RETURN_IF_FAILED(query->GetAllItemsByType(kWorkspaceExtensionItemType, &items));

  const GUID sought = GuidOf(classId);
  for (const ICatalogItemPtr& item : items) {
    IGPWorkspaceExtensionPtr definition;
    RETURN_IF_FAILED(ReadDefinition(item, &definition));
    // The first match ends the loop, so one call deletes at most one item. A definition that can't
    // be read before that ends the call with its error.
    if (ValueOf(definition, &IGPWorkspaceExtension::get_ExtensionClassID) != sought) continue;

    const ICatalogEditPtr edit(query);
    return edit ? edit->DeleteItem(ValueOf(item, &ICatalogItem::get_UUID)) : E_NOINTERFACE;
  }
  // An extension that was never recorded counts as deleted.
  return S_OK;
}

}  // namespace morvath::KivCatalogUtil
