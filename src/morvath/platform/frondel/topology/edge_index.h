#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "morvath/platform/frondel/topology/linework.h"

namespace morvath::QELT::Frondel {

/// The edges of linework in a tree of rectangles, for finding what is near a place.
class Edge_index {
 public:
  /// As `Linework::any_edge` gives it.
  struct Edge {
    int32_t index;
    Point_2D from;
    Point_2D to;
  };

  explicit Edge_index(const Linework& linework);

  /// Calls `visit(edge)` for the edges whose extent meets the box, until it answers true, and
  /// answers whether it did.
  template <class Visit>
  bool any_edge_in(const Envelope_2D& box, Visit visit) const {
    return !levels_.empty() && search(levels_.size() - 1, 0, box, visit);
  }

  /// The edge nearest to a point, if one is within reach.
  std::optional<Edge> nearest_edge(Point_2D point, double reach) const;
  /// Whether the edges, as rings, go round the point an odd number of times.
  bool surrounds(Point_2D point) const;

 private:
  static constexpr size_t kFanOut = 8;

  template <class Visit>
  bool search(size_t level, size_t node, const Envelope_2D& box, Visit& visit) const {
    const size_t below = level == 0 ? edges_.size() : levels_[level - 1].size();
    for (size_t i = node * kFanOut, end = std::min(i + kFanOut, below); i < end; ++i) {
      if (level > 0) {
        if (levels_[level - 1][i].intersects(box) && search(level - 1, i, box, visit)) return true;
      } else if (Envelope_2D::of(edges_[i].from, edges_[i].to).intersects(box)) {
        if (visit(edges_[i])) return true;
      }
    }
    return false;
  }

  std::vector<Edge> edges_;
  /// From the leaves up to the root.
  std::vector<std::vector<Envelope_2D>> levels_;
};

}  // namespace morvath::QELT::Frondel
