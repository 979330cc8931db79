#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// Finds a row of KIV_Toolboxes by the exact case; a part that the name lacks matches any. S_FALSE
/// and -1 when there is none.
HRESULT GetToolBoxID(IWorkspace* workspace, TextView name, int32_t* id);

}  // namespace KivCoreUtil

}  // namespace morvath
