#include "morvath/inmemory/class/oid_index.h"

#include <algorithm>
#include <new>

namespace morvath {
namespace {

// Sweeping a handful of tombstones is not worth moving the array.
constexpr size_t kFewestSwept = 1024;
// The side run is merged once it holds more than this many entries and more than the array's
// size over `kArrayShare`. A merge moves at most the array and the run, and comes only after that
// share of the array's size in new entries, so each insertion, in any order, costs a constant
// number of moves on average besides the run's O(log n).
constexpr size_t kFewestMerged = 1024;
constexpr size_t kArrayShare = 4;

}  // namespace

size_t OidIndex::LowerBound(int64_t oid) const {
  return static_cast<size_t>(std::ranges::lower_bound(entries_, oid, {}, &Entry::oid) -
                             entries_.begin());
}

RowRecord_st* OidIndex::Find(int64_t oid) const {
  if (!entries_.empty() && oid <= entries_.back().oid) {
    const Entry& found = entries_[LowerBound(oid)];
    if (found.oid == oid) return found.record;
  }
  if (side_.empty()) return nullptr;
  const auto found = side_.find(oid);
  return found != side_.end() ? found->second : nullptr;
}

int64_t OidIndex::First() const {
  const auto live = std::ranges::find_if(entries_, [](const Entry& entry) { return entry.record; });
  if (live == entries_.end()) return side_.begin()->first;
  return side_.empty() ? live->oid : std::min(live->oid, side_.begin()->first);
}

int64_t OidIndex::Last() const {
  size_t end = entries_.size();
  while (end > 0 && !entries_[end - 1].record) --end;
  if (end == 0) return side_.rbegin()->first;
  const int64_t last = entries_[end - 1].oid;
  return side_.empty() ? last : std::max(last, side_.rbegin()->first);
}

OidIndex::Place OidIndex::Locate(int64_t oid) const {
  Place place;
  place.oid_ = oid;
  if (entries_.empty() || oid > entries_.back().oid) {
    // Beyond the array's end, where an id of the side run may be once the end went.
    place.kind_ = side_.contains(oid) ? Place::Kind::kTaken : Place::Kind::kEnd;
    return place;
  }
  place.at_ = LowerBound(oid);
  if (const Entry& found = entries_[place.at_]; found.oid == oid) {
    place.kind_ = found.record ? Place::Kind::kTaken : Place::Kind::kTombstone;
    return place;
  }
  place.next_ = side_.lower_bound(oid);
  const bool inSideRun = place.next_ != side_.end() && place.next_->first == oid;
  place.kind_ = inSideRun ? Place::Kind::kTaken : Place::Kind::kSideRun;
  return place;
}

void OidIndex::Insert(const Place& place, RowRecord_st* record) {
  switch (place.kind_) {
    case Place::Kind::kTaken:
      return;
    case Place::Kind::kEnd:
      entries_.push_back({place.oid_, record});
      break;
    case Place::Kind::kTombstone:
      entries_[place.at_].record = record;
      --tombstones_;
      break;
    case Place::Kind::kSideRun:
      side_.emplace_hint(place.next_, place.oid_, record);
      break;
  }
  ++live_;
  if (place.kind_ == Place::Kind::kSideRun &&
      side_.size() > std::max(kFewestMerged, entries_.size() / kArrayShare)) {
    Settle();
  }
}

RowRecord_st* OidIndex::EraseKeepingPlace(int64_t oid) {
  if (!entries_.empty() && oid <= entries_.back().oid) {
    Entry& found = entries_[LowerBound(oid)];
    if (found.oid == oid) {
      RowRecord_st* record = found.record;
      if (!record) return nullptr;
      found.record = nullptr;
      --live_;
      ++tombstones_;
      return record;
    }
  }
  // An id of the side run takes no place to keep: putting it back costs no move either.
  const auto found = side_.find(oid);
  if (found == side_.end()) return nullptr;
  RowRecord_st* record = found->second;
  side_.erase(found);
  --live_;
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
  if (tombstones_ >= kFewestSwept && tombstones_ > LiveInArray()) Sweep();
}

void OidIndex::Settle() {
  if (side_.empty()) return;
  const size_t kept = entries_.size();
  try {
    entries_.resize(kept + side_.size());
  } catch (const std::bad_alloc&) {
    return;  // the side run serves as well, only slower
  }
  // From the end down, so that each entry moves once and the array's head stays where it is.
  size_t from = kept;
  size_t to = entries_.size();
  for (auto side = side_.rbegin(); side != side_.rend(); ++side) {
    while (from > 0 && entries_[from - 1].oid > side->first) entries_[--to] = entries_[--from];
    entries_[--to] = {side->first, side->second};
  }
  entriesMoved_ += kept - from + side_.size();
  side_.clear();
  sidePool_.release();
  ++moves_;
}

void OidIndex::Sweep() {
  const auto firstGone = std::ranges::find(entries_, nullptr, &Entry::record);
  const auto stays = static_cast<size_t>(firstGone - entries_.begin());
  std::erase_if(entries_, [](const Entry& entry) { return !entry.record; });
  entriesMoved_ += entries_.size() - stays;
  tombstones_ = 0;
  ++moves_;
}

void OidIndex::Clear() {
  entries_.clear();
  side_.clear();
  sidePool_.release();
  live_ = 0;
  tombstones_ = 0;
  ++moves_;
}

void OidIndex::StartWalk(Walk& walk) {
  Settle();
  walk = {};
  walk.finished = Empty();
  if (walk.finished) return;
  walk.moves = moves_;
  walk.nextOid = First();
  walk.lastOid = Last();
}

OidIndex::Entry OidIndex::Next(Walk& walk) const {
  if (walk.finished) return {};
  if (walk.moves != moves_) {
    walk.at = LowerBound(walk.nextOid);
    walk.moves = moves_;
  }
  // What lies below the next id was handed out, or was absent, when the walk passed it.
  size_t at = walk.at;
  while (at < entries_.size() && entries_[at].oid < walk.nextOid) ++at;
  size_t live = at;
  while (live < entries_.size() && !entries_[live].record) ++live;
  Entry next;
  if (live < entries_.size()) {
    next = entries_[live];
    walk.at = live + 1;  // it is handed out, unless one of the side run comes first
  }
  if (!side_.empty()) {
    const auto side = side_.lower_bound(walk.nextOid);
    if (side != side_.end() && (!next.record || side->first < next.oid)) {
      next = {side->first, side->second};
      // The tombstones just passed lie above this id, and an id put back there is still due.
      walk.at = at;
    }
  }
  if (!next.record || next.oid > walk.lastOid) {
    walk.finished = true;
    return {};
  }
  if (next.oid == walk.lastOid) {
    walk.finished = true;
  } else {
    walk.nextOid = next.oid + 1;
  }
  return next;
}

}  // namespace morvath
