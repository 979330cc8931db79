/*
 * Answers questions about places along a multipath by handing callbacks to `walk`, which feeds
 * them the segments in order with their running positions and stops once a callback answers false.
 * Position lookups serve cuts too, when a cut meets no segment. An empty multipath makes `walk`
 * throw before any callback runs.
 */
#include "morvath/platform/frondel/algorithms/positions.h"

#include <algorithm>

#include "morvath/platform/frondel/algorithms/segment_walk.h"

namespace morvath::QELT::Frondel {
namespace {

Point_2D unit_tangent(const Segment& segment, double t) {
  const Point_2D tangent = segment.get_tangent(t);
  return tangent.length() > 0 ? tangent * (1 / tangent.length()) : tangent;
}

/// The place `beyond` the end with parameter `t`, which is negative before the start.
Vertex extend(const Segment& segment, double t, double beyond) {
  const Segment_type type = segment.get_curve().type;
  if (type == Segment_type::line || type == Segment_type::circular_arc) {
    return segment.get_vertex(t + segment.length_to_t(beyond));
  }
  // Only the place moves; Z, M and id stay those of the end.
  Vertex vertex = segment.get_vertex(t);
  vertex.xy = vertex.xy + unit_tangent(segment, t) * beyond;
  return vertex;
}

}  // namespace

Vertex vertex_at_position(const Multi_path& paths, double position, bool extend_start,
                          bool extend_end) {
  // Stops at the first segment that ends at or past the position: a negative one stops at the very
  // first segment, one past the total length is left with the last.
  const Stretch found = walk(paths, [&](const Stretch& stretch) { return stretch.to < position; });
  if (extend_start && position < 0) return extend(found.segment, 0, position);
  if (extend_end && position > found.to) return extend(found.segment, 1, position - found.to);
  return found.segment.get_vertex(found.t_at(position));
}

Nearest_place find_nearest_place(const Multi_path& paths, Point_2D point) {
  Nearest_place nearest{.distance = kNaN};
  walk(paths, [&](const Stretch& stretch) {
    const Segment& segment = stretch.segment;
    const double t = segment.get_closest_t(point);
    const Vertex vertex = segment.get_vertex(t);
    const double distance = Point_2D::distance(vertex.xy, point);
    // The distance starts as NaN, so this negated test accepts the first segment; on a tie the
    // earlier place stays.
    if (!(distance >= nearest.distance)) {
      nearest = {vertex, stretch.from + segment.t_to_length(t), distance,
                 segment.get_tangent(t).cross(point - vertex.xy) < 0};
    }
    return true;
  });
  return nearest;
}

Polyline cut_between_positions(const Multi_path& paths, double from, double to) {
  const double low = std::min(from, to);
  const double high = std::max(from, to);
  Polyline cut;
  cut.set_description(paths.get_description());
  walk(paths, [&](const Stretch& stretch) {
    if (low < high && stretch.to > low && stretch.from < high) {
      cut.add_segment(stretch.segment.cut(stretch.t_at(low), stretch.t_at(high)),
                      stretch.starts_path);
    }
    return stretch.to < high;
  });
  // Equal positions, or two beyond the same end, meet no segment. On a length of 20, a cut from 25
  // to 30 becomes a segment of no length at 20.
  if (cut.is_empty()) {
    const Vertex vertex = vertex_at_position(paths, low);
    cut.add_segment({vertex, vertex}, true);
  }
  if (to < from) cut.reverse();
  return cut;
}

Multi_point points_at_measure(const Multi_path& paths, double measure, double offset) {
  Multi_point points;
  points.set_description(paths.get_description());
  const auto add = [&](const Segment& segment, double t) {
    Vertex vertex = segment.get_vertex(t);
    vertex.xy = vertex.xy - unit_tangent(segment, t).left() * offset;
    vertex.m = measure;
    points.add_vertex(vertex);
  };
  walk(paths, [&](const Stretch& stretch) {
    const Segment& segment = stretch.segment;
    const double first = segment.get_start().m;
    const double last = segment.get_end().m;
    const double share = (measure - first) / (last - first);
    if (stretch.starts_path && first == measure) add(segment, 0);
    if (share > 0 && share < 1) add(segment, share);
    // Starts are added only where a path begins, as other starts repeat the end before. For 20
    // among measures 10, 20, 20, 30, the first two segments each add their end and the third adds
    // nothing.
    if (last == measure && (first != measure || stretch.to > stretch.from)) add(segment, 1);
    return true;
  });
  return points;
}

}  // namespace morvath::QELT::Frondel
