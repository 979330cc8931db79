#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "morvath/platform/frondel/geometry.h"

namespace morvath::QELT::Frondel {

/// A set of shape types below 64, one bit for each.
constexpr uint64_t shape_type_set(std::initializer_list<int> types) {
  uint64_t set = 0;
  for (const int type : types) set |= uint64_t{1} << type;
  return set;
}

/// The word that a shape buffer begins with: a type in the low byte, and flags.
struct Shape_type {
  static constexpr uint32_t kHasZ = 1u << 31;
  static constexpr uint32_t kHasM = 1u << 30;
  static constexpr uint32_t kHasCurves = 1u << 29;
  static constexpr uint32_t kHasIds = 1u << 28;
  static constexpr uint32_t kHasNormals = 1u << 27;
  static constexpr uint32_t kHasTextures = 1u << 26;
  static constexpr uint32_t kHasMaterials = 1u << 24;

  uint32_t word = 0;

  constexpr uint8_t basic() const { return word & 0xFF; }
  constexpr bool is_null() const { return basic() == 0; }
  constexpr bool has_z() const { return word & kHasZ || is_any_of(kTypesWithZ); }
  constexpr bool has_m() const { return word & kHasM || is_any_of(kTypesWithM); }
  /// Whether a shape of the type may end before its M values: the format leaves them out of the
  /// types with Z whose M its number implies.
  constexpr bool has_optional_m() const {
    return !(word & kHasM) && is_any_of(kTypesWithOptionalM);
  }
  constexpr bool has_curves() const { return word & kHasCurves; }
  constexpr bool has_ids() const { return word & kHasIds; }
  constexpr bool has_normals() const { return word & kHasNormals; }
  constexpr bool has_textures() const { return word & kHasTextures; }
  constexpr bool has_materials() const { return word & kHasMaterials; }
  /// A multipatch as the format lays it out: after its Z values only its measures, when the type
  /// has them, and none of the sections of the type that takes flags.
  constexpr bool is_plain_multi_patch() const { return basic() == 31 || basic() == 32; }
  constexpr Vertex_description description() const { return {has_z(), has_m(), has_ids()}; }

  /// `unknown` for the null shape too.
  constexpr Geometry_type geometry_type() const {
    if (is_any_of(kPointTypes)) return Geometry_type::point;
    if (is_any_of(kMultipointTypes)) return Geometry_type::multi_point;
    if (is_any_of(kPolylineTypes)) return Geometry_type::polyline;
    if (is_any_of(kPolygonTypes)) return Geometry_type::polygon;
    return is_any_of(kMultiPatchTypes) ? Geometry_type::multi_patch : Geometry_type::unknown;
  }

 private:
  // Sets of types, one bit for each, worked out once: every shape asks.
  static constexpr uint64_t kTypesWithZ =
      shape_type_set({9, 10, 11, 13, 15, 18, 19, 20, 31, 32, 54});
  static constexpr uint64_t kTypesWithM = shape_type_set({11, 13, 15, 18, 21, 23, 25, 28, 31});
  static constexpr uint64_t kTypesWithOptionalM = shape_type_set({11, 13, 15, 18, 31});
  static constexpr uint64_t kPointTypes = shape_type_set({1, 9, 11, 21, 52});
  static constexpr uint64_t kMultipointTypes = shape_type_set({8, 18, 20, 28, 53});
  static constexpr uint64_t kPolylineTypes = shape_type_set({3, 10, 13, 23, 50});
  static constexpr uint64_t kPolygonTypes = shape_type_set({5, 15, 19, 25, 51});
  static constexpr uint64_t kMultiPatchTypes = shape_type_set({31, 32, 54});

  constexpr bool is_any_of(uint64_t set) const { return basic() < 64 && (set >> basic() & 1); }
};

/// Shapefiles and the older packed form write a missing measure as a very low number.
constexpr double measure_of(double stored) { return stored < -1e38 ? kNaN : stored; }

/// The bytes that follow a curve's start and type in a shape buffer.
constexpr size_t curve_payload_size(uint32_t segment_type) {
  return segment_type == 1 ? 20 : segment_type == 4 ? 32 : segment_type == 5 ? 44 : 0;
}

}  // namespace morvath::QELT::Frondel
