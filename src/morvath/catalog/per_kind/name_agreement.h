#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetName;
struct IWorkspace;

namespace KivCoreUtil {

/// S_OK when the name places its dataset in the feature dataset that the system tables record for
/// it, or both place it in none. S_FALSE when they differ or can't be read.
HRESULT IsValidName(IWorkspace* workspace, IDatasetName* name);

}  // namespace KivCoreUtil

}  // namespace morvath
