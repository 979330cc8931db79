#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory_resource>
#include <vector>

#include "morvath/inmemory/class/record_pool.h"

namespace morvath {

/// The live records of a class by object id. Ids mostly come after every other and are appended
/// to one array in ascending id order. An id that comes before the end goes to a small ordered
/// side run instead, which is merged into the array once it outgrows a share of it, or when a walk
/// starts; so any order of ids costs O(log n) amortised per insertion. An id that goes from the
/// array leaves a tombstone in its place, which the same id put back (an undone deletion) takes
/// again; tombstones are swept out once they outnumber the live entries, unless their places are
/// being kept for an undo. Positions in the array hold while only appends, tombstones and the side
/// run change; `Moves` counts the changes after which they do not.
class OidIndex {
 public:
  struct Entry {
    int64_t oid = -1;
    RowRecord_st* record = nullptr;  ///< null for a tombstone, or at the end of a walk
  };

  /// A walk over the live entries in ascending id order, up to the highest id present when it
  /// started. It hands out each id that is present as it passes, once, whatever is inserted or
  /// erased meanwhile.
  struct Walk {
    size_t at = 0;        ///< a position in the array; no entry before it is still to visit
    uint64_t moves = 0;   ///< `at` holds while this equals `Moves()`
    int64_t nextOid = 0;  ///< the least id still to visit
    int64_t lastOid = 0;
    bool finished = true;
  };

  /// Where an id goes, found by one search. It serves the `Insert` of that id for as long as
  /// the index does not change meanwhile.
  class Place {
   public:
    /// The id is present.
    bool Taken() const { return kind_ == Kind::kTaken; }

   private:
    friend class OidIndex;
    enum class Kind : uint8_t { kTaken, kEnd, kTombstone, kSideRun };
    using SideRun = std::pmr::map<int64_t, RowRecord_st*>;

    int64_t oid_ = -1;
    Kind kind_ = Kind::kTaken;
    size_t at_ = 0;                 // a tombstone's position in the array
    SideRun::const_iterator next_;  // the side run's first entry above the id
  };

  size_t Size() const { return live_; }
  bool Empty() const { return live_ == 0; }
  /// Null when the id is not present.
  RowRecord_st* Find(int64_t oid) const;
  bool Contains(int64_t oid) const { return Find(oid) != nullptr; }
  Place Locate(int64_t oid) const;
  /// Puts the record where `Locate` found that its id goes, which must not be taken. May throw
  /// `std::bad_alloc`, and then nothing changed.
  void Insert(const Place& place, RowRecord_st* record);
  /// The record that had the id, or null.
  RowRecord_st* Erase(int64_t oid);
  /// As `Erase`, but the tombstone stays even at the end and none is swept, so that ids put back
  /// in any order, as undoing a deletion of many rows puts them back, take their places again
  /// without moving the array. `Tidy` lets the places go.
  RowRecord_st* EraseKeepingPlace(int64_t oid);
  /// Drops the tombstones at the end and sweeps the others out once they outnumber the live
  /// entries.
  void Tidy();
  void Clear();

  /// The lowest and the highest id present; only when not empty.
  int64_t First() const;
  int64_t Last() const;

  /// Merges the side run into the array first, so that the walk reads the array alone.
  void StartWalk(Walk& walk);
  /// The walk's next live entry; one with a null record at the end.
  Entry Next(Walk& walk) const;

  /// Changes after which positions in the array no longer hold.
  uint64_t Moves() const { return moves_; }
  /// Entries moved to another position so far, by merges and sweeps: the work that insertions
  /// out of order cost.
  uint64_t EntriesMoved() const { return entriesMoved_; }

  /// Visits every live entry from `first` to `last`, both included, in ascending id order.
  template <class Visit>
  void ForEachIn(int64_t first, int64_t last, Visit visit) const {
    auto side = side_.lower_bound(first);
    for (size_t at = LowerBound(first); at < entries_.size() && entries_[at].oid <= last; ++at) {
      const Entry& entry = entries_[at];
      if (!entry.record) continue;
      for (; side != side_.end() && side->first < entry.oid; ++side)
        visit(side->first, side->second);
      visit(entry.oid, entry.record);
    }
    for (; side != side_.end() && side->first <= last; ++side) visit(side->first, side->second);
  }
  /// Visits every live entry in ascending id order.
  template <class Visit>
  void ForEach(Visit visit) const {
    ForEachIn(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), visit);
  }

 private:
  /// The position of the first entry of the array, live or not, whose id is not below `oid`.
  size_t LowerBound(int64_t oid) const;
  size_t LiveInArray() const { return live_ - side_.size(); }
  /// Merges the side run into the array; leaves both as they are when memory is short.
  void Settle();
  void Sweep();

  std::vector<Entry> entries_;  // the last one is live, unless places are kept
  // Ids that came below the array's last one and that no entry of the array has, live or not.
  // Its nodes come from a pool of their own, which a merge hands back whole.
  std::pmr::unsynchronized_pool_resource sidePool_;
  Place::SideRun side_{&sidePool_};
  size_t live_ = 0;  // in the array and the side run
  size_t tombstones_ = 0;
  uint64_t moves_ = 0;
  uint64_t entriesMoved_ = 0;
};

}  // namespace morvath
