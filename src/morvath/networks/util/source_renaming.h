#pragma once

// Renaming a network source inside a network's data element: as a source, and as the source of
// every network-attribute assignment. Names are compared without regard to case, as given.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDENetworkCoreImpl;
struct IDETraceNetwork;
struct IDEUtilityNetwork;

namespace UtilityNetworkUtil {

/// The first source of that name, domain network by domain network; kErrorNetworkSourceNameNotFound
/// when there is none.
HRESULT RenameNetworkSourceInUtilityNetwork(IDEUtilityNetwork* network, TextView oldName,
                                            TextView newName);
HRESULT RenameNetworkSourceInTraceNetwork(IDETraceNetwork* network, TextView oldName,
                                          TextView newName);
/// Every assignment of that source; finding none is no failure.
HRESULT RenameNetworkSourceInAttributeAssignments(IDENetworkCoreImpl* network, TextView oldName,
                                                  TextView newName);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
