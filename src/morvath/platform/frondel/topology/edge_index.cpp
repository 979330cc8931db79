/*
 * Builds a tree of rectangles with eight children to a node and answers nearness and inside
 * questions with it. The constructor copies the edges, sorts loose points into neighbourhoods and
 * stacks levels of extents up to one root. Both queries then go through `any_edge_in`, with
 * visitors that answer false so that no edge is missed.
 */
#include "morvath/platform/frondel/topology/edge_index.h"

#include <limits>
#include <span>

#include "morvath/platform/frondel/algorithms/polygon_utils.h"

namespace morvath::QELT::Frondel {
namespace {

/// Brings near points together by halving them along one axis after the other. The edges of a path
/// need no such help: they follow each other already.
void gather(std::span<Edge_index::Edge> points, bool by_x) {
  if (points.size() <= 4) return;
  const size_t half = points.size() / 2;
  // Only splits the points round the middle one, without sorting either half, which is all that
  // grouping needs.
  std::ranges::nth_element(points, points.begin() + half, {},
                           [=](const auto& point) { return by_x ? point.from.x : point.from.y; });
  gather(points.first(half), !by_x);
  gather(points.subspan(half), !by_x);
}

}  // namespace

Edge_index::Edge_index(const Linework& linework) {
  edges_.reserve(linework.xy().size());
  linework.any_edge([&](int32_t index, Point_2D from, Point_2D to) {
    edges_.push_back({index, from, to});
    return false;
  });
  // With `levels_` left empty, `any_edge_in` answers false at once.
  if (edges_.empty()) return;
  if (linework.dimension() == 0) gather(edges_, true);

  const auto add_level = [this](size_t count, auto extent_of) {
    // Rounds up, so 17 edges make 3 nodes. Entry `i` belongs to node `i / kFanOut`, which `search`
    // relies on to find children without pointers.
    std::vector<Envelope_2D> level((count + kFanOut - 1) / kFanOut);
    for (size_t i = 0; i < count; ++i) level[i / kFanOut].merge(extent_of(i));
    // Pushed only when complete, because `extent_of` may still be reading `levels_.back()`.
    levels_.push_back(std::move(level));
  };
  add_level(edges_.size(), [&](size_t i) { return Envelope_2D::of(edges_[i].from, edges_[i].to); });
  // 100 edges give levels of 13, 2 and 1.
  while (levels_.back().size() > 1) {
    add_level(levels_.back().size(), [&](size_t i) { return levels_.back()[i]; });
  }
}

std::optional<Edge_index::Edge> Edge_index::nearest_edge(Point_2D point, double reach) const {
  std::optional<Edge> nearest;
  double least = reach * reach;
  any_edge_in(Envelope_2D::of(point, point).inflated(reach), [&](const Edge& edge) {
    const double distance = sqr_distance_to_line(edge.from, edge.to, point);
    // The first edge may lie exactly at `reach`; later ones must be strictly nearer, so a tie
    // keeps the one visited first.
    if (nearest ? distance < least : distance <= least) {
      nearest = edge;
      least = distance;
    }
    return false;
  });
  return nearest;
}

bool Edge_index::surrounds(Point_2D point) const {
  bool inside = false;
  // A box without height, running from the point towards greater x. Each crossing flips the
  // answer, so two crossings mean outside.
  const Envelope_2D ray{point.x, point.y, std::numeric_limits<double>::infinity(), point.y};
  any_edge_in(ray, [&](const Edge& edge) {
    inside ^= ray_crosses(point, edge.from, edge.to);
    return false;
  });
  return inside;
}

}  // namespace morvath::QELT::Frondel
