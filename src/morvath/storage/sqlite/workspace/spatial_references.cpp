// The spatial references that the workspace keeps by id.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::CreateSpatialReference(ISpatialReference*, int32_t*) {
  return NotBuiltYet(u"stored spatial references");
}

HRESULT SqliteWorkspace::ReadSpatialReference(int32_t, ISpatialReference**) {
  return NotBuiltYet(u"stored spatial references");
}

}  // namespace morvath::sqlite
