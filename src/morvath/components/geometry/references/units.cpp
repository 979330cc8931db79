/*
 * Makes unit objects from kernel units and offers two converters, one for map units and one for
 * ways of stating a direction. The unit converter keeps no state and takes its factors from the
 * kernel by code. The angular converter holds one direction, which `SetAngle` stores and
 * `GetAngle` reads back in whichever known type and unit is asked for.
 */
#include "morvath/components/geometry/references/units.h"

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "morvath/model/class_ids/geometry.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

using Frondel::Unit;

class UnitObject final : public Implements<ILinearUnit, IAngularUnit> {
 public:
  explicit UnitObject(Frondel::Smart_ptr<const Unit> kernel) : kernel_(std::move(kernel)) {}

  // One class implements both unit interfaces, so the one that doesn't fit the kernel's kind has
  // to be refused here. A unit of neither kind is refused both.
  HRESULT InternalQueryInterface(const GUID& iid, void** object) override {
    const bool isWithheld =
        (iid == ILinearUnit::kId && kernel_->get_kind() != Unit::Kind::linear) ||
        (iid == IAngularUnit::kId && kernel_->get_kind() != Unit::Kind::angular);
    return isWithheld ? NoInterface(object) : Implements::InternalQueryInterface(iid, object);
  }

  HRESULT get_Name(BSTR* name) override { return Answer(name, FromUtf8(kernel_->get_name())); }
  HRESULT get_FactoryCode(int32_t* code) override { return Answer(code, kernel_->get_code()); }
  HRESULT get_ConversionFactor(double* factor) override {
    return Answer(factor, kernel_->get_factor());
  }
  HRESULT get_MetersPerUnit(double* meters) override { return get_ConversionFactor(meters); }
  HRESULT get_RadiansPerUnit(double* radians) override { return get_ConversionFactor(radians); }

 private:
  Frondel::Smart_ptr<const Unit> kernel_;
};

class UnitConverter final : public Implements<IUnitConverter> {
 public:
  HRESULT ConvertUnits(double value, qeltUnits from, qeltUnits to, double* converted) override {
    RETURN_IF_FAILED(ClearOut(converted));
    // Besides refusing odd values, this range keeps the index into `kCodes` within the table.
    if (std::min(from, to) < qeltUnknownUnits || std::max(from, to) > qeltDecimeters) {
      return E_INVALIDARG;
    }
    // An unknown unit on either side is no error: the value comes back unchanged.
    if (from == qeltUnknownUnits || to == qeltUnknownUnits) return Answer(converted, value);
    // Goes by way of metres: 2 of a unit of 1000 metres, in a unit of 0.5 metres, is 2 * 1000 /
    // 0.5 = 4000.
    return Answer(converted, value * MetersPer(from) / MetersPer(to));
  }

 private:
  static double MetersPer(qeltUnits unit) {
    // A fixed length, so conversions to and from decimal degrees take no account of latitude.
    constexpr double kMetersPerDegree = 111194.87222222223;
    // The kernel's codes, in the order of `qeltUnits` from inches on.
    constexpr std::array kCodes{109008, 109016, 9002, 9096, 9093, 9030,
                                1025,   1033,   9001, 9036, 9102, 109005};
    if (unit == qeltDecimalDegrees) return kMetersPerDegree;
    return Unit::create(kCodes[unit - qeltInches])->get_factor();
  }
};

class AngularConverter final : public Implements<IAngularConverter> {
 public:
  HRESULT SetAngle(double angle, qeltDirectionType type, qeltDirectionUnits units) override {
    // A NaN or an infinity would stay in the state and spoil later answers.
    if (!AreKnown(type, units) || !std::isfinite(angle)) return E_INVALIDARG;
    // Kept in turns and not yet reduced to one turn: a north azimuth of 450 degrees is 1.25 turns
    // and is stored as 0.25 - 1.25 = -1.
    polarTurns_ = Convert(angle / FullTurn(units), type);
    return S_OK;
  }

  HRESULT GetAngle(qeltDirectionType type, qeltDirectionUnits units, double* angle) override {
    RETURN_IF_FAILED(ClearOut(angle));
    if (!AreKnown(type, units)) return E_INVALIDARG;
    const double turns = Convert(polarTurns_, type);
    // `floor` brings negative turns into range too: -0.25 becomes 0.75, which is 270 degrees.
    const double part = turns - std::floor(turns);
    // For a tiny negative number such as -1e-20 the subtraction rounds to exactly 1, and 0 is
    // answered instead of a full turn.
    return Answer(angle, part < 1 ? part * FullTurn(units) : 0);
  }

 private:
  static bool AreKnown(qeltDirectionType type, qeltDirectionUnits units) {
    return type >= qeltDirectionNorthAzimuth && type <= qeltDirectionPolar &&
           (units == qeltDirectionDegrees || units == qeltDirectionRadians);
  }

  static double FullTurn(qeltDirectionUnits units) {
    return units == qeltDirectionDegrees ? 360 : 2 * std::numbers::pi;
  }

  /// From a type to polar, and just as well back.
  static double Convert(double turns, qeltDirectionType type) {
    if (type == qeltDirectionPolar) return turns;
    // Subtracting from a constant undoes itself, so one formula serves both directions: a north
    // azimuth of 0.1 turns is 0.15 polar, and 0.25 - 0.15 is 0.1 again.
    return (type == qeltDirectionNorthAzimuth ? 0.25 : 0.75) - turns;
  }

  double polarTurns_ = 0;
};

const auto kUnitConverterRegistered = RegisterClass<UnitConverter>(kUnitConverterClass);
const auto kAngularConverterRegistered = RegisterClass<AngularConverter>(kAngularConverterClass);

}  // namespace

IUnitPtr NewUnit(Frondel::Smart_ptr<const Unit> kernel) {
  return IUnitPtr(MakeObject<UnitObject>(std::move(kernel)));
}

}  // namespace morvath
