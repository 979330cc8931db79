#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IObjectClass;
struct IWorkspace;

namespace KivCoreUtil {

/// Finds a class by opening the tables, then the feature classes, then the feature datasets. E_FAIL
/// when none has the id.
HRESULT GetClassFromID(IWorkspace* workspace, int32_t classId, IObjectClass** objectClass);

/// Opens just that class, where the workspace can tell its name, and else is GetClassFromID.
HRESULT OpenClassByID(IWorkspace* workspace, int32_t classId, IObjectClass** objectClass);

}  // namespace KivCoreUtil
}  // namespace morvath
