// The object cache of a class's pool: its live rows by object id.

#include <unordered_map>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/editing/object_pool.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// Holds no references: a row leaves the cache as it dies. It is found by its pointer too, so that
/// one whose id changed while it was cached still leaves.
class ObjectCache final : public Implements<IObjectCache> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kObjectCacheClass); }

  HRESULT CacheRow(IRow* row) override {
    if (!row) return E_POINTER;
    const int64_t oid = ValueOf(row, &IRow::get_OID, -1);
    if (const auto known = idOfRow_.find(row); known != idOfRow_.end()) {
      if (known->second == oid) return S_OK;
      rowOfId_.erase(known->second);
      idOfRow_.erase(known);
    }
    // A row of the same id that is still cached is no longer the one that callers are given.
    if (const auto [held, added] = rowOfId_.try_emplace(oid, row); !added) {
      idOfRow_.erase(held->second);
      held->second = row;
    }
    idOfRow_[row] = oid;
    return S_OK;
  }

  HRESULT UncacheRow(IRow* row) override {
    const auto known = idOfRow_.find(row);
    if (known == idOfRow_.end()) return S_FALSE;
    rowOfId_.erase(known->second);
    idOfRow_.erase(known);
    return S_OK;
  }

  HRESULT FindRow(int64_t oid, IRow** row) override {
    RETURN_IF_FAILED(ClearOut(row));
    const auto held = rowOfId_.find(oid);
    return held == rowOfId_.end() ? S_FALSE : Answer(row, held->second);
  }

  HRESULT MergeCache(IObjectCache* other) override {
    auto* merged = ImplementationOf<ObjectCache>(other);
    if (!merged) return E_INVALIDARG;
    if (merged == this) return S_OK;
    for (const auto& [row, oid] : merged->idOfRow_) {
      if (!rowOfId_.contains(oid)) {
        rowOfId_.emplace(oid, row);
        idOfRow_.emplace(row, oid);
      }
    }
    merged->rowOfId_.clear();
    merged->idOfRow_.clear();
    return S_OK;
  }

 private:
  std::unordered_map<int64_t, IRow*> rowOfId_;
  std::unordered_map<IRow*, int64_t> idOfRow_;
};

const auto kRegistered = RegisterClass<ObjectCache>(kObjectCacheClass);

}  // namespace
}  // namespace morvath
