#include "morvath/objectclass/editing/object_pool.h"

#include "morvath/objectclass/fdb_class.h"
#include "morvath/platform/framework/not_built_yet.h"

namespace morvath {
namespace {

constexpr TextView kArea = u"object pool";

}  // namespace

HRESULT ObjectPool::Find(int64_t oid, IObjectCache* skip, IRow** row) const {
  RETURN_IF_FAILED(ClearOut(row));
  for (const IObjectCachePtr& cache : caches_) {
    if (cache && cache != skip && cache->FindRow(oid, row) == S_OK) return S_OK;
  }
  return S_FALSE;
}

HRESULT ObjectPool::Remove(IRow* row) {
  for (const IObjectCachePtr& cache : caches_) {
    if (cache && cache->UncacheRow(row) == S_OK) return S_OK;
  }
  return S_FALSE;
}

HRESULT FdbClass::FindInObjectPool(int64_t oid, IRow** row) {
  return pool_->Find(oid, nullptr, row);
}

HRESULT FdbClass::FindInObjectPoolIgnoringObjectSet(IObjectCache* skip, int64_t oid, IRow** row) {
  return pool_->Find(oid, skip, row);
}

HRESULT FdbClass::RemoveFromObjectPool(IRow* row) { return pool_->Remove(row); }

HRESULT FdbClass::CreateObjectSetInObjectPool(IObjectCache**) { return NotBuiltYet(kArea); }

HRESULT FdbClass::MergeObjectSetIntoObjectPool(IObjectCache*) { return NotBuiltYet(kArea); }

HRESULT FdbClass::AddToObjectPool(IRow*) { return NotBuiltYet(kArea); }

}  // namespace morvath
