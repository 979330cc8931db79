#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataset;
struct IWorkspace;

namespace KivCoreUtil {

/// Takes a feature class or a relationship class out of its feature dataset, in either form of the
/// system tables; one that stands alone already is left as it is. The caller must own it, and a
/// class of a network or a topology cannot be moved. A feature class that was moved is opened
/// afresh when it is next asked for.
HRESULT AddDatasetToWorkspace(IWorkspace* workspace, IDataset* dataset);

}  // namespace KivCoreUtil

}  // namespace morvath
