#pragma once

// A service may keep a user to the rows that the user created. Rows of anonymous users, and those
// whose owner is an empty text, are everybody's.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;
struct IWorkspace;

namespace KivCoreUtil {

/// Selects the user's rows, or without `owned` all the others. The workspace, which may be null,
/// tells whether the comparison must be made to ignore case.
HRESULT GetOwnershipClause(IWorkspace* workspace, TextView fieldName, TextView user, bool owned,
                           BSTR* clause);

/// `ownerIndex` is -1 for a class that keeps no owners. A null owner is nobody's.
HRESULT CanLoggedInUserAccessFeature(IRow* row, TextView user, int32_t ownerIndex, bool& canAccess);

}  // namespace KivCoreUtil

}  // namespace morvath
