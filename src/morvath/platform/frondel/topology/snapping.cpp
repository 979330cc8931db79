#include "morvath/platform/frondel/topology/snapping.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace morvath::QELT::Frondel {
namespace {

using Edge = Edge_index::Edge;

/// A vertex to put into an edge.
struct Insertion {
  int32_t edge;
  double t;
  Point_2D point;
};

/// The linework with its vertices at `xy`, and the insertions between them.
Linework rebuilt(const Linework& source, std::span<const Point_2D> xy,
                 std::vector<Insertion> insertions) {
  std::ranges::sort(insertions, {}, [](const auto& one) { return std::pair(one.edge, one.t); });
  const Multi_path* paths = source.paths();
  const auto made = std::static_pointer_cast<Multi_vertex_geometry>(
      Geometry::create(paths ? paths->get_geometry_type() : Geometry_type::multi_point));

  auto insertion = insertions.begin();
  for (int32_t i = 0, path = 0; i < std::ssize(xy); ++i) {
    Vertex vertex = source.vertex(i);
    vertex.xy = xy[i];
    if (paths && path < paths->get_path_count() && paths->get_path_start(path) == i) {
      static_cast<Multi_path&>(*made).start_path(vertex);
      ++path;
    } else {
      made->add_vertex(vertex);
    }
    for (; insertion != insertions.end() && insertion->edge == i; ++insertion) {
      vertex = paths->get_segment(i).get_vertex(insertion->t);
      vertex.xy = insertion->point;
      made->add_vertex(vertex);
    }
  }
  return Linework(made);
}

std::optional<Point_2D> nearest_vertex(const Edge_index& index, Point_2D point, double reach) {
  std::optional<Point_2D> nearest;
  double least = reach * reach;
  index.any_edge_in(Envelope_2D::of(point, point).inflated(reach), [&](const Edge& edge) {
    if (const double distance = Point_2D::sqr_distance(edge.from, point); distance <= least) {
      nearest = edge.from;
      least = distance;
    }
    return false;
  });
  return nearest;
}

/// The indexed vertices that belong into edges of `second`, whose own vertices are now at `xy`.
std::vector<Insertion> insertions_into(const Linework& second, std::span<const Point_2D> xy,
                                       const Edge_index& index, double tolerance) {
  struct Claim {
    double sqr_distance;  ///< negative for a vertex that a vertex of `second` stands for
    Insertion insertion;
  };
  std::map<int32_t, Claim> claims;
  const double reach = tolerance * tolerance;
  second.any_edge([&](int32_t i, Point_2D old_from, Point_2D old_to) {
    const Point_2D from = xy[i];
    const Point_2D to = xy[old_from == old_to ? i : i + 1];
    return index.any_edge_in(Envelope_2D::of(from, to).inflated(tolerance), [&](const Edge& edge) {
      const Point_2D point = edge.from;
      Claim claim{sqr_distance_to_line(from, to, point),
                  {i, nearest_on_line(from, to, point), point}};
      if (claim.sqr_distance > reach) return false;
      if (Point_2D::sqr_distance(from, point) <= reach) claim.sqr_distance = -1;
      Claim& best = claims.try_emplace(edge.index, claim).first->second;
      if (claim.sqr_distance < best.sqr_distance) best = claim;
      return false;
    });
  });

  std::vector<Insertion> insertions;
  for (const auto& [vertex, claim] : claims) {
    if (claim.sqr_distance >= 0) insertions.push_back(claim.insertion);
  }
  return insertions;
}

}  // namespace

bool comes_near(const Edge_index& index, const Linework& second, double tolerance) {
  const double reach = tolerance * tolerance;
  return second.any_edge([&](int32_t, Point_2D from, Point_2D to) {
    return index.any_edge_in(Envelope_2D::of(from, to).inflated(tolerance), [&](const Edge& edge) {
      return sqr_distance_to_line(edge.from, edge.to, from) <= reach ||
             sqr_distance_to_line(from, to, edge.from) <= reach;
    });
  });
}

Snapped snap_together(const Linework& first, const Edge_index& index, const Linework& second,
                      double tolerance) {
  if (!(tolerance > 0) || !comes_near(index, second, tolerance)) return {};

  std::vector<Point_2D> moved(second.xy().begin(), second.xy().end());
  std::vector<Insertion> into_first;
  for (Point_2D& point : moved) {
    if (const auto vertex = nearest_vertex(index, point, tolerance)) {
      point = *vertex;
    } else if (const auto edge = index.nearest_edge(point, tolerance)) {
      into_first.push_back({edge->index, nearest_on_line(edge->from, edge->to, point), point});
    }
  }
  std::vector<Insertion> into_second = insertions_into(second, moved, index, tolerance);

  Snapped snapped;
  if (!into_first.empty()) snapped.first = rebuilt(first, first.xy(), std::move(into_first));
  if (!into_second.empty() || !std::ranges::equal(moved, second.xy())) {
    snapped.second = rebuilt(second, moved, std::move(into_second));
  }
  return snapped;
}

}  // namespace morvath::QELT::Frondel
