#pragma once

// Between the names and the ids of registered classes. Each lookup asks the item catalog, or else
// the schema cache, or else the older system table. S_FALSE means that there is no such class, as
// there never is in a directory.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace FdaCoreUtil {

HRESULT GetObjectClassName(IWorkspace* workspace, int32_t id, BSTR* name);

/// `id` is left as it is unless the class is found.
HRESULT GetObjectClassID(IWorkspace* workspace, TextView name, int32_t* id);

/// S_FALSE also when the older system table has no model name for the class.
HRESULT GetObjectClassModelName(IWorkspace* workspace, TextView name, BSTR* modelName);

}  // namespace FdaCoreUtil

}  // namespace morvath
