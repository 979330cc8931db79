/*
 * Looks up the units that rules name and converts distances and areas into the units of a spatial
 * reference, by two separate routes. The kernel route takes a unit from one of the name tables and
 * throws when a unit or reference is absent; the object-model route takes a unit code and reports
 * bad input as -1. Degrees are reached in the kernel route by the fixed factor kDegreesPerMeter,
 * in the other by the object model's own converter.
 */
#include "morvath/quality/utilities/units.h"

#include <algorithm>

#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/units.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::VettorUtilities {
namespace {

struct NamedUnit {
  TextView name;
  int32_t code;
};

// Names are lower case and looked up as written, so "Meter" finds nothing. Spellings of one unit
// repeat its code, and a new spelling needs a row of its own.
constexpr NamedUnit kLinearUnits[] = {
    {u"inch", 109008},      {u"inches", 109008},      {u"point", 109016},
    {u"points", 109016},    {u"foot", 9002},          {u"feet", 9002},
    {u"us foot", 9003},     {u"us ft", 9003},         {u"us feet", 9003},
    {u"us-foot", 9003},     {u"us-feet", 9003},       {u"foot_us", 9003},
    {u"yard", 9096},        {u"yards", 9096},         {u"mile", 9093},
    {u"miles", 9093},       {u"nautical_mile", 9030}, {u"nautical_miles", 9030},
    {u"millimeter", 1025},  {u"millimeters", 1025},   {u"centimeter", 1033},
    {u"centimeters", 1033}, {u"meter", 9001},         {u"meters", 9001},
    {u"kilometer", 9036},   {u"kilometers", 9036},    {u"degree", 9102},
    {u"degrees", 9102},     {u"decimeter", 109005},   {u"decimeters", 109005},
};

// Bare lengths are listed here with the code of their square: "meter" has the code of
// "square-meters", not the one it has in kLinearUnits.
constexpr NamedUnit kAreaUnits[] = {
    {u"square-kilometers", 109414},
    {u"square-kilometer", 109414},
    {u"squarekilometers", 109414},
    {u"squarekilometer", 109414},
    {u"kilometer", 109414},
    {u"kilometers", 109414},
    {u"square-meters", 109404},
    {u"square-meter", 109404},
    {u"squaremeters", 109404},
    {u"squaremeter", 109404},
    {u"meter", 109404},
    {u"meters", 109404},
    {u"square-miles", 109439},
    {u"square-mile", 109439},
    {u"squaremiles", 109439},
    {u"squaremile", 109439},
    {u"mile", 109439},
    {u"miles", 109439},
    {u"square-yards", 109442},
    {u"square-yard", 109442},
    {u"squareyards", 109442},
    {u"squareyard", 109442},
    {u"yard", 109442},
    {u"yards", 109442},
    {u"square-feet", 109405},
    {u"square-foot", 109405},
    {u"squarefeet", 109405},
    {u"squarefoot", 109405},
    {u"foot", 109405},
    {u"feet", 109405},
    {u"square-feet-us", 109406},
    {u"square-foot-us", 109406},
    {u"squarefeetus", 109406},
    {u"squarefootus", 109406},
    {u"us foot", 109406},
    {u"us ft", 109406},
    {u"us feet", 109406},
    {u"us-foot", 109406},
    {u"us-feet", 109406},
    {u"foot_us", 109406},
    {u"acres", 109402},
    {u"acre", 109402},
    {u"ac", 109402},
    {u"hectares", 109401},
    {u"hectare", 109401},
    {u"ha", 109401},
};

Frondel::Smart_ptr<const Frondel::Unit> UnitNamed(std::span<const NamedUnit> units, TextView name) {
  const auto found = std::ranges::find(units, name, &NamedUnit::name);
  return found == units.end() ? nullptr : Frondel::Unit::create(found->code);
}

// Turns an empty pointer into an exception, so that the conversions can dereference a unit without
// testing it.
const Frondel::Unit& Required(const Frondel::Smart_ptr<const Frondel::Unit>& unit) {
  if (!unit) throw Frondel::Geometry_exception(Frondel::Failure::invalid_argument, "no unit");
  return *unit;
}

bool IsAngular(const Frondel::Unit& unit) {
  return unit.get_kind() == Frondel::Unit::Kind::angular;
}

}  // namespace

Frondel::Smart_ptr<const Frondel::Unit> GetLinearUnit(TextView name) {
  return UnitNamed(kLinearUnits, name);
}

Frondel::Smart_ptr<const Frondel::Unit> GetAreaUnit(TextView name) {
  return UnitNamed(kAreaUnits, name);
}

double ConvertToSpatialReferenceUnits(
    const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference,
    const Frondel::Smart_ptr<const Frondel::Unit>& unit, double value, bool vertical) {
  if (!reference)
    throw Frondel::Geometry_exception(Frondel::Failure::invalid_argument, "no reference");
  const Frondel::Unit& target =
      Required(vertical ? reference->get_vertical_unit() : reference->get_horizontal_unit());
  if (IsAngular(target)) {
    // Scaling before converting gives the same as after, since the conversion to metres is a plain
    // factor. For 1 kilometre, 1 × 0.00000899322 taken from kilometres to metres is 0.00899322
    // degrees.
    return Frondel::Unit::convert_units(value * kDegreesPerMeter, Required(unit),
                                        *Frondel::Unit::create(Frondel::Unit::kMeter));
  }
  return Frondel::Unit::convert_units(value, Required(unit), target);
}

double ConvertToSpatialReferenceAreaUnits(
    const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference,
    const Frondel::Smart_ptr<const Frondel::Unit>& areaUnit, double value) {
  if (!reference)
    throw Frondel::Geometry_exception(Frondel::Failure::invalid_argument, "no reference");
  auto linear = reference->get_horizontal_unit();
  if (IsAngular(Required(linear))) {
    // An area takes the factor twice. One hectare is 10000 square metres, so the result is 10000 ×
    // 8.0878e-11, about 8.0878e-7 square degrees, although the target unit below is the square
    // metre.
    value *= kDegreesPerMeter * kDegreesPerMeter;
    linear = Frondel::Unit::create(Frondel::Unit::kMeter);
  }
  const auto target = Frondel::Area_unit::create_from_linear_unit(*linear);
  return Frondel::Unit::convert_units(value, Required(areaUnit), *target);
}

int32_t GetCoordinateSystemKind(ISpatialReference* reference) {
  if (IGeographicCoordinateSystemPtr(reference)) return 1;
  if (IProjectedCoordinateSystemPtr(reference)) return 2;
  return 0;
}

double ConvertDistanceToSpatialReferenceUnits(double distance, int32_t unitCode,
                                              ISpatialReference* reference) {
  // The negated test also turns NaN away.
  if (!reference || !(distance > 0)) return -1.0;
  if (unitCode == 0) return distance;
  const int32_t kind = GetCoordinateSystemKind(reference);
  const auto converter = CreateObject<IUnitConverter>(kUnitConverterClass);
  // Without a converter the distance comes back unchanged, the same answer as for a reference of
  // neither kind.
  if (!converter || kind == 0) return distance;
  const auto from = static_cast<qeltUnits>(unitCode);
  double converted = distance;
  if (kind == 1) {
    converter->ConvertUnits(distance, from, qeltDecimalDegrees, &converted);
    return converted;
  }
  // A projected distance goes to metres and then to the coordinate unit. With a unit of 0.3048
  // metres, 1 kilometre becomes 1000 / 0.3048, about 3280.84. When the unit can't be read the
  // divisor stays 1 and the result is in metres.
  converter->ConvertUnits(distance, from, qeltMeters, &converted);
  double metersPerUnit = 1.0;
  ILinearUnitPtr unit;
  if (SUCCEEDED(IProjectedCoordinateSystemPtr(reference)->get_CoordinateUnit(&unit)) && unit) {
    unit->get_MetersPerUnit(&metersPerUnit);
  }
  return converted / metersPerUnit;
}

}  // namespace morvath::VettorUtilities
