#pragma once

#include "morvath/platform/frondel/geometry.h"
#include "morvath/platform/frondel/projection/coordinate_system.h"

// Measures in metres on the ellipsoid of a coordinate system, where each segment is the shortest
// way between its ends. They throw for the unknown system.

namespace morvath::QELT::Frondel {

double geodesic_length(const Geometry& geometry, const Coordinate_system_ptr& system);
/// Clockwise rings count positive.
double geodesic_area(const Geometry& geometry, const Coordinate_system_ptr& system);

// These two work on a map that keeps distances from one vertex of the first geometry. They are
// exact for a point, and good to a thousandth within 500 kilometres of that vertex.

/// NaN when either is empty.
double geodesic_distance(const Geometry& a, const Geometry& b, const Coordinate_system_ptr& system);
/// A polygon in the same system.
Smart_ptr<Geometry> geodesic_buffer(const Geometry& geometry, double meters,
                                    const Coordinate_system_ptr& system);

}  // namespace morvath::QELT::Frondel
