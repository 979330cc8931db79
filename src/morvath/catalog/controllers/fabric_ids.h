#pragma once

// The ids of a fabric and of the feature dataset that holds it; -1 and S_FALSE when there is no
// such fabric. `featureDatasetId` may be null.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

HRESULT GetCadastralFabricID(IWorkspace* workspace, TextView name, int32_t* id,
                             int32_t* featureDatasetId);

/// Only a workspace with an item catalog has these.
HRESULT GetParcelDatasetID(IWorkspace* workspace, TextView name, int32_t* id,
                           int32_t* featureDatasetId);

}  // namespace KivCoreUtil

}  // namespace morvath
