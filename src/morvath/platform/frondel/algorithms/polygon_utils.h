#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/frondel/geometry_cursor.h"
#include "morvath/platform/frondel/multi_path.h"

namespace morvath::QELT::Frondel {

/// Whether the ray from `point` toward growing X crosses the edge. Of two edges that meet on the
/// ray exactly one does, so a point is inside rings when their crossings are odd.
inline bool ray_crosses(Point_2D point, Point_2D a, Point_2D b) {
  if ((a.y > point.y) == (b.y > point.y)) return false;
  return ((b - a).cross(point - a) > 0) == (b.y > a.y);
}

namespace Polygon_utils {

enum class Point_in_polygon : int32_t { outside = 0, inside = 1, boundary = 2 };

/// A point within the tolerance of a ring is on the boundary.
Point_in_polygon is_point_in_polygon_2D(const Polygon& polygon, Point_2D point, double tolerance);

/// The rings of each connected area: the outer one, then its holes. It goes by what lies inside
/// what, whichever way the rings run.
std::vector<std::vector<int32_t>> group_rings(const Polygon& polygon);

/// The number of points, of paths, or of connected areas.
int32_t query_single_part_count(const Geometry& geometry);

}  // namespace Polygon_utils

/// The centre of the geometry's area, else of its length, else of its vertices; NaN when empty.
Point_2D calculate_centroid_2D(const Geometry& geometry);

/// Splits multipoints into points, polylines into their paths and polygons into connected areas.
struct Operator_multi_part_to_single_part : Shared_operator<Operator_multi_part_to_single_part> {
  std::vector<Smart_ptr<Geometry>> execute(const Geometry& geometry) const;
  Smart_ptr<Geometry_cursor> execute(Geometry_cursor& geometries) const;
};

/// The rings of an area as a polyline; the ends of a polyline's open paths as a multipoint; an
/// empty multipoint for points.
struct Operator_boundary : Shared_operator<Operator_boundary> {
  Smart_ptr<Geometry> execute(const Geometry& geometry) const;
};

}  // namespace morvath::QELT::Frondel
