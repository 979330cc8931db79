#pragma once

// The rows of KIV_FeatureDataset. The first two lookups also serve a workspace with an item
// catalog.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// Matches without regard to case; S_FALSE when there is no such feature dataset.
HRESULT GetFeatureDatasetID(IWorkspace* workspace, TextView name, int32_t* id);
/// The qualified name. An unknown id is a failure.
HRESULT GetFeatureDatasetByID(IWorkspace* workspace, int32_t id, BSTR* name);

/// Finds a row without regard to case; a part that the name lacks must be null in the row. S_FALSE
/// when there is none, E_FAIL when there are several.
HRESULT IsQELTDataset(IWorkspace* workspace, TextView name, int32_t* id, int32_t* srid);

/// For storage modules. `srid` is the id under which the workspace keeps the spatial reference.
HRESULT WriteFeatureDatasetsRecord(IWorkspace* workspace, TextView name, int32_t srid, int32_t* id);
/// S_FALSE when there is no such row.
HRESULT ReadFeatureDatasetSRID(IWorkspace* workspace, int32_t id, int32_t* srid);
HRESULT AlterFeatureDatasetSRID(IWorkspace* workspace, int32_t id, int32_t srid);
/// Only the feature dataset's own row goes, and none of its members'.
HRESULT DeleteFeatureDatasetsRecord(IWorkspace* workspace, int32_t id);

}  // namespace KivCoreUtil

}  // namespace morvath
