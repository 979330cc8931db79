#pragma once

#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_result_options.h"

namespace morvath::FdaCoreUtil {

/// Densifies and then generalizes a polyline or polygon in place; other geometries stay as they
/// are. Generalizing keeps the curves unless they were densified.
HRESULT ApplyGeometryResultOptions(IGeometry* geometry, VARIANT_BOOL densify,
                                   double maxSegmentLength, double maxDeviation,
                                   VARIANT_BOOL generalize, double maxOffset);

/// Null options ask for nothing.
HRESULT ApplyGeometryResultOptions(IGeometry* geometry, IGeometryResultOptions* options);

}  // namespace morvath::FdaCoreUtil
