/*
 * Checks grids and tolerances before they are stored, builds spatial references, and derives the
 * defaults that follow from their units. The overloads of create end in the one that takes both
 * systems, which fills a grid for each kind of value but leaves the tolerances unset. An unset
 * tolerance is worked out at each call, from the length of a unit in metres and the grid in force,
 * so it follows a later change of either.
 */
#include "morvath/platform/frondel/projection/spatial_reference.h"

#include <numbers>

namespace morvath::QELT::Frondel {
namespace {

// False for a null system, which lets get_default_grid pass on an unknown horizontal system.
bool is_geographic(const Coordinate_system_ptr& system) {
  return system && system->kind() == Coordinate_system::Kind::geographic;
}

}  // namespace

void Spatial_reference_precision_descriptor::set_grid(Semantics of, const Grid& grid) {
  // isnormal turns away zero, NaN, infinity and subnormal values, whose reciprocal in resolution()
  // could overflow.
  if (!grid.origin.is_finite() || !std::isnormal(grid.units) || grid.units < 0) {
    throw Geometry_exception(Failure::invalid_argument, "The origin or the units are not valid.");
  }
  axes_[static_cast<size_t>(of)].grid = grid;
}

void Spatial_reference_precision_descriptor::set_tolerance(Semantics of,
                                                           std::optional<double> tolerance) {
  // Zero passes, and an empty value brings back the default of get_tolerance.
  if (tolerance && !(std::isfinite(*tolerance) && *tolerance >= 0)) {
    throw Geometry_exception(Failure::invalid_argument, "The tolerance is not valid.");
  }
  axes_[static_cast<size_t>(of)].tolerance = tolerance;
}

Smart_ptr<Spatial_reference> Spatial_reference::create(int32_t code) {
  return create(Coordinate_system::from_code(code));
}

Smart_ptr<Spatial_reference> Spatial_reference::create(std::string_view text) {
  return create(Coordinate_system::from_text(text));
}

Smart_ptr<Spatial_reference> Spatial_reference::create(const Coordinate_system::Parts& systems) {
  if (!systems.horizontal) {
    throw Geometry_exception(Failure::invalid_argument, "There is no horizontal system.");
  }
  auto reference = std::make_shared<Spatial_reference>();
  reference->horizontal = systems.horizontal;
  reference->vertical = systems.vertical;
  // The systems must be in place first, since get_default_grid reads their units.
  for (const Semantics of : kAllSemantics) {
    reference->precision.set_grid(of, reference->get_default_grid(of));
  }
  return reference;
}

Smart_ptr<Spatial_reference> Spatial_reference::create_with_new_precision(
    const Spatial_reference& reference, const Spatial_reference_precision_descriptor& precision) {
  auto copy = std::make_shared<Spatial_reference>(reference);
  // This replaces the whole descriptor: a grid that the new one lacks is absent from the copy,
  // even if the reference had it.
  copy->precision = precision;
  return copy;
}

Smart_ptr<const Unit> Spatial_reference::get_horizontal_unit() const {
  return horizontal ? horizontal->unit() : nullptr;
}

Smart_ptr<const Unit> Spatial_reference::get_vertical_unit() const {
  if (vertical) return vertical->unit();
  return horizontal && !is_geographic(horizontal) ? horizontal->unit() : Unit::create(Unit::kMeter);
}

double Spatial_reference::meters_per_unit(Semantics of) const {
  if (of == Semantics::z && vertical) return vertical->unit()->get_factor();
  if (of != Semantics::position || !horizontal) return 1;
  const double factor = horizontal->unit()->get_factor();
  // Radians times the radius give metres along the equator: with a semi-major axis of 6378137, a
  // degree is about 111319 m.
  return is_geographic(horizontal) ? factor * horizontal->semi_major_axis() : factor;
}

double Spatial_reference::get_tolerance(Semantics of) const {
  if (const auto& tolerance = precision.get_tolerance(of)) return *tolerance;
  const auto& grid = precision.get_grid(of);
  // In degrees 0.001 m is about 9e-9, more than two default cells of 1e-9, so the first term wins;
  // on a metre grid of 10 units, two cells make 0.2 and the second wins.
  return std::max(0.001 / meters_per_unit(of), grid ? 2 * grid->resolution() : 0);
}

Grid Spatial_reference::get_default_grid(Semantics of) const {
  if (of == Semantics::position && is_geographic(horizontal)) {
    const double degrees = horizontal->unit()->get_factor() / (std::numbers::pi / 180);
    // Rounding down keeps the origin whole and at or beyond -400 degrees: a unit of 0.9 degrees
    // gives -445.
    const double origin = std::floor(-400 / degrees);
    return {{origin, origin}, precision.is_high_precision() ? 1e9 * degrees : 1e6 * degrees};
  }
  const double meters = meters_per_unit(of);
  if (of != Semantics::position) return {{-100000, 0}, 10000 * meters};

  // Far enough out for the false eastings of every zone, and near enough for a double to keep the
  // digits of a coordinate.
  const double origin = std::floor(-1e8 / meters);
  // In low precision, 10 cells to the metre let 2147483645 cells reach from -1e8 to about 1.147e8
  // m; 10000 would end some 215 km from the origin.
  return {{origin, origin}, (precision.is_high_precision() ? 10000 : 10) * meters};
}

}  // namespace morvath::QELT::Frondel
