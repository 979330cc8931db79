#pragma once

#include "morvath/catalog/items/catalog_access.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/data_elements/data_element.h"

namespace morvath {

class FdbClass;

/// The item catalog as one class sees it, for the length of a call.
class ClassCatalog {
 public:
  explicit ClassCatalog(FdbClass& owner) : owner_(owner) {}

  /// Comes first. E_UNEXPECTED for a workspace without a catalog.
  HRESULT Open();

  /// The class's own item, by its catalog id.
  HRESULT GetOwnItem(ICatalogItem** item) const;
  /// The items at the other end of the relationships in which the class has `role`, each once.
  HRESULT GetRelatedItems(qeltWorkspaceItemRelationshipRole role, const GUID& relationshipType,
                          CatalogItems* items) const;
  HRESULT GetRelationshipClassItems(CatalogItems* items) const;

  /// The item's definition, completed with what the open class tells of its fields and indexes.
  HRESULT ReadFullDefinition(ICatalogItem& item, IDataElement** definition) const;
  HRESULT StoreDefinition(ICatalogItem& item, IUnknown* definition) const;

  ICatalogSearchPtr search;
  ICatalogQueryPtr query;
  ICatalogEditPtr edit;

 private:
  FdbClass& owner_;
};

}  // namespace morvath
