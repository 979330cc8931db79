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

/// `geometry` as `ApplyGeometryResultOptions` reshapes it, in a copy, so that the row that holds
/// it keeps it as it is; `geometry` itself when the options change nothing of it.
HRESULT ApplyGeometryResultOptionsToCopy(IGeometry* geometry, VARIANT_BOOL densify,
                                         double maxSegmentLength, double maxDeviation,
                                         VARIANT_BOOL generalize, double maxOffset,
                                         IGeometryPtr& reshaped);

}  // namespace morvath::FdaCoreUtil
