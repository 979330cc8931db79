#pragma once

// The catalog item of a dataset that is about to be deleted by name.

#include "morvath/model/catalog/catalog_item.h"
#include "morvath/model/catalog/item_catalog.h"

namespace morvath {

struct IWorkspace;

/// Finds the item of that type and name, reads its definition and checks that this client can
/// handle it. S_FALSE, with null outs, when the catalog has no such item: there is nothing to
/// delete. `definition` may be null.
HRESULT FindDeletableItem(ICatalogSearch& search, const GUID& itemType, TextView name,
                          ICatalogItemPtr& item, IUnknown** definition = nullptr);

}  // namespace morvath
