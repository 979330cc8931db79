/*
 * Finds a workspace's item catalog, finds items in it by dataset id, and stores changed
 * definitions. The catalog is asked for again in each call, and no state is kept between calls.
 */
#include "morvath/catalog/items/catalog_access.h"

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/catalog/catalog_workspace.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::KivCatalogUtil {

HRESULT GetCatalogIfAny(IWorkspace* workspace, ICatalogDataset** catalog) {
  RETURN_IF_FAILED(ClearOut(catalog));
  const IWorkspaceCatalogManagerImplPtr manager(workspace);
  // A workspace without the manager interface is E_INVALIDARG. A manager that succeeds with a null
  // catalog passes here, and GetCatalog turns that into E_UNEXPECTED.
  return manager ? manager->get_VornastCatalog(catalog) : E_INVALIDARG;
}

HRESULT DefinitionIsUnreadable() {
  return FdaCoreUtil::ChainError(kErrorItemDefinitionUnreadable, IWorkspace2::kId);
}

HRESULT GetItemOfDataset(IWorkspace* workspace, int32_t datasetId, ICatalogItem** item) {
  RETURN_IF_FAILED(ClearOut(item));
  ICatalogSearchPtr search;
  RETURN_IF_FAILED(GetCatalog(workspace, &search));
  RETURN_IF_FAILED(search->GetItemByDatasetID(datasetId, item));
  // A search may succeed without an item; making that a failure lets ReadDefinitionOfDataset use
  // the item unchecked.
  return *item ? S_OK : kErrorItemNotFound;
}

HRESULT WriteDefinition(IWorkspace* workspace, ICatalogItem* item, IUnknown* definition) {
  if (!item) return E_POINTER;
  ICatalogEditPtr edit;
  // Fetched before the item is changed, so that a failure here leaves its definition as it was.
  RETURN_IF_FAILED(GetCatalog(workspace, &edit));
  RETURN_IF_FAILED(item->putref_Definition(definition));
  return edit->UpdateItem(item);
}

}  // namespace morvath::KivCatalogUtil
