/*
 * Turns unit names and coordinate systems into factors to metres. The two lookups by name fold the
 * name with Normalized and search fixed tables, and an area that has no entry of its own falls
 * back to the square of a length. MetresPerCoordinateUnit asks the geometry's spatial reference
 * instead. An unknown name gives no value, whereas a missing or unreadable reference still gives a
 * positive factor.
 */
#include "morvath/components/expression_engine/measure_units.h"

#include <numbers>
#include <span>
#include <string>

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/units.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath {
namespace {

struct NamedUnit {
  const char16_t* name;  ///< as Normalized gives it
  double size;
};

// About 0.3048006 m, some two millionths longer than the foot of 0.3048 m, a difference that shows
// in large coordinates.
constexpr double kUsFoot = 1200.0 / 3937.0;
/// A degree of a great circle on the sphere of the earth's mean radius.
constexpr double kMetresPerDegree = 111194.87222222223;

/// "inche" is "inches" without its plural; "milimeter" is spelt as the check parameters of
/// data-quality rules spell it.
constexpr NamedUnit kLengths[] = {
    {u"meter", 1},           {u"metre", 1},           {u"m", 1},
    {u"kilometer", 1000},    {u"kilometre", 1000},    {u"km", 1000},
    {u"decimeter", 0.1},     {u"decimetre", 0.1},     {u"centimeter", 0.01},
    {u"centimetre", 0.01},   {u"cm", 0.01},           {u"millimeter", 0.001},
    {u"millimetre", 0.001},  {u"milimeter", 0.001},   {u"mm", 0.001},
    {u"foot", 0.3048},       {u"feet", 0.3048},       {u"ft", 0.3048},
    {u"usfoot", kUsFoot},    {u"usfeet", kUsFoot},    {u"usft", kUsFoot},
    {u"footus", kUsFoot},    {u"inch", 0.0254},       {u"inche", 0.0254},
    {u"yard", 0.9144},       {u"mile", 1609.344},     {u"mi", 1609.344},
    {u"nauticalmile", 1852}, {u"point", 0.0254 / 72}, {u"degree", kMetresPerDegree},
};

constexpr NamedUnit kAreas[] = {
    {u"acre", 4046.8564224},
    {u"hectare", 10000},
    {u"ha", 10000},
    {u"are", 100},
};

/// Lower case, without blanks, hyphens and underscores, and without a plural "s".
std::u16string Normalized(TextView name) {
  std::u16string folded;
  for (const char16_t unit : name) {
    if (unit == u' ' || unit == u'-' || unit == u'_') continue;
    folded.push_back(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a')
                                                  : unit);
  }
  // Drops one "s" at most, after the separators are gone: "Kilo-Meters" becomes "kilometer". The
  // size test leaves names of one or two letters whole.
  if (folded.size() > 2 && folded.back() == u's') folded.pop_back();
  return folded;
}

std::optional<double> Find(std::span<const NamedUnit> units, const std::u16string& name) {
  for (const auto& [known, size] : units) {
    if (name == known) return size;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> MetresPerUnit(TextView name) { return Find(kLengths, Normalized(name)); }

std::optional<double> SquareMetresPerUnit(TextView name) {
  const std::u16string normalized = Normalized(name);
  // Areas come first, since "acre" or "hectare" is no length that could be squared.
  if (const auto area = Find(kAreas, normalized)) return area;
  const std::u16string_view square = u"square";
  // "Square-Feet" arrives as "squarefeet", leaves "feet" and gives 0.3048 * 0.3048 = 0.09290304.
  // The rest is sought among lengths only, so "square acre" gives none, as does "square" alone.
  const std::u16string side =
      normalized.starts_with(square) ? normalized.substr(square.size()) : normalized;
  const auto length = Find(kLengths, side);
  if (!length) return std::nullopt;
  return *length * *length;
}

double MetresPerCoordinateUnit(IGeometry& geometry) {
  ISpatialReferencePtr reference;
  if (FAILED(geometry.get_SpatialReference(&reference)) || !reference) return 1;
  if (const IProjectedCoordinateSystemPtr projected(reference); projected) {
    ILinearUnitPtr unit;
    double metres = 0;
    // A unit that cannot be read, or whose size is not positive, counts as a metre, so the factor
    // is never zero.
    if (SUCCEEDED(projected->get_CoordinateUnit(&unit)) && unit &&
        SUCCEEDED(unit->get_MetersPerUnit(&metres)) && metres > 0) {
      return metres;
    }
    return 1;
  }
  if (const IGeographicCoordinateSystemPtr geographic(reference); geographic) {
    // This is the radius of the sphere, about 6,370,997 m. A unit of one degree, about 0.0174533
    // radians, thus gives kMetresPerDegree again.
    constexpr double kMetresPerRadian = kMetresPerDegree * 180 / std::numbers::pi;
    IAngularUnitPtr unit;
    double radians = 0;
    if (SUCCEEDED(geographic->get_CoordinateUnit(&unit)) && unit &&
        SUCCEEDED(unit->get_RadiansPerUnit(&radians)) && radians > 0) {
      return radians * kMetresPerRadian;
    }
    return kMetresPerDegree;
  }
  return 1;
}

}  // namespace morvath
