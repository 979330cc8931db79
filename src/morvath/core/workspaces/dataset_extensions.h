#pragma once

// The extensions of a workspace that decide over its datasets.

#include <functional>

#include "morvath/model/workspace/dataset_extensions.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

/// Visits, in load order, the extensions of the workspace that are present and decide over
/// datasets. A workspace that manages no extensions has none. `visit` ends the walk by answering
/// kStopLoop; the first failure of the walk or of `visit` is the answer.
HRESULT ForEachDatasetExtension(IUnknown* workspace,
                                const std::function<HRESULT(IWorkspaceDatasetExtension&)>& visit);

}  // namespace morvath
