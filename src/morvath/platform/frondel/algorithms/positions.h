#pragma once

#include "morvath/platform/frondel/multi_path.h"

// A position on a multipath is the planar distance from its start along its segments; the gaps
// between its paths do not count. These functions throw for an empty multipath.

namespace morvath::QELT::Frondel {

/// A position beyond an end is that end, unless the segment there is to be extended: a circular
/// arc along its circle, any other along its tangent.
Vertex vertex_at_position(const Multi_path& paths, double position, bool extend_start = false,
                          bool extend_end = false);

struct Nearest_place {
  Vertex vertex;
  double position = 0;
  double distance = 0;
  bool is_on_right = false;  ///< of the point that was asked about
};

Nearest_place find_nearest_place(const Multi_path& paths, Point_2D point);

/// It runs backward when `to` is the lesser, and has no length when they are equal.
Polyline cut_between_positions(const Multi_path& paths, double from, double to);

/// The places that have the measure, in order, each moved to the right by the offset. A stretch of
/// constant measure gives its vertices.
Multi_point points_at_measure(const Multi_path& paths, double measure, double offset = 0);

}  // namespace morvath::QELT::Frondel
