#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDatasetName;
struct IWorkspace;

namespace FdaCoreUtil {

/// S_OK when the connected user owns the table, S_FALSE when not. E_POINTER for a workspace that
/// is null or has no SQL syntax.
HRESULT UserIsOwner(IWorkspace* workspace, TextView qualifiedName);
/// Opens the workspace to ask it. False after any failure.
bool UserIsOwner(IDatasetName* name);

}  // namespace FdaCoreUtil
}  // namespace morvath
