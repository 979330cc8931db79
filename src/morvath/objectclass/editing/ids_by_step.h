#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace morvath {

/// Ids of rows written, in the order they were noted, each under how many steps the workspace's
/// transaction had begun when its row was written (`ITransactionRollbackImpl::get_StepsBegun`).
/// A step taken back took back every write made since it began: those noted under its number or a
/// later one.
class IdsByStep {
 public:
  void Note(std::span<const int64_t> ids, uint64_t step) {
    if (ids.empty()) return;
    if (marks_.empty() || marks_.back().step != step) marks_.push_back({step, ids_.size()});
    ids_.insert(ids_.end(), ids.begin(), ids.end());
  }
  /// Takes out the ids noted under `step` or a later one: those that a take-back of the step
  /// `step` took back.
  std::vector<int64_t> TakeFrom(uint64_t step);
  /// Forgets the ids noted under a step before `step`, which no take-back of a step open now, the
  /// first of which is `step`, can take back.
  void ForgetBefore(uint64_t step);
  std::vector<int64_t> TakeAll() {
    std::vector<Mark>().swap(marks_);
    return std::exchange(ids_, {});
  }
  /// Lets go of the ids and of their storage.
  void Forget() {
    std::vector<int64_t>().swap(ids_);
    std::vector<Mark>().swap(marks_);
  }
  bool IsEmpty() const { return ids_.empty(); }

 private:
  /// Where the ids noted under one step begin; the ids of a mark end where the next one's begin.
  struct Mark {
    uint64_t step = 0;
    size_t from = 0;
  };
  /// Keeps the ids of the marks for which `keep` holds, and answers the others'.
  template <class Keep>
  std::vector<int64_t> Split(Keep keep);

  std::vector<int64_t> ids_;
  std::vector<Mark> marks_;
};

}  // namespace morvath
