#pragma once

#include <vector>

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/frondel/geometry.h"

namespace morvath {

/// Every kind of shape with every choice of Z, M and ids: empty, plain, with missing values, and
/// with each kind of curve or appearance that it can have. Coordinates are positive, and not round.
std::vector<Frondel::Smart_ptr<Frondel::Geometry>> SampleShapes();

/// A geometry object for one of the kernel's.
IGeometryPtr ObjectFor(const Frondel::Geometry& kernel, ISpatialReference* reference = nullptr);

}  // namespace morvath
