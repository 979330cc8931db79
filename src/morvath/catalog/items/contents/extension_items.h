#pragma once

// The workspace extensions that are registered in the item catalog.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IUID;
struct IWorkspace;

namespace KivCatalogUtil {

/// `id` receives the dataset id of the new item.
HRESULT WriteKivExtensionsRecord(IWorkspace* workspace, TextView name, IUID* classId, int32_t* id);

/// Deletes the first item with the class id. It is no error that there is none.
HRESULT DeleteKivExtensionsRecord(IWorkspace* workspace, IUID* classId);

}  // namespace KivCatalogUtil
}  // namespace morvath
