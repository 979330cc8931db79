#pragma once

// Which feature dataset holds what, and which classes there are. Names come back qualified, and
// are appended to the lists.

#include <cstdint>
#include <vector>

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

// The feature dataset of a class, a geometric network or a topology; S_FALSE when it is in none.
// In the older tables only a topology's name is matched without regard to case.
HRESULT GetParentFeatureDataset(IWorkspace* workspace, TextView className, BSTR* datasetName);
HRESULT GetParentFeatureDatasetForGN(IWorkspace* workspace, TextView networkName,
                                     BSTR* datasetName);
HRESULT GetParentFeatureDatasetForT(IWorkspace* workspace, TextView topologyName,
                                    BSTR* datasetName);

/// The classes of a feature dataset. `ids` may be null.
HRESULT GetFeatureClassNames(IWorkspace* workspace, int32_t datasetId, StringArray* names,
                             BaseArray<int32_t>* ids = nullptr);

/// Where the connection names a user, only that user's classes.
HRESULT GetClassNamesForModelName(IWorkspace* workspace, TextView modelName, StringArray* names);
/// S_FALSE and -1 when no class has the model name, E_FAIL when several have.
HRESULT GetClassByModelName(IWorkspace* workspace, TextView modelName, int32_t* id,
                            TextView owner = {});

/// Every registered class, in three parallel lists of which only `names` is emptied first. S_FALSE
/// when the workspace has no table of classes.
HRESULT GetObjectClassesInfo(IWorkspace* workspace, StringArray& names, StringArray& modelNames,
                             std::vector<int32_t>& ids);

}  // namespace KivCoreUtil

}  // namespace morvath
