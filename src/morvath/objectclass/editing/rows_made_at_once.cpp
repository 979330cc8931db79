/*
 * Keeps two maps in step, one from each row to its group's number and one from each number to its
 * rows, ordered so that a put-back can take its group and all later ones in one sweep.
 */
#include "morvath/objectclass/editing/rows_made_at_once.h"

#include <vector>

#include "morvath/model/rows/row_internals.h"

namespace morvath {

void RowsMadeAtOnce::Begin(uint64_t reach) {
  latest_ = NextGroup();
  reach_ = reach;
}

void RowsMadeAtOnce::Add(IRow* row) {
  if (!row || latest_ == 0) return;
  // `emplace` leaves an existing key alone, so a row added again would otherwise stay filed under
  // its old group.
  Forget(row);
  groupOf_.emplace(row, latest_);
  groups_[latest_].insert(row);
}

void RowsMadeAtOnce::Forget(IRow* row) {
  const auto found = groupOf_.find(row);
  if (found == groupOf_.end()) return;
  if (const auto group = groups_.find(found->second); group != groups_.end()) {
    group->second.erase(row);
    if (group->second.empty()) groups_.erase(group);
  }
  groupOf_.erase(found);
}

std::vector<IRowPtr> RowsMadeAtOnce::Rows() const {
  std::vector<IRowPtr> rows;
  rows.reserve(groupOf_.size());
  for (const auto& [row, group] : groupOf_) rows.emplace_back(row);
  return rows;
}

void RowsMadeAtOnce::TellSince(uint64_t group) {
  // The latest group's put-back has run, or is running: a row made from now needs a new one.
  reach_ = 0;
  std::vector<IRow*> told;
  for (auto each = groups_.lower_bound(group); each != groups_.end(); each = groups_.erase(each)) {
    for (IRow* row : each->second) {
      groupOf_.erase(row);
      told.push_back(row);
    }
  }
  // Both maps have let go of the rows by now, so a row that calls `Forget` while being told finds
  // nothing to do.
  for (IRow* row : told) {
    if (const IRowChangeStatePtr changes{row}) changes->ClearChangeState();
    if (const IRowInternalPtr internal{row}) internal->NotifyDeleted();
  }
}

}  // namespace morvath
