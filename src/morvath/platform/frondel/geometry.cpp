/*
 * Holds what the geometry types share, namely creation, copying and comparison, along with the
 * arithmetic of points and envelopes. Creation and copying go through one switch that maps the
 * runtime type to its class, and cloning combines the two. Comparison checks type and description
 * first, and only then calls the virtual content check, which casts without checking.
 */
#include "morvath/platform/frondel/geometry.h"

#include <type_traits>

#include "morvath/platform/frondel/multi_patch.h"
#include "morvath/platform/frondel/multi_path.h"

namespace morvath::QELT::Frondel {
namespace {

/// Calls `action` with the `std::type_identity` of the class that has the type.
template <class Action>
auto with_class_of(Geometry_type type, Action action) {
  // The one list of concrete classes that `create` and `copy_to` depend on; a type without a case
  // here can be neither created nor copied. The result type is deduced, so `action` must return
  // the same type for each class.
  switch (type) {
    case Geometry_type::point:
      return action(std::type_identity<Point>());
    case Geometry_type::envelope:
      return action(std::type_identity<Envelope>());
    case Geometry_type::multi_point:
      return action(std::type_identity<Multi_point>());
    case Geometry_type::polyline:
      return action(std::type_identity<Polyline>());
    case Geometry_type::polygon:
      return action(std::type_identity<Polygon>());
    case Geometry_type::multi_patch:
      return action(std::type_identity<Multi_patch>());
    default:
      throw Geometry_exception(Failure::wrong_type, "There is no such type of geometry.");
  }
}

bool same_range(Interval a, Interval b) {
  return same_value(a.min, b.min) && same_value(a.max, b.max);
}

}  // namespace

Smart_ptr<Geometry> Geometry::create(Geometry_type type, Vertex_description description) {
  // The return type is spelled out because `make_shared<T>` gives a different pointer type for
  // each class, which the switch could not deduce as one.
  auto geometry = with_class_of(type, []<class T>(std::type_identity<T>) -> Smart_ptr<Geometry> {
    return std::make_shared<T>();
  });
  geometry->set_description(description);
  return geometry;
}

int Geometry::get_dimension() const {
  const Geometry_type type = get_geometry_type();
  if (type == Geometry_type::point || type == Geometry_type::multi_point) return 0;
  return type == Geometry_type::polyline ? 1 : 2;
}

void Geometry::query_envelope(Envelope& envelope) const {
  envelope.set_extent(get_extent());
  // A geometry may hold Z or M values that its description does not name; the envelope then gets
  // an empty range instead of them.
  envelope.set_z_range(description_.has_z ? get_z_range() : Interval());
  envelope.set_m_range(description_.has_m ? get_m_range() : Interval());
  envelope.set_description(description_);
}

Smart_ptr<Geometry> Geometry::clone() const {
  // The description can be left out here, since the assignment in `copy_to` copies it too.
  Smart_ptr<Geometry> copy = create(get_geometry_type());
  copy_to(*copy);
  return copy;
}

void Geometry::copy_to(Geometry& target) const {
  // The casts below are unchecked, so a target of another class must be turned away first.
  if (target.get_geometry_type() != get_geometry_type()) {
    throw Geometry_exception(Failure::invalid_argument, "The geometries are of different types.");
  }
  with_class_of(get_geometry_type(), [&]<class T>(std::type_identity<T>) {
    static_cast<T&>(target) = static_cast<const T&>(*this);
  });
}

bool Geometry::equals(const Geometry& other) const {
  return get_geometry_type() == other.get_geometry_type() && description_ == other.description_ &&
         has_same_content(other);
}

bool Geometry::same_vertex(const Vertex& a, const Vertex& b) const {
  // X and Y always count, and two missing values are equal, so two points without coordinates
  // match.
  return same_value(a.xy.x, b.xy.x) && same_value(a.xy.y, b.xy.y) &&
         (!description_.has_z || same_value(a.z, b.z)) &&
         (!description_.has_m || same_value(a.m, b.m)) && (!description_.has_id || a.id == b.id);
}

void Point::apply_transformation(const Transformation_2D& transformation) {
  vertex_.xy = transformation.apply(vertex_.xy);
}

bool Point::has_same_content(const Geometry& other) const {
  return same_vertex(vertex_, static_cast<const Point&>(other).vertex_);
}

void Envelope::set_extent(const Envelope_2D& extent) {
  const auto [x1, y1, x2, y2] = extent;
  // One NaN empties all four bounds, because `is_empty` looks at `xmin` alone. Otherwise the
  // bounds are sorted: X from 5 to 2 becomes 2 to 5.
  const bool missing = std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2);
  extent_ = missing ? Envelope_2D() : Envelope_2D::of({x1, y1}, {x2, y2});
}

void Envelope::merge(const Envelope& other) {
  // An envelope without an extent adds nothing, not even its Z and M ranges.
  if (other.is_empty()) return;
  extent_.merge(other.extent_);
  // NaN bounds are skipped by the merge, so an empty range changes nothing. Z from 0 to 5 merged
  // with 3 to 9 gives 0 to 9.
  for (const double z : {other.z_.min, other.z_.max}) z_.merge(z);
  for (const double m : {other.m_.min, other.m_.max}) m_.merge(m);
}

void Envelope::set_empty() {
  extent_ = {};
  z_ = m_ = {};
}

double Envelope::calculate_area_2D() const {
  // The bounds of an empty extent are NaN, which would otherwise spread into the result.
  return is_empty() ? 0 : extent_.width() * extent_.height();
}

double Envelope::calculate_length_2D() const {
  return is_empty() ? 0 : 2 * (extent_.width() + extent_.height());
}

void Envelope::apply_transformation(const Transformation_2D& transformation) {
  // Collected in a fresh box, as the old bounds are still being read and must not count in the
  // result. An empty extent gives NaN corners, which the merge skips, so it stays empty. Turning
  // can enlarge the box for good: a width of 2 turned by 45 degrees becomes about 2.83, and
  // turning back gives 4.
  Envelope_2D changed;
  for (const double x : {extent_.xmin, extent_.xmax}) {
    for (const double y : {extent_.ymin, extent_.ymax}) changed.merge(transformation.apply({x, y}));
  }
  extent_ = changed;
}

bool Envelope::has_same_content(const Geometry& geometry) const {
  const auto& other = static_cast<const Envelope&>(geometry);
  return same_range({extent_.xmin, extent_.xmax}, {other.extent_.xmin, other.extent_.xmax}) &&
         same_range({extent_.ymin, extent_.ymax}, {other.extent_.ymin, other.extent_.ymax}) &&
         (!get_description().has_z || same_range(z_, other.z_)) &&
         (!get_description().has_m || same_range(m_, other.m_));
}

}  // namespace morvath::QELT::Frondel
