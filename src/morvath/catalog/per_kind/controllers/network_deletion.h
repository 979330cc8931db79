#pragma once

// Deleting a geometric network takes both functions, in this order. Neither opens a transaction.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IWorkspace;

namespace KivCoreUtil {

/// Drops the class of orphan junctions, the table of build errors and the tables of the logical
/// network. A table that cannot be dropped, for instance because it is not there, is passed over.
HRESULT DeleteGeometricNetworkTables(IWorkspace* workspace, TextView name);

/// Removes the network, its rules and its logical network from the older system tables, and makes
/// its classes plain feature classes. S_FALSE when no geometric network has the name.
HRESULT DeleteGeometricNetworkMetadata(IWorkspace* workspace, TextView name);

}  // namespace KivCoreUtil

}  // namespace morvath
