#include "morvath/objectclass/editing/ids_by_step.h"

#include <algorithm>

namespace morvath {

// The marks are mostly in the order of their steps, but not always: ids that a caller notes late,
// under the step of none, follow those of later steps.
template <class Keep>
std::vector<int64_t> IdsByStep::Split(Keep keep) {
  std::vector<int64_t> taken;
  if (std::ranges::all_of(marks_, keep)) return taken;
  std::vector<int64_t> kept;
  std::vector<Mark> keptMarks;
  for (size_t at = 0; at < marks_.size(); ++at) {
    const Mark& mark = marks_[at];
    const auto first = ids_.begin() + static_cast<std::ptrdiff_t>(mark.from);
    const auto last = at + 1 < marks_.size()
                          ? ids_.begin() + static_cast<std::ptrdiff_t>(marks_[at + 1].from)
                          : ids_.end();
    if (!keep(mark)) {
      taken.insert(taken.end(), first, last);
      continue;
    }
    if (keptMarks.empty() || keptMarks.back().step != mark.step) {
      keptMarks.push_back({mark.step, kept.size()});
    }
    kept.insert(kept.end(), first, last);
  }
  ids_ = std::move(kept);
  marks_ = std::move(keptMarks);
  return taken;
}

std::vector<int64_t> IdsByStep::TakeFrom(uint64_t step) {
  return Split([step](const Mark& mark) { return mark.step < step; });
}

void IdsByStep::ForgetBefore(uint64_t step) {
  Split([step](const Mark& mark) { return mark.step >= step; });
}

}  // namespace morvath
