#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// Whether a feature class belongs to a topology, a network, a fabric or the like, which then has
/// a say in changes of its schema. A lookup that fails is a failure, never a "no".
HRESULT IsInControllerDataset(IWorkspace* workspace, int32_t objectClassId, VARIANT_BOOL* isMember);

}  // namespace KivCoreUtil

}  // namespace morvath
