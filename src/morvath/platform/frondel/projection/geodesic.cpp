/*
 * Measures lengths, areas and distances and builds buffers in metres on an ellipsoid. `Globe`
 * first brings a geometry into longitudes and latitudes in degrees, which the geodesic routines
 * take. Length and area are then summed directly, by edge or by ring. Distance and buffer draw the
 * shapes on a flat map around a chosen vertex, let planar operators work there, and carry the
 * result back with `go`, the reverse of `way`.
 */
#include "morvath/platform/frondel/projection/geodesic.h"

#include <geodesic.h>

#include <numbers>

#include "morvath/platform/frondel/projection/projector.h"
#include "morvath/platform/frondel/topology/linework.h"
#include "morvath/platform/frondel/topology/overlay.h"
#include "morvath/platform/frondel/topology/relations.h"

namespace morvath::QELT::Frondel {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
/// A geodesic of this length is as good as straight on the local map.
constexpr double kLongestStep = 10000;

/// The ellipsoid of a system. Places on it are longitudes and latitudes in degrees.
class Globe {
 public:
  explicit Globe(const Coordinate_system_ptr& system)
      : system_(system), to_geographic_(system, geographic_of(system)) {
    // `to_geographic_` is built before this and throws for a null system, so the pointer can be
    // followed here.
    geod_init(&ellipsoid_, system->semi_major_axis(), system->flattening());
    // The unit's factor is in radians: a degree gives 1, a grad 0.9.
    degrees_per_unit_ = geographic_of(system)->unit()->get_factor() / kRadiansPerDegree;
  }

  /// The geometry's linework, on the globe.
  Linework place(const Geometry& geometry) const {
    // The clone keeps the caller's geometry untouched. Scaling has to follow the projection, which
    // answers in the units of the geographic system.
    const Smart_ptr<Geometry> copy = Linework(geometry, 0).geometry().clone();
    to_geographic_.project(*copy);
    copy->apply_transformation(Transformation_2D::scale(degrees_per_unit_, degrees_per_unit_));
    return Linework(copy);
  }

  /// From the globe back into the system.
  void restore(Geometry& geometry) const {
    // Undoes `place` in reverse order: units first, then the projection.
    const double units = 1 / degrees_per_unit_;
    geometry.apply_transformation(Transformation_2D::scale(units, units));
    Projector(geographic_of(system_), system_).project(geometry);
  }

  /// The way between two places as metres east and north, by the direction in which it starts.
  Point_2D way(Point_2D from, Point_2D to) const {
    double length = 0;
    double azimuth = 0;
    geod_inverse(&ellipsoid_, from.y, from.x, to.y, to.x, &length, &azimuth, nullptr);
    // The geodesic routines answer NaN for a latitude beyond 90 degrees.
    if (std::isnan(length))
      throw Geometry_exception(Failure::projection, "A latitude is not valid.");
    // An azimuth runs clockwise from north, a plane angle counterclockwise from east. Due east,
    // azimuth 90, becomes angle 0 and the way {length, 0}.
    return Point_2D::at_angle((90 - azimuth) * kRadiansPerDegree) * length;
  }

  /// Where such a way ends. Longitudes run on past the date line.
  Point_2D go(Point_2D from, Point_2D way) const {
    Point_2D to;
    // Unrolled, a way east from 179 may end at 181 rather than -179, so a shape across the date
    // line stays in one piece.
    geod_gendirect(&ellipsoid_, from.y, from.x, 90 - way.angle() / kRadiansPerDegree,
                   GEOD_LONG_UNROLL, way.length(), &to.y, &to.x, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
    return to;
  }

  double ring_area(std::span<const Point_2D> ring) const {
    geod_polygon polygon;
    geod_polygon_init(&polygon, false);
    for (const auto [x, y] : ring) geod_polygon_addpoint(&ellipsoid_, &polygon, y, x);
    double area = 0;
    // The area is signed so that counterclockwise holes subtract: 100 for an outer ring and -10
    // for its hole add up to 90.
    geod_polygon_compute(&ellipsoid_, &polygon, /*clockwise is positive*/ true, true, &area,
                         nullptr);
    return area;
  }

  /// The linework on the map that shows each place by the way to it from `center`.
  Smart_ptr<Geometry> draw(const Linework& linework, Point_2D center) const {
    const Multi_path* paths = linework.paths();
    if (!paths) {
      auto points = std::make_shared<Multi_point>();
      for (const Point_2D point : linework.xy()) points->add_vertex({way(center, point)});
      return points;
    }
    auto drawn = std::static_pointer_cast<Multi_path>(Geometry::create(paths->get_geometry_type()));
    for (int32_t path = 0; path < paths->get_path_count(); ++path) {
      const auto points = paths->path_xy(path);
      drawn->start_path({way(center, points[0])});
      for (size_t i = 1; i < points.size(); ++i) {
        const Point_2D edge = way(points[i - 1], points[i]);
        // An edge of 25 km gives ceil(2.5) = 3 steps, so points at one and two thirds are added.
        // An edge of up to 10 km, or of no length, gets none.
        const double steps = std::ceil(edge.length() / kLongestStep);
        for (double step = 1; step < steps; ++step) {
          drawn->line_to({way(center, go(points[i - 1], edge * (step / steps)))});
        }
        // The vertex is drawn from its own coordinates, without the rounding of `go`.
        drawn->line_to({way(center, points[i])});
      }
    }
    return drawn;
  }

 private:
  Coordinate_system_ptr system_;
  Projector to_geographic_;
  geod_geodesic ellipsoid_{};
  double degrees_per_unit_ = 1;
};

// The linework must not be empty; the callers below rule that out first.
Point_2D middle_vertex(const Linework& linework) { return linework.xy()[linework.xy().size() / 2]; }

}  // namespace

double geodesic_length(const Geometry& geometry, const Coordinate_system_ptr& system) {
  const Globe globe(system);
  double length = 0;
  globe.place(geometry).any_edge([&](int32_t, Point_2D from, Point_2D to) {
    length += globe.way(from, to).length();
    return false;
  });
  return length;
}

double geodesic_area(const Geometry& geometry, const Coordinate_system_ptr& system) {
  const Globe globe(system);
  const Linework rings = globe.place(geometry);
  double area = 0;
  // Points and lines have no rings, so their area is 0.
  for (int32_t i = 0; rings.dimension() == 2 && i < rings.paths()->get_path_count(); ++i) {
    area += globe.ring_area(rings.paths()->path_xy(i));
  }
  return area;
}

double geodesic_distance(const Geometry& a, const Geometry& b,
                         const Coordinate_system_ptr& system) {
  const Globe globe(system);
  const Linework first = globe.place(a);
  const Linework second = globe.place(b);
  if (first.is_empty() || second.is_empty()) return kNaN;

  // The map is true for distances from its centre. When either shape is a single point, that point
  // becomes the centre, and the nearest place is found exactly.
  const Point_2D center = middle_vertex(second.xy().size() == 1 ? second : first);
  const auto [from, to] = nearest_points(*globe.draw(first, center), *globe.draw(second, center));
  // The map only picks the two places; the distance between them is measured on the globe, not
  // read off the map.
  return globe.way(globe.go(center, from), globe.go(center, to)).length();
}

Smart_ptr<Geometry> geodesic_buffer(const Geometry& geometry, double meters,
                                    const Coordinate_system_ptr& system) {
  const Globe globe(system);
  const Linework linework = globe.place(geometry);
  if (linework.is_empty()) return std::make_shared<Polygon>();

  const Point_2D center = middle_vertex(linework);
  Smart_ptr<Geometry> buffer =
      Operator_buffer::local()->execute(*globe.draw(linework, center), meters);
  // Each vertex of the flat buffer is a way from the centre, so `go` turns it into degrees in
  // place, ready for `restore`.
  for (Point_2D& point : static_cast<Polygon&>(*buffer).edit_xy()) point = globe.go(center, point);
  globe.restore(*buffer);
  return buffer;
}

}  // namespace morvath::QELT::Frondel
