// Whether a dataset has a name.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::get_NameExists(qeltDatasetType, TextView, VARIANT_BOOL*) {
  return NotBuiltYet(u"name lookups");
}

}  // namespace morvath
