#pragma once

#include "morvath/model/geometry/geometry.h"

// Simple geometries derived from a feature's shape, for display and checks.

namespace morvath::KivCoreUtil {

/// The footprint of a three-dimensional geometry on the XY plane. E_FAIL for any other geometry.
HRESULT QueryOutline(IGeometry* geometry, IGeometry** outline);
/// The same, but exact also while the environment lets envelopes stand for footprints.
HRESULT ConvertToOutline(IGeometry* geometry, IGeometry** outline);
/// The extent as a ring of five points that spans the geometry's Z range.
HRESULT QueryExtent(IGeometry* geometry, IGeometry** extent);

// These work in place, and leave alone what is no polyline or polygon.
HRESULT DensifyGeometryWithDefaultSegmentLengthAndDeviation(IGeometry* geometry);
HRESULT GeneralizeGeometry(IGeometry* geometry, double maxOffset);

/// Whether any segment is not straight.
HRESULT IsTrueCurve(IGeometry* geometry, VARIANT_BOOL& curved);

}  // namespace morvath::KivCoreUtil
