#pragma once

// Keeping a utility or trace network in step with the schema of the classes that are its sources.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDataElement;
struct ITable;
struct IWorkspace;

namespace UtilityNetworkUtil {

/// For a class whose catalog item has the new name already. Does nothing outside such a network.
HRESULT RenameTable(IWorkspace* workspace, ITable* table, TextView oldName, TextView newName);

/// Hands a non-spatial source table (a junction, edge or structure object source) that has a
/// network owner over to the utility network that has it as a source. A table without an owner,
/// or of no such source, is left alone; the answer is S_OK whatever happens.
HRESULT AdoptTableIntoUtilityNetwork(ITable* table);

/// Rewrites the class's entry in its network's domain of sources.
HRESULT AlterFeatureSourceIDDomain(IWorkspace* workspace, TextView alias, TextView className);

/// False for a class outside a utility network; true when the network can't be read.
bool IsFieldAssignedToNetworkAttribute(IWorkspace* workspace, IDataElement* table,
                                       TextView fieldName);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
