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

/// The refusal of a schema change by a user who does not own the dataset, chained with `iid`; S_OK
/// when the user owns it. A workspace without SQL syntax has no owners, and passes. Any other
/// failure of the test is the answer, since the schema must not change on a guess.
HRESULT RequireOwner(IWorkspace* workspace, TextView qualifiedName, const GUID& iid);

}  // namespace FdaCoreUtil
}  // namespace morvath
