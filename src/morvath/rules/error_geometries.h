#pragma once

// The shapes of the errors that rules find, as the point, line and polygon error tables keep them:
// in the error table's reference, with Z and M values.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IFeature;
struct IFeatureClass;
struct IGeometry;

namespace AttributeRuleUtil {

/// Makes the geometry aware of Z and M, as the feature class stores them. A Z that the geometry did
/// not have, or that is not a number, becomes 0; M values stay as they are. Fails with
/// kErrorGeometryHasNoZ, or else kErrorGeometryHasNoM, for a class that lacks them, and leaves the
/// geometry as it is; so does a class that does not tell.
HRESULT MakeGeometryZAndMAware(IFeatureClass* featureClass, IGeometry* geometry);

/// A copy of the feature's shape for an error of it in `errorClass`: projected into the error
/// class's reference, through the transformation that the feature's class knows for the pair when
/// it knows one, and aware of Z and M as that class requires. S_OK and no geometry for a feature
/// without a shape or a shape without a reference.
HRESULT GetValidationErrorShape(IFeatureClass* errorClass, IFeature* feature, IGeometry** shape);

}  // namespace AttributeRuleUtil
}  // namespace morvath
