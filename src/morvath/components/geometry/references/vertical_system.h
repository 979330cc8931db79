#pragma once

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/frondel/projection/coordinate_system.h"

namespace morvath {

/// Throws for null.
IVerticalCoordinateSystemPtr NewVerticalSystem(Frondel::Coordinate_system_ptr kernel);

/// Null for null, and for an object that is not this library's.
Frondel::Coordinate_system_ptr KernelOf(IVerticalCoordinateSystem* system);

}  // namespace morvath
