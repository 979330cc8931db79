#pragma once

// Walking a multipath segment by segment, with the positions of each segment's ends. For the
// algorithms of this folder only.

#include <algorithm>

#include "morvath/platform/frondel/multi_path.h"

namespace morvath::QELT::Frondel {

/// A segment with the positions of its ends.
struct Stretch {
  Segment segment;
  double from = 0;
  double to = 0;
  bool starts_path = true;

  double t_at(double position) const {
    if (position <= from) return 0;
    return position >= to ? 1 : segment.length_to_t(position - from);
  }
};

/// Visits the segments until `visit` answers false, and answers the last one visited. Paths of one
/// vertex count as segments of no length.
template <class Visit>
Stretch walk(const Multi_path& paths, Visit visit) {
  if (paths.is_empty()) throw Geometry_exception(Failure::invalid_argument, "The curve is empty.");
  Stretch stretch;
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    const int32_t start = paths.get_path_start(path);
    const int32_t last = paths.get_path_end(path) - 1;
    for (int32_t i = start; i < std::max(last, start + 1); ++i) {
      const Segment segment =
          i < last ? paths.get_segment(i) : Segment(paths.get_vertex(i), paths.get_vertex(i));
      stretch = {segment, stretch.to, stretch.to + segment.calculate_length_2D(), i == start};
      if (!visit(stretch)) return stretch;
    }
  }
  return stretch;
}

}  // namespace morvath::QELT::Frondel
