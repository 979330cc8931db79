// Keeping the schema caches current.
//
// A cache is marked with the database's data version, which changes whenever another connection
// commits, and with how many rollbacks this connection had made. What this connection writes to a
// system table refreshes that table's cache itself. A rollback takes back rows that a cache may
// have loaded meanwhile, so every active cache loads again at its next read, and any other cache
// marked before the rollback counts as stale.

#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/workspace/caches/schema_caches.h"

namespace morvath::sqlite {
namespace {

/// The data version takes the low half, the count of rollbacks the high one.
constexpr int64_t kDataVersionBits = 0xFFFFFFFF;

int64_t CacheMark(int64_t dataVersion, int64_t rollbacks) {
  return (rollbacks << 32) | (dataVersion & kDataVersionBits);
}

}  // namespace

HRESULT SqliteWorkspace::ReadCacheMark(int64_t& mark) {
  int64_t dataVersion = 0;
  RETURN_IF_FAILED(database_.QueryInteger("PRAGMA data_version", dataVersion));
  mark = CacheMark(dataVersion, rollbacks_);
  return S_OK;
}

void SqliteWorkspace::ForgetRolledBackRows() {
  ++rollbacks_;
  // No statement runs here: a rollback may come while one fails. The data version that each
  // cache was marked with still tells whether another connection has committed since.
  for (const ISchemaCacheTimestampsPtr& cache : Caches().ActiveList()) {
    if (!cache) continue;
    int64_t mark = -1;
    const bool marked = SUCCEEDED(cache->get_Timestamp(&mark)) && mark >= 0;
    cache->Reload(marked ? CacheMark(mark, rollbacks_) : -1);
  }
}

HRESULT SqliteWorkspace::AreSchemaCachesStale(const SchemaCacheList& caches, VARIANT_BOOL* stale) {
  RETURN_IF_FAILED(ClearOut(stale));
  int64_t now = 0;
  RETURN_IF_FAILED(ReadCacheMark(now));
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
  RETURN_IF_FAILED(ReadCacheMark(now));
  for (const ISchemaCacheTimestampsPtr& cache : caches) {
    if (cache) RETURN_IF_FAILED(cache->Reload(now));
  }
  return S_OK;
}

}  // namespace morvath::sqlite
