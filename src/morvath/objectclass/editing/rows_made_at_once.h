#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/model/rows/row.h"

namespace morvath {

/// The live rows of a class that were inserted blank, as they were made, within a transaction of
/// the workspace, each of which a rollback that takes its insert back tells that it is in no
/// storage. The rows are not held: a dying row leaves.
///
/// The rows made under one reach of the workspace's put-backs form a group, which one put-back
/// stands for: it tells the rows of its group, and of every later one, which the same rollback
/// takes back. So a long session keeps a put-back for each savepoint open that the class made rows
/// within, not one for each row: one kept within a savepoint since released goes as the next is
/// kept.
class RowsMadeAtOnce {
 public:
  bool IsEmpty() const { return groupOf_.empty(); }
  bool Holds(IRow* row) const { return groupOf_.contains(row); }
  /// Whether the latest group's put-back was kept under `reach`, and so stands for a row made now.
  bool Covers(uint64_t reach) const { return reach != 0 && reach == reach_; }
  /// The group that `Begin` begins next.
  uint64_t NextGroup() const { return latest_ + 1; }
  /// Begins that group, whose put-back was just kept under `reach`.
  void Begin(uint64_t reach);
  /// Adds the row to the latest group.
  void Add(IRow* row);
  /// Lets go of the row, which may be dying.
  void Forget(IRow* row);
  /// The rows, all of them alive.
  std::vector<IRowPtr> Rows() const;
  /// The put-back of `group`: tells the rows of that group and of every later one that they are
  /// in no storage, as a new row dropped unwritten, so that their next store is refused rather
  /// than written to no row, and forgets them.
  void TellSince(uint64_t group);

 private:
  std::unordered_map<IRow*, uint64_t> groupOf_;
  /// The groups that have live rows, by their numbers.
  std::map<uint64_t, std::unordered_set<IRow*>> groups_;
  uint64_t latest_ = 0;
  uint64_t reach_ = 0;
};

}  // namespace morvath
