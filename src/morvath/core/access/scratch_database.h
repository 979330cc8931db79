#pragma once

#include "morvath/platform/com/bstring.h"

namespace morvath::KivCoreUtil {

/// A path in the user's temporary folder that no other call gives. The file is not created.
HRESULT CreateUniqueSQLiteDBPath(BSTR* path);

}  // namespace morvath::KivCoreUtil
