/*
 * Names the first reason why a geometry is not simple, and mends a copy round by round until no
 * reason is left or the rounds run out. The test and the mending share one `Closeness`, so that
 * what one calls a short segment or a coinciding point the other removes. A polygon goes through
 * `mend_paths` and then `mend_rings`, since GEOS needs closed rings with enough vertices before it
 * can judge them. A polyline needs the first of these alone, and a multipoint just loses its
 * repeated points.
 */
#include "morvath/platform/frondel/topology/simplify.h"

#include <algorithm>
#include <vector>

#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/algorithms/reshaping.h"
#include "morvath/platform/frondel/topology/edge_index.h"
#include "morvath/platform/frondel/topology/geos_bridge.h"
#include "morvath/platform/frondel/topology/overlay.h"

namespace morvath::QELT::Frondel {
namespace {

using Reason = Non_simple_result::Reason;

// When the rounds run out, the copy is returned as it stands. A Z value that can't be
// interpolated, for one, uses up all four and is still missing.
constexpr int kMostRounds = 4;

/// Tells what counts as one place in a geometry.
class Closeness {
 public:
  // Z tells vertices apart for points and lines alone; in an area, two vertices one above the
  // other are one place.
  Closeness(const Geometry& geometry, const Spatial_reference* reference)
      : xy(xy_tolerance_of(reference)),
        z_(reference ? reference->get_tolerance(Semantics::z) : 0),
        counts_z_(geometry.get_description().has_z && geometry.get_dimension() < 2) {}

  bool coincide(const Vertex& a, const Vertex& b) const {
    // A Z that is NaN makes the comparison false and so separates nothing: closeness in the plane
    // then decides.
    return Point_2D::distance(a.xy, b.xy) <= xy && !(counts_z_ && std::abs(a.z - b.z) > z_);
  }

  bool is_short(const Segment& segment) const {
    // Close ends are not enough: an arc that comes back to its start can be longer than the
    // tolerance, and then stays.
    return coincide(segment.get_start(), segment.get_end()) && segment.calculate_length_2D() <= xy;
  }

  const double xy;

 private:
  double z_;
  bool counts_z_;
};

/// Without empty points, and without those that coincide with an earlier one.
Multi_point distinct_points(const Multi_point& points, const Closeness& closeness) {
  const Linework present(points, 0);
  const Edge_index index(present);
  std::vector<bool> kept(present.xy().size());
  Multi_point distinct;
  distinct.set_description(points.get_description());
  for (int32_t i = 0; i < std::ssize(kept); ++i) {
    const Vertex vertex = present.vertex(i);
    const Envelope_2D around = Envelope_2D::of(vertex.xy, vertex.xy).inflated(closeness.xy);
    // `kept[i]` is still false here, so a point doesn't find itself, and dropped points drop no
    // others: with a tolerance of 1 and points at x = 0, 0.8 and 1.6, the second goes and the
    // third stays, being 1.6 from the first.
    kept[i] = !index.any_edge_in(around, [&](const Edge_index::Edge& other) {
      return kept[other.index] && closeness.coincide(vertex, present.vertex(other.index));
    });
    if (kept[i]) distinct.add_vertex(vertex);
  }
  return distinct;
}

bool is_curved(const Multi_path& paths, int32_t path) {
  return std::ranges::any_of(paths.curves(), [&](const auto& bend) {
    return paths.get_path_of_vertex(bend.start) == path;
  });
}

/// The fewest vertices that give a path a length, or a closed ring an area.
int32_t least_size(const Multi_path& paths, int32_t path) {
  if (paths.get_dimension() < 2) return 2;
  // A triangle takes 4 vertices, the first being repeated at the end, while a curve and the way
  // back can enclose an area with fewer.
  return paths.get_path_size(path) < 4 && is_curved(paths, path) ? 2 : 4;
}

bool is_tangled(const Polygon& polygon, double tolerance) {
  const Geos::Shape shape = Geos::to_shape(Linework(polygon, tolerance));
  // GEOS answers 1 for valid, 0 for invalid and 2 when it fails, so a failure counts as tangled
  // too.
  return GEOSisValidDetail_r(Geos::context(), shape.get(),
                             GEOSVALID_ALLOW_SELFTOUCHING_RING_FORMING_HOLE, nullptr, nullptr) != 1;
}

std::vector<int32_t> misoriented_rings(const Polygon& polygon) {
  std::vector<int32_t> wrong;
  for (const auto& group : Polygon_utils::group_rings(polygon)) {
    for (const int32_t ring : group) {
      // The first ring of a group has to be exterior and the others not; a ring that differs is
      // one to reverse.
      if (polygon.is_exterior_ring(ring) != (ring == group.front())) wrong.push_back(ring);
    }
  }
  return wrong;
}

Reason fault_of_paths(const Multi_path& paths, const Closeness& closeness) {
  // The order of the checks matters: lengths mean nothing until the coordinates are finite, and
  // GEOS gets a polygon once its rings are closed and long enough.
  if (!std::ranges::all_of(paths.xy(), &Point_2D::is_finite)) return Reason::structure;
  const auto* polygon = dynamic_cast<const Polygon*>(&paths);
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    if (polygon && !paths.is_closed_path(path)) return Reason::unclosed_ring;
    if (paths.get_path_size(path) < least_size(paths, path)) return Reason::structure;
    for (int32_t i = paths.get_path_start(path); i + 1 < paths.get_path_end(path); ++i) {
      if (closeness.is_short(paths.get_segment(i))) return Reason::short_segment;
    }
  }
  if (!polygon || polygon->is_empty()) return Reason::none;
  if (is_tangled(*polygon, closeness.xy)) return Reason::self_intersection;
  return misoriented_rings(*polygon).empty() ? Reason::none : Reason::ring_orientation;
}

Reason fault_of(const Geometry& geometry, const Closeness& closeness) {
  // Missing Z hides whatever else is wrong, since one reason is reported; `execute` mends the rest
  // all the same.
  if (lacks_z(geometry)) return Reason::missing_z;
  if (const auto* paths = dynamic_cast<const Multi_path*>(&geometry)) {
    return fault_of_paths(*paths, closeness);
  }
  const auto* points = dynamic_cast<const Multi_point*>(&geometry);
  if (points && distinct_points(*points, closeness).get_point_count() < points->get_point_count()) {
    return Reason::coinciding_points;
  }
  return Reason::none;
}

/// The segments of a path without the short ones. The path keeps its two ends.
std::vector<Segment> long_segments(const Multi_path& paths, int32_t path,
                                   const Closeness& closeness) {
  std::vector<Segment> kept;
  std::optional<Vertex> reached;
  for (int32_t i = paths.get_path_start(path), end = paths.get_path_end(path); i < end; ++i) {
    const Vertex vertex = paths.get_vertex(i);
    if (!vertex.xy.is_finite()) continue;
    if (!reached) {
      reached = vertex;
      continue;
    }
    Segment segment(*reached, vertex, paths.get_segment(i - 1).get_curve());
    // The path must keep its last vertex, so a short last segment is merged with those before it:
    // with a tolerance of 1, x = 0, 5, 5.4 becomes one segment from 0 to 5.4.
    while (i + 1 == end && closeness.is_short(segment) && !kept.empty()) {
      segment = Segment(kept.back().get_start(), vertex, kept.back().get_curve());
      kept.pop_back();
    }
    // `reached` stays put when a segment is dropped, so small steps add up: with a tolerance of 1,
    // x = 0, 0.6, 1.2 gives one segment from 0 to 1.2.
    if (closeness.is_short(segment)) continue;
    kept.push_back(segment);
    reached = vertex;
  }
  return kept;
}

void mend_paths(Multi_path& paths, const Closeness& closeness) {
  // Taken before `set_empty` clears the paths. Rings are closed in the copy, so that their closing
  // segment is tested for length like the others.
  const Polyline original = [&] {
    Polyline copy;
    copy.add(paths);
    if (paths.get_dimension() == 2) copy.close_all_paths();
    return copy;
  }();
  paths.set_empty();
  for (int32_t path = 0; path < original.get_path_count(); ++path) {
    const std::vector<Segment> segments = long_segments(original, path, closeness);
    if (segments.empty()) continue;
    for (const Segment& segment : segments) paths.add_segment(segment, &segment == &segments[0]);

    const int32_t added = paths.get_path_count() - 1;
    // Dropping segments can leave too little: a straight ring that only goes out and back has 3
    // vertices, and is removed.
    if (paths.get_path_size(added) < least_size(paths, added)) {
      paths.remove_path(added);
    } else if (paths.get_description().has_z) {
      interpolate_missing(paths, added, paths.edit_z());
    }
  }
}

void mend_rings(Polygon& polygon, double tolerance) {
  if (polygon.is_empty()) return;
  polygon.close_all_paths();
  if (is_tangled(polygon, tolerance)) polygon = made_valid(polygon, tolerance);
  // Orientation comes last, because `made_valid` may replace the rings. The list is complete
  // before the first reversal.
  for (const int32_t ring : misoriented_rings(polygon)) polygon.reverse_path(ring);
}

}  // namespace

bool lacks_z(const Geometry& geometry) {
  if (!geometry.get_description().has_z || geometry.is_empty()) return false;
  const auto* vertices = dynamic_cast<const Multi_vertex_geometry*>(&geometry);
  if (!vertices) return geometry.get_z_range().is_empty();
  for (int32_t i = 0; i < vertices->get_point_count(); ++i) {
    if (std::isnan(vertices->get_z(i))) return true;
  }
  return false;
}

bool Operator_simplify::is_simple_as_feature(const Geometry& geometry,
                                             const Spatial_reference* reference,
                                             Non_simple_result* result) const {
  const Reason reason = fault_of(geometry, Closeness(geometry, reference));
  if (result) result->reason = reason;
  return reason == Reason::none;
}

Smart_ptr<Geometry> Operator_simplify::execute(const Geometry& geometry,
                                               const Spatial_reference* reference) const {
  const Closeness closeness(geometry, reference);
  Smart_ptr<Geometry> copy = geometry.clone();
  // Untangling can leave short segments, and dropping those can tangle again.
  for (int round = 0; round < kMostRounds && fault_of(*copy, closeness) != Reason::none; ++round) {
    if (auto* points = dynamic_cast<Multi_point*>(copy.get())) {
      *points = distinct_points(*points, closeness);
    }
    if (auto* paths = dynamic_cast<Multi_path*>(copy.get())) mend_paths(*paths, closeness);
    if (auto* polygon = dynamic_cast<Polygon*>(copy.get())) mend_rings(*polygon, closeness.xy);
  }
  return copy;
}

}  // namespace morvath::QELT::Frondel
