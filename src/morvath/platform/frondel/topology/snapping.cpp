/*
 * Makes two lineworks share exact coordinates wherever they come within the tolerance of each
 * other. Vertices of the second move onto vertices of the first, and then a vertex of either that
 * lies near an edge of the other is put into that edge; the first gains vertices, but its own
 * don't move. `snap_together` screens with `comes_near`, and `snap_once` collects the `Insertions`
 * and has `rebuilt` apply them. A side that needs no change stays empty in `Snapped`, and the
 * caller goes on with its own linework.
 */
#include "morvath/platform/frondel/topology/snapping.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace morvath::QELT::Frondel {
namespace {

using Edge = Edge_index::Edge;

/// A vertex to put into an edge.
struct Insertion {
  // Index of the vertex that the edge starts at, counted over the whole linework.
  int32_t edge;
  double t;
  Point_2D point;
};

/// The linework with its vertices at `xy`, and the insertions between them.
Linework rebuilt(const Linework& source, std::span<const Point_2D> xy,
                 std::vector<Insertion> insertions) {
  // Sorted by edge and then along it, so that one pass over the vertices meets the insertions in
  // order: (3, 0.7), (1, 0.5), (3, 0.2) becomes (1, 0.5), (3, 0.2), (3, 0.7).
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
      if (insertion->point == vertex.xy) continue;  // a vertex that the other geometry repeats
      // The other values of the vertex come from the edge at `t`, but its place is the other
      // geometry's, bit for bit, or the two would still miss each other by rounding. `paths` is
      // not null here: in a multipoint the ends of an edge are one point, so `Insertions` lists
      // nothing for it.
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
    // The box reaches further at its corners than the circle: with a reach of 1, a vertex 0.9 off
    // in both x and y is found, but its squared distance of 1.62 rules it out.
    if (const double distance = Point_2D::sqr_distance(edge.from, point); distance <= least) {
      nearest = edge.from;
      least = distance;
    }
    return false;
  });
  return nearest;
}

/// Gathers the vertices of one geometry that belong into edges of another, the target. A line takes
/// a vertex into every edge that it is near. A ring takes it once at most, or it would touch
/// itself.
class Insertions {
 public:
  Insertions(const Linework& target, double tolerance)
      : takes_once_(target.dimension() == 2), reach_(tolerance * tolerance) {}

  /// `vertex` is the edge that starts at the vertex.
  void offer(const Edge& vertex, const Edge& edge) {
    const Point_2D point = vertex.from;
    Claim claim{sqr_distance_to_line(edge.from, edge.to, point),
                {edge.index, nearest_on_line(edge.from, edge.to, point), point}};
    if (claim.sqr_distance > reach_) return;
    // Inserting next to an existing end would make a tiny segment. The claim is kept as -1 rather
    // than dropped, so that it beats the others under its key; in a ring this stops a neighbouring
    // edge from taking the vertex.
    if (Point_2D::sqr_distance(edge.from, point) <= reach_ ||
        Point_2D::sqr_distance(edge.to, point) <= reach_) {
      claim.sqr_distance = -1;
    }
    // For a ring the edges share one key per vertex and the nearest wins; for a line each pair of
    // vertex and edge has its own.
    const std::pair key(vertex.index, takes_once_ ? 0 : edge.index);
    Claim& best = claims_.try_emplace(key, claim).first->second;
    if (claim.sqr_distance < best.sqr_distance) best = claim;
  }

  std::vector<Insertion> list() const {
    std::vector<Insertion> insertions;
    for (const auto& [key, claim] : claims_) {
      if (claim.sqr_distance >= 0) insertions.push_back(claim.insertion);
    }
    return insertions;
  }

 private:
  struct Claim {
    double sqr_distance;  ///< negative when an end of the edge stands for the vertex already
    Insertion insertion;
  };

  bool takes_once_;
  double reach_;
  std::map<std::pair<int32_t, int32_t>, Claim> claims_;
};

Snapped snap_once(const Linework& first, const Edge_index& index, const Linework& second,
                  double tolerance) {
  std::vector<Point_2D> moved(second.xy().begin(), second.xy().end());
  // Moved before the insertions are gathered, so that a vertex now lying on one of the first's is
  // covered by an edge's end and isn't inserted beside it.
  for (Point_2D& point : moved) point = nearest_vertex(index, point, tolerance).value_or(point);

  Insertions for_first(first, tolerance);
  Insertions for_second(second, tolerance);
  second.any_edge([&](int32_t i, Point_2D from, Point_2D to) {
    // Equal ends mark a lone vertex, for which `i + 1` could belong to another path or lie past
    // the end.
    const Edge own{i, moved[i], moved[from == to ? i : i + 1]};
    return index.any_edge_in(Envelope_2D::of(own.from, own.to).inflated(tolerance),
                             [&](const Edge& other) {
                               for_first.offer(own, other);
                               for_second.offer(other, own);
                               return false;
                             });
  });
  std::vector<Insertion> into_first = for_first.list();
  std::vector<Insertion> into_second = for_second.list();

  Snapped snapped;
  if (!into_first.empty()) snapped.first = rebuilt(first, first.xy(), std::move(into_first));
  // Moved vertices alone are reason enough to rebuild the second, even with nothing to insert.
  if (!into_second.empty() || !std::ranges::equal(moved, second.xy())) {
    snapped.second = rebuilt(second, moved, std::move(into_second));
  }
  return snapped;
}

}  // namespace

bool comes_near(const Edge_index& index, const Linework& second, double tolerance) {
  const double reach = tolerance * tolerance;
  return second.any_edge([&](int32_t, Point_2D from, Point_2D to) {
    return index.any_edge_in(Envelope_2D::of(from, to).inflated(tolerance), [&](const Edge& edge) {
      // Vertices are measured against edges, so two edges that cross far from their vertices don't
      // count as near.
      return sqr_distance_to_line(edge.from, edge.to, from) <= reach ||
             sqr_distance_to_line(from, to, edge.from) <= reach;
    });
  });
}

Snapped snap_together(const Linework& first, const Edge_index& index, const Linework& second,
                      double tolerance) {
  // Written as a negation so that a NaN tolerance also means no snapping.
  if (!(tolerance > 0) || !comes_near(index, second, tolerance)) return {};
  Snapped snapped = snap_once(first, index, second, tolerance);
  const bool changed = snapped.first || snapped.second;
  if (!changed || first.dimension() != 1 || second.dimension() != 1) return snapped;

  // Where a line runs along itself, a vertex that it gave the other belongs into its own edge too.
  const Linework& one = snapped.first ? *snapped.first : first;
  const Linework& other = snapped.second ? *snapped.second : second;
  // Insertions shift the indices of the edges, so a rebuilt first needs an index of its own.
  Snapped again = snapped.first ? snap_once(one, Edge_index(one), other, tolerance)
                                : snap_once(one, index, other, tolerance);
  // The second pass started from the results of the first, so what it returns holds both; an empty
  // side leaves the earlier result in place.
  if (again.first) snapped.first = std::move(again.first);
  if (again.second) snapped.second = std::move(again.second);
  return snapped;
}

}  // namespace morvath::QELT::Frondel
