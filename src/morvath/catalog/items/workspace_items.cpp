/*
 * Converts items in both directions between the catalog's form and the one for applications, by
 * creating a new object and copying properties into it. The type is looked up in the standard item
 * types first, and a type without a counterpart is refused before anything is created. The id is
 * copied as well, so both forms stand for the same item.
 */
#include "morvath/catalog/items/workspace_items.h"

#include "morvath/catalog/items/item_types.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/errors/general.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCatalogUtil {
namespace {

// Needs a standard type that has a workspace item type. Range and coded value domains do have one,
// so they must be excluded through their parent; their parent type itself fails for lack of one.
bool HasBothForms(const ItemType* type) {
  return type && type->itemType != qeltWITUnknown && type->parent != kDomainItemType;
}

// Covers the properties that both interfaces name alike; ids, types and physical names differ and
// are left to the callers.
template <class Source, class Target>
void CopyCommonProperties(Source* source, Target& target) {
  target.put_Name(NameOf(source));
  target.putref_Definition(ObjectOf(source, &Source::get_Definition));
  target.put_Path(TextOf(source, &Source::get_Path));
  target.put_IsVisible(ValueOf(source, &Source::get_IsVisible));
}

}  // namespace

HRESULT CatalogItemFromWorkspaceItem(IWorkspaceItem* source, ICatalogItem** item) {
  RETURN_IF_FAILED(ClearOut(item));
  if (!source) return E_INVALIDARG;
  const ItemType* type =
      FindItemType(CatalogTypeGUID(ValueOf(source, &IWorkspaceItem::get_Type, qeltWITUnknown)));
  if (!HasBothForms(type)) return E_FAIL;

  ICatalogItemPtr copy;
  ICatalogItemEditPtr edit;
  RETURN_IF_FAILED(CreateObject(kCatalogItemClass, &copy));
  RETURN_IF_FAILED(Answer(&edit, copy));
  CopyCommonProperties(source, *copy);
  edit->put_UUID(ValueOf(source, &IWorkspaceItem::get_ID));
  copy->put_Type(type->id);
  copy->put_PhysicalName(TextOf(source, &IWorkspaceItem::get_PhysicalName));
  return Answer(item, copy);
}

HRESULT WorkspaceItemFromCatalogItem(ICatalogItem* source, IWorkspaceItem** item) {
  RETURN_IF_FAILED(ClearOut(item));
  if (!source) return E_INVALIDARG;
  const ItemType* type = FindItemType(ValueOf(source, &ICatalogItem::get_Type));
  // Tested ahead of HasBothForms, which would also refuse the internal type but with the less
  // telling E_FAIL.
  if (type && type->id == kInternalItemType) return kErrorNotSupported;
  if (!HasBothForms(type)) return E_FAIL;

  IWorkspaceItemPtr copy;
  IWorkspaceItemEditPtr edit;
  RETURN_IF_FAILED(CreateObject(kWorkspaceItemClass, &copy));
  RETURN_IF_FAILED(Answer(&edit, copy));
  CopyCommonProperties(source, *copy);
  copy->put_Type(type->itemType);
  edit->put_ID(ValueOf(source, &ICatalogItem::get_UUID));
  edit->put_PhysicalName(TextOf(source, &ICatalogItem::get_PhysicalName));
  return Answer(item, copy);
}

}  // namespace morvath::KivCatalogUtil
