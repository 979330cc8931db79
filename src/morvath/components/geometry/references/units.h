#pragma once

#include "morvath/model/geometry/units.h"
#include "morvath/platform/frondel/projection/unit.h"

namespace morvath {

/// It answers `ILinearUnit` or `IAngularUnit` when it is one.
IUnitPtr NewUnit(Frondel::Smart_ptr<const Frondel::Unit> kernel);

}  // namespace morvath
