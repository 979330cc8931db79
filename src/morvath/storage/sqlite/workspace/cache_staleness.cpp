// Keeping the schema caches current.

#include "morvath/platform/framework/not_built_yet.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::AreSchemaCachesStale(const SchemaCacheList&, VARIANT_BOOL*) {
  return NotBuiltYet(u"schema caches");
}

HRESULT SqliteWorkspace::RefreshSchemaCaches(const SchemaCacheList&) {
  return NotBuiltYet(u"schema caches");
}

}  // namespace morvath::sqlite
