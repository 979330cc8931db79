#pragma once

// The first steps of everything that works on the item catalog.

#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"
#include "morvath/model/errors/catalog.h"
#include "morvath/platform/com/out_params.h"

namespace morvath {

struct IWorkspace;

namespace KivCatalogUtil {

/// Null with S_OK when the workspace has no catalog to give.
HRESULT GetCatalogIfAny(IWorkspace* workspace, ICatalogDataset** catalog);

/// The workspace's catalog as one of its interfaces; E_UNEXPECTED when it has none.
template <class Interface>
HRESULT GetCatalog(IWorkspace* workspace, Interface** catalog) {
  RETURN_IF_FAILED(ClearOut(catalog));
  ICatalogDatasetPtr dataset;
  RETURN_IF_FAILED(GetCatalogIfAny(workspace, &dataset));
  return dataset ? Answer(catalog, dataset) : E_UNEXPECTED;
}

/// A chained kErrorItemDefinitionUnreadable.
HRESULT DefinitionIsUnreadable();

/// Fails as DefinitionIsUnreadable also when the item has no definition, or one of another kind.
template <class Interface>
HRESULT ReadDefinition(ICatalogItem* item, Interface** definition) {
  RETURN_IF_FAILED(ClearOut(definition));
  IUnknownPtr object;
  const bool isRead = item && SUCCEEDED(item->get_Definition(&object)) && object;
  return isRead && SUCCEEDED(Answer(definition, object)) ? S_OK : DefinitionIsUnreadable();
}

/// The same for the item of a type and physical name; kErrorItemNotFound when there is none.
template <class Interface>
HRESULT ReadDefinition(IWorkspace* workspace, const GUID& itemType, TextView name,
                       Interface** definition) {
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  ICatalogItemPtr item;
  RETURN_IF_FAILED(search->GetItemByPhysicalName(itemType, name, &item));
  return item ? ReadDefinition(item, definition) : kErrorItemNotFound;
}

/// The item of the dataset with that id; kErrorItemNotFound when there is none.
HRESULT GetItemOfDataset(IWorkspace* workspace, int32_t datasetId, ICatalogItem** item);

/// The item of the dataset with that id and its definition, which ReadDefinition reads; the item
/// serves to write the definition back.
template <class Interface>
HRESULT ReadDefinitionOfDataset(IWorkspace* workspace, int32_t datasetId, ICatalogItem** item,
                                Interface** definition) {
  RETURN_IF_FAILED(ClearOut(item, definition));
  RETURN_IF_FAILED(GetItemOfDataset(workspace, datasetId, item));
  return ReadDefinition(*item, definition);
}

/// Gives a stored item a new definition, and stores it again.
HRESULT WriteDefinition(IWorkspace* workspace, ICatalogItem* item, IUnknown* definition);

constexpr HRESULT FalseIfNotFound(HRESULT result) {
  return result == kErrorItemNotFound ? S_FALSE : result;
}

}  // namespace KivCatalogUtil
}  // namespace morvath
