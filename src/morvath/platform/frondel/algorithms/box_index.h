#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "morvath/platform/frondel/coordinates.h"

namespace morvath::QELT::Frondel {

/// Rectangles, known by their position in the list they were built from, in a tree of rectangles
/// for finding those that hold a given one. Building takes n log n, and a search visits only the
/// branches that could hold what it looks for.
class Box_index {
 public:
  /// An empty rectangle is kept but never found.
  explicit Box_index(std::vector<Envelope_2D> boxes);

  /// Calls `visit(position)`, in no particular order, for each rectangle that contains `box`.
  template <class Visit>
  void each_containing(const Envelope_2D& box, Visit visit) const {
    if (!levels_.empty() && !box.is_empty()) search(levels_.size() - 1, 0, box, visit);
  }

 private:
  static constexpr size_t kFanOut = 8;

  template <class Visit>
  void search(size_t level, size_t node, const Envelope_2D& box, Visit& visit) const {
    const size_t below = level == 0 ? order_.size() : levels_[level - 1].size();
    for (size_t i = node * kFanOut, end = std::min(i + kFanOut, below); i < end; ++i) {
      if (level > 0) {
        if (levels_[level - 1][i].contains(box)) search(level - 1, i, box, visit);
      } else if (boxes_[order_[i]].contains(box)) {
        visit(static_cast<size_t>(order_[i]));
      }
    }
  }

  std::vector<Envelope_2D> boxes_;
  /// The positions of the rectangles, near ones together.
  std::vector<uint32_t> order_;
  /// From the leaves up to the root.
  std::vector<std::vector<Envelope_2D>> levels_;
};

}  // namespace morvath::QELT::Frondel
