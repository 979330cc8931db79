#pragma once

#include <cstdint>

#include "morvath/platform/frondel/geometry.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"

namespace morvath::QELT::Frondel {

/// Why a geometry is not simple.
struct Non_simple_result {
  enum Reason : int32_t {
    none = 0,
    structure = 1,  ///< a part with too few vertices, or a coordinate that is no number
    coinciding_points = 2,
    missing_z = 3,
    short_segment = 4,
    self_intersection = 6,
    ring_orientation = 8,
    unclosed_ring = 11,
  };

  Reason reason = none;
};

/// Whether a geometry is aware of Z and has a vertex without one.
bool lacks_z(const Geometry& geometry);

/// A geometry is simple as a feature when none of the reasons above applies. A polyline may cross
/// itself. The spatial reference gives the tolerances; without one there are none.
struct Operator_simplify : Shared_operator<Operator_simplify> {
  bool is_simple_as_feature(const Geometry& geometry, const Spatial_reference* reference,
                            Non_simple_result* result = nullptr) const;

  /// A copy of the same type with all that mended, but for Z values that can't be interpolated.
  /// Curves are kept unless rings must be untangled.
  Smart_ptr<Geometry> execute(const Geometry& geometry, const Spatial_reference* reference) const;
};

}  // namespace morvath::QELT::Frondel
