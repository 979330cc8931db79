// The object cache of a class's pool: its live rows by object id.

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/editing/object_pool.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

/// A hash table of keys and values in one array, probed in a line, for a cache that takes and
/// drops an entry with every row an edit session fetches and writes: no entry costs a heap block.
/// `Empty` tells a free slot, whose `value` is the one it is made with.
template <class Key, class Value, bool (*Empty)(const std::pair<Key, Value>&)>
class FlatTable {
 public:
  using Slot = std::pair<Key, Value>;

  Value* Find(Key key) {
    if (count_ == 0) return nullptr;
    for (size_t at = Home(key);; at = Next(at)) {
      Slot& slot = slots_[at];
      if (Empty(slot)) return nullptr;
      if (slot.first == key) return &slot.second;
    }
  }

  /// Puts the value in place of the key's, or adds the key. `value` must not be the empty one.
  void Put(Key key, Value value) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (size_t at = Home(key);; at = Next(at)) {
      Slot& slot = slots_[at];
      if (Empty(slot)) {
        slot = {key, value};
        ++count_;
        return;
      }
      if (slot.first == key) {
        slot.second = value;
        return;
      }
    }
  }

  /// False when the key is not there.
  bool Erase(Key key) {
    if (count_ == 0) return false;
    size_t at = Home(key);
    for (;; at = Next(at)) {
      if (Empty(slots_[at])) return false;
      if (slots_[at].first == key) break;
    }
    // The entries after the freed slot that would not be found past it move back into it.
    for (size_t next = Next(at);; next = Next(next)) {
      if (Empty(slots_[next])) break;
      const size_t home = Home(slots_[next].first);
      if (((next - home) & Mask()) >= ((next - at) & Mask())) {
        slots_[at] = slots_[next];
        at = next;
      }
    }
    slots_[at] = Slot{};
    // Emptied from a large size, as by a searched deletion of many rows, the table lets go of its
    // room: it would keep it as long as the pool lives. A small one keeps it, so that a cursor
    // that recycles its row takes and drops it at no cost.
    if (--count_ == 0 && slots_.size() > kKeptSlots) Release();
    return true;
  }

  void Clear() {
    slots_.clear();
    count_ = 0;
  }

  size_t Count() const { return count_; }

  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (!Empty(slot)) visit(slot.first, slot.second);
    }
  }

 private:
  /// The room that an emptied table keeps: some 16 KB.
  static constexpr size_t kKeptSlots = 1024;

  void Release() {
    std::vector<Slot>().swap(slots_);
    shift_ = 64;
  }

  size_t Mask() const { return slots_.size() - 1; }
  size_t Next(size_t at) const { return (at + 1) & Mask(); }
  /// Multiplies by the golden ratio, so that ids that follow each other, and rows that lie one
  /// after another in memory, spread over the whole table.
  size_t Home(Key key) const {
    return static_cast<size_t>((Bits(key) * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  static uint64_t Bits(int64_t key) { return static_cast<uint64_t>(key); }
  static uint64_t Bits(const void* key) { return reinterpret_cast<uintptr_t>(key); }

  void Grow() {
    const std::vector<Slot> old = std::move(slots_);
    const size_t size = old.empty() ? 16 : old.size() * 2;
    slots_.assign(size, Slot{});
    shift_ = 64 - std::countr_zero(size);
    count_ = 0;
    for (const Slot& slot : old) {
      if (!Empty(slot)) Put(slot.first, slot.second);
    }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
  int shift_ = 64;
};

bool NoRow(const std::pair<int64_t, IRow*>& slot) { return slot.second == nullptr; }
bool NoKeyRow(const std::pair<IRow*, int64_t>& slot) { return slot.first == nullptr; }

/// Holds no references: a row leaves the cache as it dies. It is found by its pointer too, so that
/// one whose id changed while it was cached still leaves.
class ObjectCache final : public Implements<IObjectCache> {
 public:
  HRESULT GetCLSID(GUID* classId) override { return Answer(classId, kObjectCacheClass); }

  HRESULT CacheRow(IRow* row) override {
    if (!row) return E_POINTER;
    const int64_t oid = ValueOf(row, &IRow::get_OID, -1);
    if (const int64_t* known = idOfRow_.Find(row)) {
      if (*known == oid) return S_OK;
      rowOfId_.Erase(*known);
    }
    // A row of the same id that is still cached is no longer the one that callers are given.
    if (IRow** held = rowOfId_.Find(oid)) {
      idOfRow_.Erase(*held);
      *held = row;
    } else {
      rowOfId_.Put(oid, row);
    }
    idOfRow_.Put(row, oid);
    return S_OK;
  }

  HRESULT UncacheRow(IRow* row) override {
    if (!row) return S_FALSE;
    const int64_t* known = idOfRow_.Find(row);
    if (!known) return S_FALSE;
    rowOfId_.Erase(*known);
    idOfRow_.Erase(row);
    return S_OK;
  }

  HRESULT FindRow(int64_t oid, IRow** row) override {
    RETURN_IF_FAILED(ClearOut(row));
    IRow* const* held = rowOfId_.Find(oid);
    return held ? Answer(row, *held) : S_FALSE;
  }

  HRESULT MergeCache(IObjectCache* other) override {
    auto* merged = ImplementationOf<ObjectCache>(other);
    if (!merged) return E_INVALIDARG;
    if (merged == this) return S_OK;
    // Another row of an id that this cache holds stays in the other, under the id it had there.
    std::vector<std::pair<IRow*, int64_t>> left;
    merged->idOfRow_.ForEach([&](IRow* row, int64_t oid) {
      if (IRow* const* held = rowOfId_.Find(oid)) {
        if (*held != row) left.emplace_back(row, oid);
        return;
      }
      // A row that this cache holds under another id leaves it, as when it is cached again under
      // the id it came with: a row is found by one id only, and leaves by its pointer from all.
      if (const int64_t* known = idOfRow_.Find(row)) rowOfId_.Erase(*known);
      rowOfId_.Put(oid, row);
      idOfRow_.Put(row, oid);
    });
    merged->rowOfId_.Clear();
    merged->idOfRow_.Clear();
    for (const auto& [row, oid] : left) {
      merged->rowOfId_.Put(oid, row);
      merged->idOfRow_.Put(row, oid);
    }
    return S_OK;
  }

  HRESULT GetCachedIds(std::vector<int64_t>* ids) override {
    if (!ids) return E_POINTER;
    rowOfId_.ForEach([&](int64_t oid, IRow*) { ids->push_back(oid); });
    return S_OK;
  }

  HRESULT get_Count(int64_t* count) override {
    return Answer(count, static_cast<int64_t>(rowOfId_.Count()));
  }

 private:
  FlatTable<int64_t, IRow*, NoRow> rowOfId_;
  FlatTable<IRow*, int64_t, NoKeyRow> idOfRow_;
};

const auto kRegistered = RegisterClass<ObjectCache>(kObjectCacheClass);

}  // namespace
}  // namespace morvath
