#pragma once

// For the sources of this folder alone.

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <memory>

#include "morvath/platform/frondel/topology/linework.h"

namespace morvath::QELT::Frondel::Geos {

/// The calling thread's.
GEOSContextHandle_t context();

/// Frees on any thread, and at any time before the process ends.
struct Deleter {
  void operator()(GEOSGeometry* geometry) const;
  void operator()(const GEOSPreparedGeometry* prepared) const;
};
using Shape = std::unique_ptr<GEOSGeometry, Deleter>;
using Prepared_shape = std::unique_ptr<const GEOSPreparedGeometry, Deleter>;

/// What a predicate answers when it fails.
inline constexpr char kFailed = 2;

/// The side of the line from `a` to `b` on which `c` lies, as GEOS decides it: 1 to the left, -1
/// to the right, 0 on it. Exact whatever the rounding of the coordinates' products.
int orientation(Point_2D a, Point_2D b, Point_2D c);

/// Throws what GEOS last complained of on this thread.
[[noreturn]] void fail();
/// Takes over a result; throws for none.
Shape own(GEOSGeometry* geometry);

/// Whether a ring of an area has no area of its own: all its vertices lie on one line. Such rings
/// are left out of the shapes made for GEOS.
bool encloses_nothing(const Polygon& polygon, int32_t ring);

/// Rings of fewer than three corners are left out.
Shape to_shape(const Linework& linework);
/// The same, with an area that is not valid made so.
Shape to_valid_shape(const Linework& linework);

/// The pieces of one dimension as a multipoint, a polyline or a polygon.
Smart_ptr<Multi_vertex_geometry> from_shape(const GEOSGeometry& shape, int dimension);

}  // namespace morvath::QELT::Frondel::Geos
