// The database's tables without the private ones.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/workspace/fdb_workspace.h"

namespace morvath {

HRESULT FdbWorkspace::get_DatabaseTableNames(VARIANT_BOOL, IEnumDatasetName**) {
  return NotBuiltYet(u"name lookups");
}

HRESULT FdbWorkspace::FilterMetaDataTables(IStringArray*) { return NotBuiltYet(u"name lookups"); }

}  // namespace morvath
