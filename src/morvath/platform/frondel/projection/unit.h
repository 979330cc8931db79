#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "morvath/platform/frondel/frondel.h"

namespace morvath::QELT::Frondel {

/// A unit of length, angle or area.
class Unit {
 public:
  enum class Kind : int32_t { linear = 0, angular = 1, area = 2 };

  static constexpr int32_t kMeter = 9001;
  static constexpr int32_t kDegree = 9102;

  Unit(Kind kind, int32_t code, std::string name, double factor)
      : kind_(kind), code_(code), name_(std::move(name)), factor_(factor) {}

  /// Codes below 100000 are those of EPSG. Throws for a code that names no unit.
  static Smart_ptr<const Unit> create(int32_t code);
  /// Throws when the units are of different kinds.
  static double convert_units(double value, const Unit& from, const Unit& to);

  Kind get_kind() const { return kind_; }
  /// 0 when the unit has none.
  int32_t get_code() const { return code_; }
  const std::string& get_name() const { return name_; }
  /// Its size in metres, radians or square metres.
  double get_factor() const { return factor_; }

 private:
  Kind kind_;
  int32_t code_;
  std::string name_;
  double factor_;
};

struct Area_unit {
  /// The square of a unit of length. Throws for any other.
  static Smart_ptr<const Unit> create_from_linear_unit(const Unit& unit);
};

}  // namespace morvath::QELT::Frondel
