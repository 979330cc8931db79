#pragma once

#include <optional>

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Metres in one unit of length named as scripts name it ("meter", "feet", "us-foot",
/// "kilometers", ...), without regard to case, to a plural or to the blank, hyphen or underscore
/// between words; none for a name that is no unit of length.
std::optional<double> MetresPerUnit(TextView name);
/// The same for a unit of area ("square-meter", "acres", "hectare", ...), in square metres. A unit
/// of length stands for its square.
std::optional<double> SquareMetresPerUnit(TextView name);

/// Metres in one coordinate unit of the geometry in the plane: that of its projected coordinate
/// system; in a geographic one, that of an arc on the sphere of the earth's mean radius.
/// A geometry without a coordinate system has its coordinates in metres.
double MetresPerCoordinateUnit(IGeometry& geometry);

}  // namespace morvath
