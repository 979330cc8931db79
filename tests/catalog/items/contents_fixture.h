/*
 * Gives catalog tests a temporary workspace and short helpers to fill it. Elements made by
 * NewElement go in through Add, other items through AddBare; both return the UUID that Relate,
 * Item and the parentId of Add take. The helpers record failures with EXPECT, since ASSERT cannot
 * be used in functions that return a value, so a test runs on after a failed step.
 */
#pragma once

#include <gtest/gtest.h>

#include "morvath/catalog/elements/element_builders.h"
#include "morvath/catalog/items/catalog_access.h"
#include "morvath/catalog/items/item_placement.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/data_elements.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/data_elements/data_element.h"
#include "morvath/model/data_elements/table_elements.h"
#include "morvath/model/names/item_relationship_types.h"
#include "morvath/model/names/item_types.h"
#include "support/errors.h"
#include "support/temp_workspace.h"

namespace morvath {

/// A catalog into which items are put directly, with no tables behind them.
class CatalogContentsTest : public testing::Test {
 protected:
  // Interface must be one that the object created from classId supports. The path is always at the
  // root, such as \Pipes, even if the element is later added under a parent.
  template <class Interface = IDataElement>
  static ComPtr<Interface> NewElement(const GUID& classId, TextView name) {
    const auto element = CreateObject<IDataElement>(classId);
    element->put_Name(name);
    element->put_CatalogPath(u"\\" + name);
    return ComPtr<Interface>(element);
  }

  // Interface selects the side of the catalog that is needed, such as search, query or edit.
  template <class Interface>
  ComPtr<Interface> Catalog() const {
    ComPtr<Interface> catalog;
    EXPECT_OK(KivCatalogUtil::GetCatalog(workspace_, &catalog));
    return catalog;
  }

  /// Gives the item's UUID.
  GUID Add(IUnknown* element, const GUID& parentId = {}) const {
    const IDataElementPtr named(element);
    ICatalogItemPtr item;
    EXPECT_OK(KivCatalogUtil::AddDataElementToCatalog(workspace_, named, NameOf(named),
                                                      VARIANT_TRUE, parentId, &item));
    return ValueOf(item, &ICatalogItem::get_UUID);
  }

  /// For the kinds of item that have no element here.
  GUID AddBare(const GUID& type, TextView name) const {
    const auto item = CreateObject<ICatalogItem>(kCatalogItemClass);
    item->put_Name(name);
    item->put_Type(type);
    // The UUID is read from the stored item that AddItem hands back, as none is set on the one
    // passed in.
    ICatalogItemPtr stored;
    EXPECT_OK(Catalog<ICatalogEdit>()->AddItem(item, kPathlessContainerId, &stored));
    return ValueOf(stored, &ICatalogItem::get_UUID);
  }

  // Direction matters, and all three arguments are GUIDs, so a swap would compile. For membership
  // in a network, the network is the origin and the class the destination.
  void Relate(const GUID& type, const GUID& origin, const GUID& destination) const {
    const auto link = CreateObject<ICatalogItemRelationship>(kCatalogItemRelationshipClass);
    link->put_Type(type);
    link->put_OriginID(origin);
    link->put_DestinationID(destination);
    ICatalogItemRelationshipPtr stored;
    EXPECT_OK(Catalog<ICatalogEdit>()->AddRelationship(link, &stored));
  }

  /// Null when there is none.
  ICatalogItemPtr Item(const GUID& id) const {
    ICatalogItemPtr item;
    // The result code is ignored so that tests can use a null item as proof of deletion.
    Catalog<ICatalogSearch>()->GetItemByUUID(id, &item);
    return item;
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

}  // namespace morvath
