#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeature;
struct IGeometry;
struct ISpatialReference;

namespace KivCoreUtil {

/// Brings a feature's shape into a reference; a shape that has none is taken to be in it. S_FALSE
/// for a feature without a shape.
HRESULT UpdateSpatialReference(IFeature* feature, ISpatialReference* reference);
/// Projects a geometry that lies in another coordinate system. One without a reference is left
/// alone.
HRESULT UpdateSpatialReference(IGeometry* geometry, ISpatialReference* reference);

/// Makes the geometry aware of Z with no Z missing: interpolated where that can be done, and the
/// default elsewhere.
HRESULT FinalizeZs(IGeometry* geometry, double defaultZ);

}  // namespace KivCoreUtil
}  // namespace morvath
