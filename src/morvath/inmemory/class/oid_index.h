#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvath/inmemory/class/record_pool.h"

namespace morvath {

/// The live records of a class by object id, as one array in ascending id order. Ids mostly come
/// after every other and are appended. An id that goes leaves a tombstone in its place, which the
/// same id put back (an undone deletion) takes again; tombstones are swept out once they outnumber
/// the live entries, unless their places are being kept for an undo. Positions hold while only
/// appends and tombstones change the array; `Moves` counts the changes after which they do not.
class OidIndex {
 public:
  struct Entry {
    int64_t oid = -1;
    RowRecord_st* record = nullptr;  ///< null for a tombstone
  };

  size_t Size() const { return live_; }
  bool Empty() const { return live_ == 0; }
  /// Null when the id is not present.
  RowRecord_st* Find(int64_t oid) const;
  bool Contains(int64_t oid) const { return Find(oid) != nullptr; }
  /// False, and nothing changed, when the id is present. May throw `std::bad_alloc`.
  bool Insert(int64_t oid, RowRecord_st* record);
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

  /// The position of the first entry, live or not, whose id is not below `oid`.
  size_t LowerBound(int64_t oid) const;
  /// The first live entry at or after `position`, or `End()`.
  size_t NextLive(size_t position) const;
  const Entry& At(size_t position) const { return entries_[position]; }
  size_t End() const { return entries_.size(); }
  uint64_t Moves() const { return moves_; }

  /// Visits every live entry in ascending id order.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (const Entry& entry : entries_) {
      if (entry.record) visit(entry.oid, entry.record);
    }
  }

 private:
  void Sweep();

  std::vector<Entry> entries_;  // the last one is live, unless places are kept
  size_t live_ = 0;
  size_t tombstones_ = 0;
  uint64_t moves_ = 0;
};

}  // namespace morvath
