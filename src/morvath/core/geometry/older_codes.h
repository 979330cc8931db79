#pragma once

#include <cstdint>

#include "morvath/model/geometry/spatial_reference.h"

namespace morvath {

/// The code by which older clients know a coordinate system; `wkid` when it has had no other.
/// `system` tells which kind of system the code is of.
int32_t NewToOldWKID(int32_t wkid, ISpatialReferenceInfo* system);

}  // namespace morvath
