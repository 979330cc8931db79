// Keeping the schema caches current.
//
// A cache is marked with the database's data version, which changes whenever another connection
// commits. What this connection writes to a system table refreshes that table's cache itself.

#include "morvath/storage/sqlite/sqlite_workspace.h"

namespace morvath::sqlite {

HRESULT SqliteWorkspace::AreSchemaCachesStale(const SchemaCacheList& caches, VARIANT_BOOL* stale) {
  RETURN_IF_FAILED(ClearOut(stale));
  int64_t now = 0;
  RETURN_IF_FAILED(database_.QueryInteger("PRAGMA data_version", now));
  for (const ISchemaCacheTimestampsPtr& cache : caches) {
    if (!cache) continue;
    int64_t mark = -1;
    RETURN_IF_FAILED(cache->get_Timestamp(&mark));
    if (mark != now) return Answer(stale, VARIANT_TRUE);
  }
  return S_OK;
}

HRESULT SqliteWorkspace::RefreshSchemaCaches(const SchemaCacheList& caches) {
  int64_t now = 0;
  RETURN_IF_FAILED(database_.QueryInteger("PRAGMA data_version", now));
  for (const ISchemaCacheTimestampsPtr& cache : caches) {
    if (cache) RETURN_IF_FAILED(cache->Reload(now));
  }
  return S_OK;
}

}  // namespace morvath::sqlite
