#include "morvath/inmemory/class/oid_index.h"

#include <algorithm>

namespace morvath {
namespace {

// Sweeping a handful of tombstones is not worth moving the array.
constexpr size_t kFewestSwept = 1024;

}  // namespace

size_t OidIndex::LowerBound(int64_t oid) const {
  return static_cast<size_t>(std::ranges::lower_bound(entries_, oid, {}, &Entry::oid) -
                             entries_.begin());
}

size_t OidIndex::NextLive(size_t position) const {
  while (position < entries_.size() && !entries_[position].record) ++position;
  return position;
}

RowRecord_st* OidIndex::Find(int64_t oid) const {
  if (entries_.empty() || oid > entries_.back().oid) return nullptr;
  const size_t position = LowerBound(oid);
  return position < entries_.size() && entries_[position].oid == oid ? entries_[position].record
                                                                     : nullptr;
}

int64_t OidIndex::First() const { return entries_[NextLive(0)].oid; }

int64_t OidIndex::Last() const {
  size_t end = entries_.size();
  while (!entries_[end - 1].record) --end;
  return entries_[end - 1].oid;
}

bool OidIndex::Insert(int64_t oid, RowRecord_st* record) {
  if (entries_.empty() || oid > entries_.back().oid) {
    entries_.push_back({oid, record});
    ++live_;
    return true;
  }
  const size_t position = LowerBound(oid);
  Entry& found = entries_[position];
  if (found.oid == oid) {
    if (found.record) return false;
    found.record = record;
    --tombstones_;
    ++live_;
    return true;
  }
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), Entry{oid, record});
  ++live_;
  ++moves_;
  return true;
}

RowRecord_st* OidIndex::EraseKeepingPlace(int64_t oid) {
  if (entries_.empty() || oid > entries_.back().oid) return nullptr;
  const size_t position = LowerBound(oid);
  if (position == entries_.size() || entries_[position].oid != oid) return nullptr;
  RowRecord_st* record = entries_[position].record;
  if (!record) return nullptr;
  entries_[position].record = nullptr;
  --live_;
  ++tombstones_;
  return record;
}

RowRecord_st* OidIndex::Erase(int64_t oid) {
  RowRecord_st* record = EraseKeepingPlace(oid);
  if (record) Tidy();
  return record;
}

void OidIndex::Tidy() {
  while (!entries_.empty() && !entries_.back().record) {
    entries_.pop_back();
    --tombstones_;
  }
  if (tombstones_ >= kFewestSwept && tombstones_ > live_) Sweep();
}

void OidIndex::Sweep() {
  std::erase_if(entries_, [](const Entry& entry) { return !entry.record; });
  tombstones_ = 0;
  ++moves_;
}

void OidIndex::Clear() {
  entries_.clear();
  live_ = 0;
  tombstones_ = 0;
  ++moves_;
}

}  // namespace morvath
