#pragma once

// The units in which data-quality rules give distances and areas, and their conversion into the
// units of a dataset's spatial reference.

#include <cstdint>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/platform/frondel/projection/unit.h"

namespace morvath {

struct ISpatialReference;

namespace VettorUtilities {

/// The degrees of one metre on the sphere with which geographic references are measured: one degree
/// is 111194.87222222223 metres.
inline constexpr double kDegreesPerMeter = 8.993220460755659e-6;

/// The unit of length that a rule names ("meter", "us ft", "nautical_miles", ...), matched exactly;
/// empty for any other name.
Frondel::Smart_ptr<const Frondel::Unit> GetLinearUnit(TextView name);
/// The unit of area that a rule names ("hectares", "square-feet", ...); a unit of length stands for
/// its square. Empty for any other name.
Frondel::Smart_ptr<const Frondel::Unit> GetAreaUnit(TextView name);

/// A distance in `unit` in the horizontal unit of the reference, or its vertical unit. Into an
/// angular unit it goes by way of metres, at `kDegreesPerMeter`. Throws for an empty unit, a
/// reference without the unit, or units of different kinds.
double ConvertToSpatialReferenceUnits(
    const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference,
    const Frondel::Smart_ptr<const Frondel::Unit>& unit, double value, bool vertical);
/// An area in `areaUnit` in the square of the reference's horizontal unit. Throws as above.
double ConvertToSpatialReferenceAreaUnits(
    const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference,
    const Frondel::Smart_ptr<const Frondel::Unit>& areaUnit, double value);

/// 1 for a geographic reference, 2 for a projected one, 0 for anything else and for null.
int32_t GetCoordinateSystemKind(ISpatialReference* reference);

/// A distance in a unit of the object model's unit enumeration, in the units of the reference: in
/// degrees for a geographic one, in its coordinate unit for a projected one, unchanged for any
/// other and for unit 0. -1 for a null reference or a distance that is not above 0.
double ConvertDistanceToSpatialReferenceUnits(double distance, int32_t unitCode,
                                              ISpatialReference* reference);

}  // namespace VettorUtilities
}  // namespace morvath
