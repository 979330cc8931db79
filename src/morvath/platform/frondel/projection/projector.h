#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "morvath/platform/frondel/geometry.h"
#include "morvath/platform/frondel/projection/coordinate_system.h"

namespace morvath::QELT::Frondel {

/// The way from the geographic coordinates of one datum to those of another.
struct Geographic_transformation {
  int32_t code = 0;  ///< 0 when only the text defines it
  std::string name;
  std::string text;
  Coordinate_system_ptr from;
  Coordinate_system_ptr to;

  /// They throw for anything but an operation between two geographic systems.
  static Geographic_transformation create(int32_t code);
  static Geographic_transformation create(std::string_view text);
};

/// A transformation, and the way it is to be run.
struct Datum_shift {
  Geographic_transformation transformation;
  bool is_reversed = false;
};

/// The most accurate transformation that can be run here, for data in an extent of `from`, which
/// may be empty. None when the systems share a datum, or when no way between them is known.
std::optional<Datum_shift> find_datum_shift(const Coordinate_system_ptr& from,
                                            const Coordinate_system_ptr& to,
                                            const Envelope_2D& extent);

/// Converts coordinates between two known systems, on the thread that made it. Each thread sets up
/// the way between a pair once, so making a projector again is cheap.
class Projector {
 public:
  /// Without a transformation, PROJ chooses how to cross between datums.
  Projector(const Coordinate_system_ptr& from, const Coordinate_system_ptr& to,
            const Geographic_transformation* transformation = nullptr, bool is_reversed = false);

  /// Makes it convert Z too.
  void set_vertical_systems(const Coordinate_system& from, const Coordinate_system& to);

  bool is_identity() const { return steps_.empty() && !vertical_; }

  /// Empty points stay empty. Throws, with some points converted, when one has no image.
  void project(std::span<Point_2D> points) const;
  /// The extent of what can be converted of the rectangle; throws when nothing can.
  Envelope_2D project(const Envelope_2D& extent) const;
  /// Curves are densified. Throws, and changes nothing, when a vertex has no image.
  void project(Geometry& geometry) const;

 private:
  struct Step {
    std::shared_ptr<PJconsts> operation;
    bool is_reversed = false;
  };

  void add_step(const Coordinate_system_ptr& from, const Coordinate_system_ptr& to);
  /// Not finite when the point has no image.
  Point_2D convert(Point_2D point) const;
  double convert_z(Point_2D point, double z) const;
  void project_envelope(Envelope& envelope) const;
  void project_vertices(Geometry& geometry) const;

  Coordinate_system_ptr from_;
  std::vector<Step> steps_;
  std::shared_ptr<PJconsts> vertical_;
};

/// The area for which a projected system is meant, in its own coordinates. For one that names no
/// area, the image of the world.
Envelope_2D horizon_of(const Coordinate_system_ptr& projected);

}  // namespace morvath::QELT::Frondel
