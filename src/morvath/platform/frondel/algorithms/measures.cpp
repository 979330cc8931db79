/*
 * Finds places on a multipath by measure, and cuts out the parts between two measures. Both
 * functions walk the segments in order and turn a measure into a share of the segment by linear
 * interpolation.
 */
#include "morvath/platform/frondel/algorithms/measures.h"

#include <algorithm>
#include <cmath>

#include "morvath/platform/frondel/algorithms/segment_walk.h"

namespace morvath::QELT::Frondel {

std::vector<double> positions_at_measure(const Multi_path& paths, double measure) {
  std::vector<double> positions;
  walk(paths, [&](const Stretch& stretch) {
    const Segment& segment = stretch.segment;
    const double first = segment.get_start().m;
    const double last = segment.get_end().m;
    // Infinite or not a number when both ends have the same measure, and then the test for an
    // inner place fails.
    const double share = (measure - first) / (last - first);
    if (stretch.starts_path && first == measure) positions.push_back(stretch.from);
    if (share > 0 && share < 1) positions.push_back(stretch.from + segment.t_to_length(share));
    // A vertex between two segments is reported by the one that ends there, so it counts once. A
    // segment of no length whose ends both have the measure adds nothing.
    if (last == measure && (first != measure || stretch.to > stretch.from)) {
      positions.push_back(stretch.to);
    }
    return true;
  });
  return positions;
}

Polyline cut_between_measures(const Multi_path& paths, double from_measure, double to_measure) {
  const double low = std::min(from_measure, to_measure);
  const double high = std::max(from_measure, to_measure);
  Polyline cut;
  cut.set_description(paths.get_description());
  // Whether the last piece added ended at the end of the segment before this one.
  bool open = false;
  walk(paths, [&](const Stretch& stretch) {
    const Segment& segment = stretch.segment;
    const double first = segment.get_start().m;
    const double last = segment.get_end().m;
    double begin = 0, end = 1;
    if (std::isnan(first) || std::isnan(last) || std::isnan(low) || std::isnan(high)) {
      // A begin beyond the end marks a segment with nothing to keep.
      begin = 2;
    } else if (first == last) {
      if (first < low || first > high) begin = 2;
    } else {
      const double at_low = (low - first) / (last - first);
      const double at_high = (high - first) / (last - first);
      // Min and max allow for falling measures: from 10 to 0, the range 4 to 6 gives the shares
      // 0.6 and 0.4, so 0.4 to 0.6 is kept.
      begin = std::max(0.0, std::min(at_low, at_high));
      end = std::min(1.0, std::max(at_low, at_high));
    }
    // A segment that only touches the range in one point is dropped, but one of constant measure
    // within it is kept whole.
    if (begin > end || (begin == end && first != last)) {
      open = false;
      return true;
    }
    cut.add_segment(segment.cut(begin, end), stretch.starts_path || !open || begin > 0);
    open = end == 1;
    return true;
  });
  return cut;
}

}  // namespace morvath::QELT::Frondel
