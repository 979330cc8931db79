// Updating a dataset from its data element.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::UpdateDataset(IDataElement*) { return NotBuiltYet(u"workspace items"); }

}  // namespace morvath
