#pragma once

// The stored junction connectivity rules of geometric networks. A rule exists when one is stored
// for the same edge and junction, whatever its id and cardinalities; it is altered by its id.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJunctionConnectivityRule;
struct IWorkspace;

// As rows of KIV_JnConnRules.
namespace KivCoreUtil {

HRESULT JunctionConnectivityRecordExists(IWorkspace* workspace, IJunctionConnectivityRule* rule,
                                         VARIANT_BOOL* exists);
/// S_OK also when no row has the rule's id.
HRESULT AlterJunctionConnectivityRecord(IWorkspace* workspace, IJunctionConnectivityRule* rule);

}  // namespace KivCoreUtil

// Inside the definition of the network's catalog item.
namespace KivCatalogUtil {

HRESULT JunctionConnectivityRecordExists(IWorkspace* workspace, const GUID& networkId,
                                         IJunctionConnectivityRule* rule, VARIANT_BOOL* exists);
/// S_FALSE when no rule has the id.
HRESULT AlterJunctionConnectivityRecord(IWorkspace* workspace, const GUID& networkId,
                                        IJunctionConnectivityRule* rule);

}  // namespace KivCatalogUtil
}  // namespace morvath
