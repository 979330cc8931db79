#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "morvath/platform/frondel/coordinates.h"
#include "morvath/platform/frondel/projection/unit.h"

struct PJconsts;

namespace morvath::QELT::Frondel {

class Coordinate_system;
/// Null stands for the unknown system.
using Coordinate_system_ptr = Smart_ptr<const Coordinate_system>;

/// What coordinates mean. X is always the longitude or easting, whatever order the definition gives
/// its axes. It never changes, and may be shared between threads.
class Coordinate_system {
 public:
  enum class Kind { geographic, projected, vertical };

  /// What a code or a text defines: a compound system has both.
  struct Parts {
    Coordinate_system_ptr horizontal;
    Coordinate_system_ptr vertical;
  };

  /// By EPSG code, where 102100 means 3857, or by well-known text. They throw for anything that is
  /// not a system of the kinds above. Definitions that were read before come from a cache.
  static Parts from_code(int32_t code);
  static Parts from_text(std::string_view text);

  /// Whether coordinates mean the same in both, whatever the names. Either may be null.
  static bool same(const Coordinate_system_ptr& a, const Coordinate_system_ptr& b);

  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  const std::string& text() const { return text_; }
  const Smart_ptr<const Unit>& unit() const { return unit_; }
  /// The code that the system was defined by; 0 when only its text defines it.
  int32_t defining_code() const { return defining_code_; }
  /// That, or else the code of a registered system that is the same, or else 0.
  int32_t code() const;

  /// These are not for a vertical system.
  const std::string& datum_name() const { return datum_name_; }
  double semi_major_axis() const { return semi_major_axis_; }
  double flattening() const { return flattening_; }
  /// The system that a projected one is drawn from; null for any other.
  const Coordinate_system_ptr& base() const { return base_; }

  /// The calling thread's object of PROJ, with its axes as defined.
  std::shared_ptr<PJconsts> object() const;
  /// Different for each system of the process.
  const std::string& key() const { return key_; }

 private:
  Coordinate_system(const std::shared_ptr<PJconsts>& object, int32_t code, std::string text);

  /// `text` may be empty.
  static Parts describe(const std::shared_ptr<PJconsts>& object, std::string text);

  Kind kind_ = Kind::geographic;
  int32_t defining_code_;
  std::string key_;
  std::string name_;
  std::string text_;
  Smart_ptr<const Unit> unit_;
  std::string datum_name_;
  double semi_major_axis_ = 0;
  double flattening_ = 0;
  Coordinate_system_ptr base_;
  mutable std::once_flag identified_;
  mutable int32_t identified_code_ = 0;
};

/// The system itself when it is geographic, else its base.
inline const Coordinate_system_ptr& geographic_of(const Coordinate_system_ptr& system) {
  return system && system->base() ? system->base() : system;
}

/// The kinds that `zp_factory_codechange_lookup` tells apart.
enum zp_object_kind : int32_t {
  zp_kind_unknown = 0,
  zp_kind_geographic = 1,
  zp_kind_projected = 2,
  zp_kind_vertical = 8,
};

struct zp_code_record {
  int32_t kind = 0;
  int32_t code = 0;
};

/// Finds the older and the current code of a system that has had two, by either. -1 when it has
/// had only one, else 0. Either record may be null.
int32_t zp_factory_codechange_lookup(int32_t kind, int32_t code, zp_code_record* older,
                                     zp_code_record* current);

}  // namespace morvath::QELT::Frondel
