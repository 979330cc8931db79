#pragma once

// Giving a dataset its item in the catalog, moving it, and taking it away again.

#include <cstdint>

#include "morvath/model/catalog/catalog_item.h"

namespace morvath {

struct IDataElement;
struct IDatasetImpl;
struct IWorkspace;

namespace KivCatalogUtil {

/// A negative `datasetId` lets the catalog choose one, and a null `parentId` lets the element's
/// path decide. `item` may be null. A workspace without a catalog answers S_OK and adds nothing.
HRESULT AddDataElementToCatalog(IWorkspace* workspace, IDataElement* element, TextView physicalName,
                                int32_t datasetId, VARIANT_BOOL visible, const GUID& parentId,
                                ICatalogItem** item);
HRESULT AddDataElementToCatalog(IWorkspace* workspace, IDataElement* element, TextView physicalName,
                                VARIANT_BOOL visible, const GUID& parentId, ICatalogItem** item);

/// A null `newParent` stands for the root folder.
HRESULT ChangeParent(IWorkspace* workspace, IDatasetImpl* newParent, IDatasetImpl* dataset);

/// Brings a workspace with the older system tables to the item catalog.
HRESULT UpgradeToCatalog(IWorkspace* workspace);

/// Removes a table's item, or its older records, and leaves the table.
HRESULT UnregisterVornastTable(IWorkspace* workspace, TextView name);

}  // namespace KivCatalogUtil
}  // namespace morvath
