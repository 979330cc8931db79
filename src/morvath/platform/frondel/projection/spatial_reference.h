#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "morvath/platform/frondel/projection/coordinate_system.h"

namespace morvath::QELT::Frondel {

/// Which values of a vertex are meant.
enum class Semantics : int32_t { position = 0, z = 1, m = 2 };

inline constexpr std::array kAllSemantics{Semantics::position, Semantics::z, Semantics::m};

/// The lattice on which values are stored. Z and M use only the X of the origin.
struct Grid {
  Point_2D origin{0, 0};
  double units = 1;  ///< cells for each unit of the coordinate

  double resolution() const { return 1 / units; }
};

/// The grids and tolerances of a spatial reference.
class Spatial_reference_precision_descriptor {
 public:
  const std::optional<Grid>& get_grid(Semantics of) const { return axis(of).grid; }
  /// Throws unless the origin is finite and the units are positive.
  void set_grid(Semantics of, const Grid& grid);

  /// None stands for the default.
  const std::optional<double>& get_tolerance(Semantics of) const { return axis(of).tolerance; }
  /// Throws for a tolerance that is negative or no number.
  void set_tolerance(Semantics of, std::optional<double> tolerance);

  bool is_high_precision() const { return is_high_precision_; }
  void set_high_precision(bool high) { is_high_precision_ = high; }
  /// The number of cells along each side of a grid.
  double cell_count() const { return is_high_precision_ ? 9007199254740990.0 : 2147483645.0; }

 private:
  struct Axis {
    std::optional<Grid> grid;
    std::optional<double> tolerance;
  };

  const Axis& axis(Semantics of) const { return axes_[static_cast<size_t>(of)]; }

  std::array<Axis, 3> axes_;
  bool is_high_precision_ = true;
};

/// A horizontal and a vertical coordinate system, either of which may be unknown, and a precision.
class Spatial_reference {
 public:
  Coordinate_system_ptr horizontal;
  Coordinate_system_ptr vertical;
  Spatial_reference_precision_descriptor precision;

  /// With the default grids. They throw unless a horizontal system is defined.
  static Smart_ptr<Spatial_reference> create(int32_t code);
  static Smart_ptr<Spatial_reference> create(std::string_view text);
  static Smart_ptr<Spatial_reference> create(const Coordinate_system::Parts& systems);
  static Smart_ptr<Spatial_reference> create_with_new_precision(
      const Spatial_reference& reference, const Spatial_reference_precision_descriptor& precision);

  void query_precision_descriptor(Spatial_reference_precision_descriptor& descriptor) const {
    descriptor = precision;
  }

  /// Null for an unknown system.
  Smart_ptr<const Unit> get_horizontal_unit() const;
  /// Without a vertical system, the unit of a projected one, and otherwise the metre.
  Smart_ptr<const Unit> get_vertical_unit() const;

  /// By default a millimetre, or 0.001 in unknown units, and at least two cells of the grid.
  double get_tolerance(Semantics of) const;
  /// Cells of a tenth of a millimetre, 1e-9 degrees, or 0.0001 in unknown units.
  Grid get_default_grid(Semantics of) const;
  Grid get_grid_or_default(Semantics of) const {
    return precision.get_grid(of).value_or(get_default_grid(of));
  }

 private:
  /// The length of one unit of the values; 1 when it is unknown.
  double meters_per_unit(Semantics of) const;
};

inline double xy_tolerance_of(const Spatial_reference* reference) {
  return reference ? reference->get_tolerance(Semantics::position) : 0;
}

}  // namespace morvath::QELT::Frondel
