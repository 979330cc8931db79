/*
 * Reduces a geometry to finite points, straight paths or closed straight rings, and holds a view
 * of the result. The constructor asks plain_form_of() for a changed copy: when there is one,
 * keep() owns it, otherwise the caller's geometry is only borrowed. Both ways end in look_at(),
 * which sets the view, checks the coordinates and calls keep() once more when a path has shrunk to
 * a single place.
 */
#include "morvath/platform/frondel/topology/linework.h"

#include <algorithm>
#include <utility>

#include "morvath/platform/frondel/algorithms/reshaping.h"
#include "morvath/platform/frondel/topology/overlay.h"

namespace morvath::QELT::Frondel {
namespace {

/// Far beyond any map, and small enough for its square to be a number.
constexpr double kLargestCoordinate = 1e100;

bool is_usable(Point_2D point) {
  // NaN fails these comparisons, so it is refused along with the infinities.
  return std::abs(point.x) <= kLargestCoordinate && std::abs(point.y) <= kLargestCoordinate;
}

Smart_ptr<Geometry> outline_of(Envelope envelope) {
  const auto [xmin, ymin, xmax, ymax] = envelope.get_extent();
  const auto limit = [](double bound) {
    return std::clamp(bound, -kLargestCoordinate, kLargestCoordinate);
  };
  // An unbounded envelope is cut to the largest usable coordinate, since look_at() would refuse
  // it.
  envelope.set_extent({limit(xmin), limit(ymin), limit(xmax), limit(ymax)});
  // A flat envelope has no area and becomes a line. One that is a single point makes a line of no
  // length, which look_at() then turns into a point.
  if (xmin == xmax || ymin == ymax) {
    auto line = std::make_shared<Polyline>();
    line->start_path(limit(xmin), limit(ymin));
    line->line_to(limit(xmax), limit(ymax));
    return line;
  }
  auto rectangle = std::make_shared<Polygon>();
  rectangle->add_envelope(envelope);
  return rectangle;
}

Smart_ptr<Geometry> outline_of(const Multi_patch& patches) {
  auto area = std::make_shared<Polygon>(footprint(patches));
  if (!area->is_empty()) return area;

  // Upright walls leave no footprint, so the patches' own outlines stand in as lines.
  auto walls = std::make_shared<Polyline>();
  for (int32_t patch = 0; patch < patches.get_path_count(); ++patch) {
    const auto points = patches.path_xy(patch);
    walls->start_path({points[0]});
    for (const Point_2D point : points.subspan(1)) walls->line_to({point});
  }
  return walls;
}

bool has_open_ring(const Multi_path& paths) {
  for (int32_t ring = 0; paths.get_dimension() == 2 && ring < paths.get_path_count(); ++ring) {
    if (!paths.is_closed_path(ring)) return true;
  }
  return false;
}

/// Null when the geometry can be used as it is.
Smart_ptr<Geometry> plain_form_of(const Geometry& geometry, double tolerance) {
  const Geometry_type type = geometry.get_geometry_type();
  if (type == Geometry_type::point) return nullptr;
  if (type == Geometry_type::envelope) return outline_of(static_cast<const Envelope&>(geometry));
  if (type == Geometry_type::multi_patch) {
    return outline_of(static_cast<const Multi_patch&>(geometry));
  }
  if (type == Geometry_type::multi_point) {
    const auto& points = static_cast<const Multi_point&>(geometry);
    if (std::ranges::all_of(points.xy(), &Point_2D::is_finite)) return nullptr;
    // Points that are not finite are skipped here, while in a path they reach look_at() and throw.
    auto present = std::make_shared<Multi_point>();
    for (int32_t i = 0; i < points.get_point_count(); ++i) {
      if (points.get_xy(i).is_finite()) present->add_vertex(points.get_vertex(i));
    }
    return present;
  }

  const auto& paths = static_cast<const Multi_path&>(geometry);
  const bool is_open = has_open_ring(paths);
  if (!is_open && !paths.has_non_linear_segments()) return nullptr;
  auto plain = std::static_pointer_cast<Multi_path>(paths.clone());
  if (is_open) plain->close_all_paths();
  densify(*plain, 0, tolerance / 2);
  return plain;
}

}  // namespace

Linework::Linework(const Geometry& geometry, double tolerance) {
  if (auto plain = plain_form_of(geometry, tolerance)) {
    keep(std::move(plain));
  } else {
    look_at(geometry);
  }
}

Linework::Linework(Smart_ptr<const Geometry> plain) { keep(std::move(plain)); }

void Linework::keep(Smart_ptr<const Geometry> geometry) {
  // Kept first, since the view points into it. A second call replaces the geometry that the old
  // view pointed into, so look_at() has to set the whole view again.
  kept_ = std::move(geometry);
  look_at(*kept_);
}

void Linework::look_at(const Geometry& geometry) {
  geometry_ = &geometry;
  dimension_ = geometry.get_dimension();
  if (geometry.get_geometry_type() == Geometry_type::point) {
    xy_ = {&static_cast<const Point&>(geometry).vertex().xy, geometry.is_empty() ? 0u : 1u};
  } else {
    xy_ = static_cast<const Multi_vertex_geometry&>(geometry).xy();
  }
  if (!std::ranges::all_of(xy_, is_usable)) {
    throw Geometry_exception(Failure::corrupt_shape, "A coordinate is not a usable number.");
  }
  extent_ = Envelope_2D::of(xy_);
  if (dimension_ > 0 && extent_.width() == 0 && extent_.height() == 0) {
    // The point is built from the old geometry before keep() lets go of it. A line from (5, 5) to
    // (5, 5) becomes the point (5, 5) of dimension 0, which ends the recursion.
    keep(std::make_shared<Point>(vertex(0), geometry.get_description()));
  }
}

Vertex Linework::vertex(int32_t index) const {
  if (geometry_->get_geometry_type() == Geometry_type::point) {
    return static_cast<const Point*>(geometry_)->vertex();
  }
  return static_cast<const Multi_vertex_geometry*>(geometry_)->get_vertex(index);
}

}  // namespace morvath::QELT::Frondel
