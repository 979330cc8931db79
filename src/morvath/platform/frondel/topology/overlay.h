#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morvath/platform/frondel/geometry_cursor.h"
#include "morvath/platform/frondel/multi_patch.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"

// Geometries made from geometries. A result is a multipoint, a polyline or a polygon, has no
// curves, and has the first operand's description, with Z and M taken from the operands' edges.
// The spatial reference gives the tolerance; without one there is none.

namespace morvath::QELT::Frondel {

struct Operator_intersection : Shared_operator<Operator_intersection> {
  static constexpr int32_t kPoints = 1;
  static constexpr int32_t kLines = 2;
  static constexpr int32_t kAreas = 4;

  /// One result, which may be empty, for each dimension of the mask, the lowest first.
  std::vector<Smart_ptr<Geometry>> execute(const Geometry& a, const Geometry& b,
                                           const Spatial_reference* reference,
                                           int32_t dimension_mask) const;
  /// The results of each input with the first geometry of `intersector`.
  Smart_ptr<Geometry_cursor> execute(Geometry_cursor& inputs, Geometry_cursor& intersector,
                                     const Spatial_reference* reference,
                                     int32_t dimension_mask) const;
};

struct Operator_union : Shared_operator<Operator_union> {
  /// Throws unless they have one dimension.
  Smart_ptr<Geometry> execute(const Geometry& a, const Geometry& b,
                              const Spatial_reference* reference) const;
  /// Throws for none.
  Smart_ptr<Geometry> execute(std::span<const Geometry* const> geometries,
                              const Spatial_reference* reference) const;
};

struct Operator_difference : Shared_operator<Operator_difference> {
  Smart_ptr<Geometry> execute(const Geometry& a, const Geometry& b,
                              const Spatial_reference* reference) const;
};

struct Operator_buffer : Shared_operator<Operator_buffer> {
  /// A polygon without Z and M. A negative distance shrinks an area.
  Smart_ptr<Geometry> execute(const Geometry& geometry, double distance) const;
};

struct Operator_cut : Shared_operator<Operator_cut> {
  struct Sides {
    Smart_ptr<Geometry> left;   ///< null when the line does not cut
    Smart_ptr<Geometry> right;  ///< null when the line does not cut
  };

  /// The pieces of a polyline or polygon that a polyline cuts it into: those to the left of the
  /// cutter, in its direction, and those to its right, each side one geometry of the subject's
  /// dimension. Pieces of a line that run along the cutter are on neither side. Throws for a
  /// cutter that is no line, and for a subject that is neither a line nor an area.
  Sides execute(const Geometry& subject, const Geometry& cutter,
                const Spatial_reference* reference) const;
};

/// Where polygons that should tile an area do not.
struct Operator_polygon_overlay : Shared_operator<Operator_polygon_overlay> {
  enum Option_flags : int32_t {
    overlaps = 1,  ///< covered by more than one
    gaps = 4,      ///< enclosed by them, and covered by none
  };

  /// One polygon for each connected area that is wider than the tolerance.
  Smart_ptr<Geometry_cursor> execute(Geometry_cursor& polygons, const Spatial_reference* reference,
                                     Option_flags option) const;
};

/// The area under a multipatch. Upright patches have none.
Polygon footprint(const Multi_patch& patches);

/// The nearest valid polygon: crossing rings are untangled, and overlapping areas united.
Polygon made_valid(const Polygon& polygon, double tolerance);

}  // namespace morvath::QELT::Frondel
