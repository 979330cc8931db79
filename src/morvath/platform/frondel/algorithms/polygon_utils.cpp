/*
 * Answers questions about the parts of geometries: whether a point lies in a polygon, which rings
 * belong together, where the centroid is, and what the single parts and the boundary are. Curves
 * are straightened in a copy before rings are tested or centroids summed, so the input stays as it
 * was. Grouping the rings is the base for both counting and splitting polygons. It relies on
 * nesting alone, not on the direction in which rings run.
 */
#include "morvath/platform/frondel/algorithms/polygon_utils.h"

#include <algorithm>
#include <optional>
#include <ranges>

#include "morvath/platform/frondel/algorithms/box_index.h"
#include "morvath/platform/frondel/algorithms/reshaping.h"
#include "morvath/platform/frondel/topology/overlay.h"

namespace morvath::QELT::Frondel {
namespace {

using Polygon_utils::Point_in_polygon;

/// The polygon itself, or, when it has curves, a straightened copy made in `spare`.
const Polygon& without_curves(const Polygon& polygon, Polygon& spare, double deviation = 0) {
  // The result may refer to `spare`, which must therefore outlive it and everything that points
  // into it.
  if (!polygon.has_non_linear_segments()) return polygon;
  spare = polygon;
  densify(spare, 0, deviation);
  return spare;
}

// Counts how often a ray from the point crosses the ring; an odd number means inside. Starting
// from the last corner closes the ring, which must have at least one. A place within the tolerance
// of an edge is on the boundary, whatever the crossings before it said.
Point_in_polygon locate(std::span<const Point_2D> ring, Point_2D point, double tolerance) {
  bool inside = false;
  Point_2D before = ring.back();
  for (const Point_2D corner : ring) {
    if (sqr_distance_to_line(before, corner, point) <= tolerance * tolerance) {
      return Point_in_polygon::boundary;
    }
    inside ^= ray_crosses(point, before, corner);
    before = corner;
  }
  return inside ? Point_in_polygon::inside : Point_in_polygon::outside;
}

struct Ring {
  int32_t index;
  std::span<const Point_2D> points;
  Envelope_2D extent;
  double area;
  std::optional<size_t> group;  ///< of an outer ring

  // Takes for granted that rings do not cross, so that one clear place speaks for the whole ring.
  // The middles of the edges are tried until one is off the boundary. Two identical rings have no
  // such place, and neither encloses the other.
  bool encloses(const Ring& other) const {
    if (!extent.contains(other.extent)) return false;
    // Rings may touch, so it takes a place on the other that is clear of this one.
    const double slack = 1e-12 * (std::abs(extent.xmax) + std::abs(extent.ymax) + extent.width());
    Point_2D before = other.points.back();
    for (const Point_2D corner : other.points) {
      const Point_in_polygon place = locate(points, (before + corner) * 0.5, slack);
      if (place != Point_in_polygon::boundary) return place == Point_in_polygon::inside;
      before = corner;
    }
    return false;
  }
};

/// A weighted mean of places.
struct Mean {
  Point_2D sum{0, 0};
  double weight = 0;

  void add(Point_2D place, double share) {
    sum = sum + place * share;
    weight += share;
  }
  // The weight must not be zero.
  Point_2D value() const { return {sum.x / weight, sum.y / weight}; }
};

// For areas, sums the triangles that each edge forms with the origin, weighted by twice their
// signed area, so a hole that runs the other way is subtracted. Without an area the edges count by
// their length, and without a length the first vertex is the result. The geometry must not be
// empty.
Point_2D centroid_of_paths(const Multi_path& curved) {
  Polyline paths;
  paths.add(curved);
  densify(paths, 0, 1e-300);

  // Working relative to the first vertex keeps the products small, and so precise, when
  // coordinates are large.
  const Point_2D origin = paths.get_xy(0);
  Mean by_area, by_length;
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    const auto points = paths.path_xy(path);
    for (size_t i = 0; i < points.size(); ++i) {
      const Point_2D a = points[i] - origin;
      const Point_2D b = points[(i + 1) % points.size()] - origin;
      // For a square of side 2 from the origin, the two edges away from it each have weight 4 and
      // together give the sum (24, 24). Divided by 3 times 8, that is (1, 1).
      by_area.add(a + b, a.cross(b));
      // The edge back to the first point closes an area but is no part of a line's length.
      if (i + 1 < points.size()) by_length.add(a + b, Point_2D::distance(a, b));
    }
  }
  if (curved.get_dimension() == 2 && by_area.weight != 0) {
    by_area.weight *= 3;  // the third corner of each triangle is the origin
    return origin + by_area.value();
  }
  return by_length.weight > 0 ? origin + by_length.value() * 0.5 : origin;
}

Smart_ptr<Geometry> copy_of_paths(const Multi_path& source, std::span<const int32_t> paths) {
  auto copy = Geometry::create(source.get_geometry_type());
  for (const int32_t path : paths) static_cast<Multi_path&>(*copy).add_path(source, path);
  return copy;
}

}  // namespace

Point_in_polygon Polygon_utils::is_point_in_polygon_2D(const Polygon& polygon, Point_2D point,
                                                       double tolerance) {
  Polygon spare;
  // Half the tolerance goes to the straightening of curves.
  const Polygon& rings = without_curves(polygon, spare, tolerance / 2);
  bool inside = false;
  for (int32_t ring = 0; ring < rings.get_path_count(); ++ring) {
    const Point_in_polygon place = locate(rings.path_xy(ring), point, tolerance);
    if (place == Point_in_polygon::boundary) return place;
    // A point in a hole is inside two rings, and the second turns the answer back to outside.
    inside ^= place == Point_in_polygon::inside;
  }
  return inside ? Point_in_polygon::inside : Point_in_polygon::outside;
}

// Returns one group for each part, the outer ring first and then its holes. Of three nested rings,
// the second is a hole in the first, and the third, lying in a hole, starts a group of its own:
// {0, 1} and {2}.
std::vector<std::vector<int32_t>> Polygon_utils::group_rings(const Polygon& polygon) {
  if (polygon.get_path_count() == 1) return {{0}};

  Polygon spare;
  const Polygon& plain = without_curves(polygon, spare);
  std::vector<Ring> rings;
  for (int32_t i = 0; i < plain.get_path_count(); ++i) {
    const auto points = plain.path_xy(i);
    // `fmax` turns an area that is not a number into 0, which keeps the sort order consistent.
    rings.push_back(
        {i, points, Envelope_2D::of(points), std::fmax(std::abs(ring_area(points)), 0)});
  }
  // Largest first, so every ring that could enclose another is handled before it and already has
  // its group, or none if it is a hole. Equal areas keep the order of the polygon.
  std::ranges::sort(rings, {}, [](const Ring& ring) { return std::pair(-ring.area, ring.index); });

  // A ring is a hole when the smallest ring around it is not. Only the larger rings whose extent
  // holds its extent can be around it; the nearest in size that encloses it is the smallest.
  std::vector<Envelope_2D> extents;
  extents.reserve(rings.size());
  for (const Ring& ring : rings) extents.push_back(ring.extent);
  const Box_index index(std::move(extents));
  std::vector<std::vector<int32_t>> groups;
  std::vector<size_t> larger;
  for (size_t position = 0; position < rings.size(); ++position) {
    Ring& ring = rings[position];
    larger.clear();
    index.each_containing(ring.extent, [&](size_t found) {
      if (found < position) larger.push_back(found);
    });
    // Nearest first, taken from a heap: most often the first one taken encloses it.
    std::ranges::make_heap(larger);
    std::optional<size_t> around;
    for (auto end = larger.end(); !around && end != larger.begin(); --end) {
      // Moves the highest position, the smallest of the rings left, to the end of the range. With
      // 0, 1 and 2 as candidates, ring 2 is tried first.
      std::ranges::pop_heap(larger.begin(), end);
      if (rings[*(end - 1)].encloses(ring)) around = *(end - 1);
    }
    // A ring directly inside a hole finds no group here and becomes an outer ring.
    if (around && rings[*around].group) {
      groups[*rings[*around].group].push_back(ring.index);
    } else {
      ring.group = groups.size();
      groups.push_back({ring.index});
    }
  }
  // The outer ring must stay in front, so only the holes are sorted.
  for (auto& group : groups) std::sort(group.begin() + 1, group.end());
  std::ranges::sort(groups);
  return groups;
}

// Must agree with the number of parts that `Operator_multi_part_to_single_part` makes.
int32_t Polygon_utils::query_single_part_count(const Geometry& geometry) {
  switch (geometry.get_geometry_type()) {
    case Geometry_type::polygon:
      return static_cast<int32_t>(group_rings(static_cast<const Polygon&>(geometry)).size());
    case Geometry_type::polyline:
      return static_cast<const Polyline&>(geometry).get_path_count();
    case Geometry_type::multi_point:
      return geometry.vertex_count();
    default:
      return geometry.is_empty() ? 0 : 1;
  }
}

Point_2D calculate_centroid_2D(const Geometry& geometry) {
  if (geometry.is_empty()) return {};
  const Geometry_type type = geometry.get_geometry_type();
  if (is_multi_path(type)) return centroid_of_paths(static_cast<const Multi_path&>(geometry));
  if (!is_multi_vertex(type)) return geometry.get_extent().center();

  if (type == Geometry_type::multi_patch) {
    // A multipatch whose footprint is empty falls through to the mean of its vertices.
    const Polygon area = footprint(static_cast<const Multi_patch&>(geometry));
    if (!area.is_empty()) return centroid_of_paths(area);
  }
  Mean mean;
  for (const Point_2D point : static_cast<const Multi_vertex_geometry&>(geometry).xy()) {
    if (point.is_finite()) mean.add(point, 1);
  }
  return mean.value();
}

std::vector<Smart_ptr<Geometry>> Operator_multi_part_to_single_part::execute(
    const Geometry& geometry) const {
  std::vector<Smart_ptr<Geometry>> parts;
  if (const auto* polygon = dynamic_cast<const Polygon*>(&geometry)) {
    for (const auto& rings : Polygon_utils::group_rings(*polygon)) {
      parts.push_back(copy_of_paths(*polygon, rings));
    }
  } else if (const auto* line = dynamic_cast<const Polyline*>(&geometry)) {
    for (int32_t path = 0; path < line->get_path_count(); ++path) {
      parts.push_back(copy_of_paths(*line, {&path, 1}));
    }
  } else if (const auto* points = dynamic_cast<const Multi_point*>(&geometry)) {
    for (int32_t i = 0; i < points->get_point_count(); ++i) {
      parts.push_back(std::make_shared<Point>(points->get_point_by_val(i)));
    }
  } else if (!geometry.is_empty()) {
    // Other types are a single part, copied whole.
    parts.push_back(geometry.clone());
  }
  return parts;
}

Smart_ptr<Geometry_cursor> Operator_multi_part_to_single_part::execute(
    Geometry_cursor& geometries) const {
  std::vector<Smart_ptr<Geometry>> parts;
  // Reads the cursor to its end before returning, so all parts are in memory at once.
  while (const auto geometry = geometries.next()) {
    std::ranges::move(execute(*geometry), std::back_inserter(parts));
  }
  return std::make_shared<Simple_geometry_cursor>(std::move(parts));
}

// An area gives its rings as closed lines. Lines give the two ends of each open path, and a closed
// path gives none. Anything else gives an empty multipoint.
Smart_ptr<Geometry> Operator_boundary::execute(const Geometry& geometry) const {
  if (geometry.get_dimension() == 2) {
    auto rings = std::make_shared<Polyline>();
    rings->set_description(geometry.get_description());
    if (const auto* polygon = dynamic_cast<const Polygon*>(&geometry)) rings->add(*polygon);
    if (const auto* box = dynamic_cast<const Envelope*>(&geometry)) rings->add_envelope(*box);
    if (const auto* patches = dynamic_cast<const Multi_patch*>(&geometry)) {
      rings->add(footprint(*patches));
    }
    rings->close_all_paths();
    return rings;
  }

  auto ends = std::make_shared<Multi_point>();
  ends->set_description(geometry.get_description());
  const auto* line = dynamic_cast<const Polyline*>(&geometry);
  for (int32_t path = 0; line && path < line->get_path_count(); ++path) {
    if (line->is_closed_path(path)) continue;
    ends->add_vertex(line->get_vertex(line->get_path_start(path)));
    // The path end is one past its last vertex.
    ends->add_vertex(line->get_vertex(line->get_path_end(path) - 1));
  }
  return ends;
}

}  // namespace morvath::QELT::Frondel
