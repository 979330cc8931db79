#pragma once

// Ids, names and lists of datasets, from the item catalog. A dataset that is open answers for
// itself. A lookup that finds nothing answers S_FALSE; lists are appended to, in catalog order.

#include <cstdint>
#include <vector>

#include "morvath/model/enums/catalog_types.h"
#include "morvath/model/enums/dataset_types.h"
#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

struct ILongArray;
struct IStringArray;
struct IWorkspace;

namespace KivCatalogUtil {

/// -1 for an empty catalog.
HRESULT GetMaxDatasetID(IWorkspace* workspace, int32_t* id);
// These two give 0 when there is none.
HRESULT GetMaxTopologyID(IWorkspace* workspace, int32_t* id);
HRESULT GetMaxLogicalNetworkID(IWorkspace* workspace, int32_t* id);
HRESULT GetLogicalNetworkID(IWorkspace* workspace, TextView name, int32_t* id);

// Each out pointer of these three may be null. Outside a feature dataset, that id is -1.
HRESULT DatasetExists(IWorkspace* workspace, const GUID& itemType, TextView name,
                      VARIANT_BOOL* exists, GUID* foundType = nullptr);
HRESULT GetDatasetID(IWorkspace* workspace, TextView name, const GUID& itemType,
                     int32_t* featureDatasetId, int32_t* datasetId);
HRESULT GetDatasetIDs(IWorkspace* workspace, const GUID& itemType, TextView name,
                      int32_t* datasetId, GUID* itemId, int32_t* featureDatasetId);

HRESULT GetDatasetNameFromID(IWorkspace* workspace, int32_t datasetId, BSTR* name);

/// A dataset that stands alone gives S_FALSE when it is open, and kErrorItemNotFound when not.
HRESULT GetParentFeatureDataset(IWorkspace* workspace, qeltDatasetType type, TextView name,
                                BSTR* featureDatasetName);

/// `withTableOnly` keeps the attributed and the many-to-many ones.
HRESULT GetRelationshipClassNames(IWorkspace* workspace, const GUID& classItemId, bool originOnly,
                                  bool withTableOnly, std::vector<String>& names);

HRESULT GetObjectClassesInfo(IWorkspace* workspace, std::vector<String>& names,
                             std::vector<String>& modelNames, std::vector<int32_t>& datasetIds);

/// Raster catalogs and raster datasets count too.
HRESULT GetFeatureClassesInfo(IWorkspace* workspace, std::vector<String>& names);

/// The members of one type of a feature dataset. The arrays are handed out even on a failure.
HRESULT AddKIVDatasets(IWorkspace* workspace, TextView featureDatasetName,
                       qeltWorkspaceItemType type, ILongArray** datasetIds, IStringArray** names);

}  // namespace KivCatalogUtil
}  // namespace morvath
