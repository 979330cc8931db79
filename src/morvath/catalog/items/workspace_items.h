#pragma once

// Between the catalog's own items and those that applications see. The definition is shared, not
// copied. Domains have no workspace item: they give E_FAIL.

#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/workspace_item.h"

namespace morvath::KivCatalogUtil {

HRESULT CatalogItemFromWorkspaceItem(IWorkspaceItem* source, ICatalogItem** item);
HRESULT WorkspaceItemFromCatalogItem(ICatalogItem* source, IWorkspaceItem** item);

}  // namespace morvath::KivCatalogUtil
