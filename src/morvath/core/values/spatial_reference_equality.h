#pragma once

#include "morvath/model/geometry/spatial_reference.h"

namespace morvath::KivCoreUtil {

/// S_OK when the horizontal systems and the XY grids are the same, S_FALSE when not.
HRESULT SpatialReferencesEqual(ISpatialReference* a, ISpatialReference* b);

/// Also compares the other grids, the tolerances and the vertical system, but only those that `a`
/// has, so the order of the two matters. Null equals nothing.
HRESULT SpatialReferencesEqualEx(ISpatialReference* a, ISpatialReference* b, VARIANT_BOOL* equal);

}  // namespace morvath::KivCoreUtil
