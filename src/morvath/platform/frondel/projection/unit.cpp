/*
 * Turns unit codes into Unit objects and converts values by the ratio of their factors. The table
 * is searched first and PROJ's database second, so a code in the table gets the same answer
 * whatever the database holds. Factors are relative to the metre, the radian or the square metre,
 * which is why a conversion has meaning only within one kind.
 */
#include "morvath/platform/frondel/projection/unit.h"

#include <algorithm>
#include <numbers>
#include <string_view>

#include "morvath/platform/frondel/projection/proj_bridge.h"

namespace morvath::QELT::Frondel {
namespace {

constexpr double kInch = 0.0254;
constexpr double kFoot = 0.3048;
// About 0.3048006 m, two parts in a million longer than kFoot; taking one for the other moves a
// coordinate of 1,000,000 feet by 0.6 m.
constexpr double kSurveyFoot = 1200.0 / 3937;
constexpr double kYard = 0.9144;
constexpr double kMile = 1609.344;

// The factor is in metres, radians or square metres, according to the kind.
struct Known_unit {
  int32_t code;
  Unit::Kind kind;
  const char* name;
  double factor;
};

/// The everyday units, and all that EPSG has no code for.
constexpr Known_unit kUnits[] = {
    {1025, Unit::Kind::linear, "millimetre", 0.001},
    {1033, Unit::Kind::linear, "centimetre", 0.01},
    {9001, Unit::Kind::linear, "metre", 1},
    {9002, Unit::Kind::linear, "foot", kFoot},
    {9003, Unit::Kind::linear, "US survey foot", kSurveyFoot},
    {9030, Unit::Kind::linear, "nautical mile", 1852},
    {9036, Unit::Kind::linear, "kilometre", 1000},
    {9093, Unit::Kind::linear, "statute mile", kMile},
    {9096, Unit::Kind::linear, "yard", kYard},
    {9101, Unit::Kind::angular, "radian", 1},
    {9102, Unit::Kind::angular, "degree", std::numbers::pi / 180},
    {109005, Unit::Kind::linear, "decimetre", 0.1},
    {109006, Unit::Kind::linear, "centimetre", 0.01},
    {109007, Unit::Kind::linear, "millimetre", 0.001},
    {109008, Unit::Kind::linear, "inch", kInch},
    {109016, Unit::Kind::linear, "point", kInch / 72},
    {109401, Unit::Kind::area, "hectare", 1e4},
    {109402, Unit::Kind::area, "acre", 4046.8564224},
    {109404, Unit::Kind::area, "square metre", 1},
    {109405, Unit::Kind::area, "square foot", (kFoot * kFoot)},
    {109406, Unit::Kind::area, "square US survey foot", (kSurveyFoot * kSurveyFoot)},
    {109414, Unit::Kind::area, "square kilometre", 1e6},
    {109439, Unit::Kind::area, "square statute mile", (kMile * kMile)},
    {109442, Unit::Kind::area, "square yard", (kYard * kYard)},
};

}  // namespace

Smart_ptr<const Unit> Unit::create(int32_t code) {
  if (const auto* unit = std::ranges::find(kUnits, code, &Known_unit::code);
      unit != std::end(kUnits)) {
    // The unit keeps the code that was asked for, so 1025 and 109007 stay distinct though both are
    // millimetres.
    return std::make_shared<Unit>(unit->kind, code, unit->name, unit->factor);
  }

  const char* name = "";
  const char* category = "";
  // The result of the call is not looked at: when the lookup fails, the factor stays 0 and the
  // check below throws.
  double factor = 0;
  proj_uom_get_info_from_database(Proj::context(), Proj::kAuthority, std::to_string(code).c_str(),
                                  &name, &factor, &category);
  const bool is_linear = category == std::string_view("linear");
  // Written as a negation so that NaN fails too. Other categories, such as scale, are refused, so
  // units of area come only from the table or from Area_unit.
  if (!(factor > 0) || (!is_linear && category != std::string_view("angular"))) {
    throw Geometry_exception(Failure::invalid_argument,
                             "There is no unit " + std::to_string(code) + ".");
  }
  // PROJ owns the text behind name and may reuse it at the next lookup; the Unit holds its own
  // string.
  return std::make_shared<Unit>(is_linear ? Kind::linear : Kind::angular, code, name, factor);
}

double Unit::convert_units(double value, const Unit& from, const Unit& to) {
  if (from.kind_ != to.kind_) {
    throw Geometry_exception(Failure::invalid_argument, "The units are of different kinds.");
  }
  // Equal factors return the value bit for bit, without rounding. Otherwise 5 miles become 5 *
  // 1609.344 / 1000 = 8.04672 kilometres.
  return from.factor_ == to.factor_ ? value : value * from.factor_ / to.factor_;
}

Smart_ptr<const Unit> Area_unit::create_from_linear_unit(const Unit& unit) {
  if (unit.get_kind() != Unit::Kind::linear) {
    throw Geometry_exception(Failure::invalid_argument, "The unit is not one of length.");
  }
  // The table is not consulted, so even the square of the metre has code 0 and not 109404. A foot
  // gives 0.3048 * 0.3048 = 0.09290304.
  return std::make_shared<Unit>(Unit::Kind::area, 0, "square " + unit.get_name(),
                                unit.get_factor() * unit.get_factor());
}

}  // namespace morvath::QELT::Frondel
