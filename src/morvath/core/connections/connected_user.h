#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// The connection property "USER"; kErrorPropertyNotFound unless it is there and names someone.
HRESULT GetUserProperty(IWorkspace* workspace, BSTR* user);

}  // namespace KivCoreUtil
}  // namespace morvath
