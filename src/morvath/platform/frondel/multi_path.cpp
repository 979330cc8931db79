/*
 * Edits and measures paths whose segments are straight unless an entry in `curves_` bends them.
 * That list is sorted by start vertex and holds no lines, so lookups are binary searches and an
 * empty list means that all segments are straight. Whatever moves, removes or reverses vertices
 * must therefore renumber the curves too, and does so while the base class still has the old
 * vertices and starts. Measurements take the straight chords first and then correct for the
 * curves.
 */
#include "morvath/platform/frondel/multi_path.h"

#include <algorithm>
#include <ranges>

namespace morvath::QELT::Frondel {

// Sums a fan of triangles around the first point, so the closing edge adds nothing and an open
// ring needs no special case. For (0,0), (0,1), (1,1), (1,0) the two triangles give 1 + 1, hence
// an area of 1. Fewer than three points give 0.
double ring_area(std::span<const Point_2D> ring) {
  double twice = 0;
  for (size_t i = 2; i < ring.size(); ++i) {
    twice += (ring[i] - ring[0]).cross(ring[i - 1] - ring[0]);
  }
  return twice / 2;
}

// Only X and Y are compared, and a single vertex does not count as closed.
bool Multi_path::is_closed_path(int32_t path) const {
  const auto points = path_xy(path);
  return points.size() > 1 && points.front() == points.back();
}

void Multi_path::close_all_paths() {
  // Most paths come closed, and are then left as they stand.
  bool all_closed = true;
  for (int32_t path = 0; all_closed && path < get_path_count(); ++path) {
    all_closed = is_closed_path(path);
  }
  if (all_closed) return;
  // The paths are rebuilt in a polyline, but only the Multi_path part is assigned back, so a
  // polygon remains a polygon.
  Polyline closed;
  closed.set_description(get_description());
  for (int32_t path = 0; path < get_path_count(); ++path) {
    closed.add_path(*this, path);
    if (!is_closed_path(path)) closed.add_vertex(get_vertex(get_path_start(path)));
  }
  *this = std::move(closed);
}

size_t Multi_path::first_curve_from(int32_t start) const {
  return std::ranges::lower_bound(curves_, start, {}, &Placed_curve::start) - curves_.begin();
}

std::span<const Placed_curve> Multi_path::curves_of(int32_t path) const {
  const size_t first = first_curve_from(get_path_start(path));
  return curves().subspan(first, first_curve_from(get_path_end(path)) - first);
}

Segment Multi_path::get_segment(int32_t start) const {
  const size_t found = first_curve_from(start);
  const bool curved = found < curves_.size() && curves_[found].start == start;
  return {get_vertex(start), get_vertex(start + 1), curved ? curves_[found].curve : Curve()};
}

// A path's start less its index is the number of segments before it. With starts {0, 4, 7} the
// paths begin at segments 0, 3 and 5; number 3 lies in the second path, so its vertex is 3 + 2 - 1
// = 4. Paths of one vertex are skipped.
int32_t Multi_path::get_segment_start(int32_t number) const {
  // Each path before the segment's own has one vertex that starts no segment.
  const auto starts = path_starts();
  // The element must come by reference, because its address gives the path's index.
  const auto later = std::ranges::partition_point(
      starts, [&](const int32_t& start) { return start - (&start - starts.data()) <= number; });
  return number + static_cast<int32_t>(later - starts.begin()) - 1;
}

Multi_path::Segment_iterator Multi_path::query_segment_iterator() const {
  return Segment_iterator(*this);
}

Multi_path::Segment_iterator Multi_path::query_segment_iterator_at_vertex(int32_t index) const {
  return Segment_iterator(*this, get_path_of_vertex(index), index);
}

// An old curve is erased first, and the new one goes in at the same place, which keeps the order.
// A line is just the absence of an entry.
void Multi_path::set_curve(int32_t start, const Curve& curve) {
  auto place = curves_.begin() + first_curve_from(start);
  if (place != curves_.end() && place->start == start) place = curves_.erase(place);
  if (curve.type != Segment_type::line) curves_.insert(place, {start, curve});
}

void Multi_path::add_segment(const Segment& segment, bool start_new_path) {
  // The gap is judged by X and Y alone; where they agree, the vertex already there serves as the
  // start and keeps its own Z, M and id.
  if (start_new_path || is_empty()) {
    start_path(segment.get_start());
  } else if (xy().back() != segment.get_start_xy()) {
    add_vertex(segment.get_start());
  }
  add_vertex(segment.get_end());
  // The segment starts at the last vertex but one, later than any curve before it, so appending
  // keeps the order.
  if (segment.is_curve()) curves_.push_back({get_point_count() - 2, segment.get_curve()});
}

void Multi_path::add_path(const Multi_path& source, int32_t path, bool reverse) {
  const int32_t begin = source.get_path_start(path);
  const int32_t end = source.get_path_end(path);
  // Moves curve starts from the source's numbering to this one: a path beginning at 5 there and at
  // 10 here has a shift of 5, and its curve at 6 lands at 11.
  const int32_t shift = get_point_count() - begin;
  // A copy, for the source may be this very geometry.
  const auto own = source.curves_of(path);
  const std::vector<Placed_curve> bends(own.begin(), own.end());

  set_description(merged(get_description(), source.get_description()));
  start_path(source.get_vertex(begin));
  for (int32_t i = begin + 1; i < end; ++i) add_vertex(source.get_vertex(i));
  for (const auto& [start, curve] : bends) curves_.push_back({start + shift, curve});
  if (reverse) reverse_path(get_path_count() - 1);
}

void Multi_path::add(const Multi_path& source, bool reverse) {
  // The count is read once, so that adding a geometry to itself ends after the paths it had at
  // first.
  for (int32_t path = 0, count = source.get_path_count(); path < count; ++path) {
    add_path(source, path, reverse);
  }
}

void Multi_path::add_envelope(const Envelope& envelope) {
  if (envelope.is_empty()) return;
  const auto [xmin, ymin, xmax, ymax] = envelope.get_extent();
  const Interval z = envelope.get_z_range();
  const Interval m = envelope.get_m_range();
  start_path({{xmin, ymin}, z.min, m.min});
  add_vertex({{xmin, ymax}, z.min, m.min});
  add_vertex({{xmax, ymax}, z.max, m.max});
  add_vertex({{xmax, ymin}, z.min, m.min});
  add_vertex({{xmin, ymin}, z.min, m.min});
}

void Multi_path::reverse_path(int32_t path) {
  const int32_t begin = get_path_start(path);
  const int32_t end = get_path_end(path);
  // The curves are turned before the vertices, since each is rebuilt from its old end points. In a
  // path of vertices 10 to 13, the segment starting at 10 will start at 12 and the one at 12 at
  // 10. The entries are then reversed to be in rising order again.
  const auto bends = std::span(curves_).subspan(first_curve_from(begin), curves_of(path).size());
  for (auto& [start, curve] : bends) {
    curve = Segment(get_vertex(start), get_vertex(start + 1), curve).reversed().get_curve();
    start = begin + (end - 2 - start);
  }
  std::ranges::reverse(bends);
  reverse_vertices(begin, end);
}

void Multi_path::reverse() {
  Polyline backward;
  backward.set_description(get_description());
  for (int32_t path = get_path_count() - 1; path >= 0; --path) backward.add_path(*this, path, true);
  *this = std::move(backward);
}

double Multi_path::calculate_path_length_2D(int32_t path) const {
  // The curves are used up in step with the vertices, so straight segments need no search.
  auto bends = curves_of(path);
  double length = 0;
  for (int32_t i = get_path_start(path), last = get_path_end(path) - 1; i < last; ++i) {
    if (bends.empty() || bends.front().start != i) {
      length += Point_2D::distance(get_xy(i), get_xy(i + 1));
    } else {
      length += get_segment(i).calculate_length_2D();
      bends = bends.subspan(1);
    }
  }
  return length;
}

double Multi_path::calculate_ring_area_2D(int32_t path) const {
  double area = ring_area(path_xy(path));
  // ring_area saw only the chords; each curve adds the area between itself and its chord.
  for (const auto& bend : curves_of(path)) area += get_segment(bend.start).calculate_bulge_area();
  return area;
}

std::span<int32_t> Multi_path::reset_paths(int32_t paths, int32_t count) {
  curves_.clear();
  return Multi_part_geometry::reset_paths(paths, count);
}

void Multi_path::remove_path(int32_t path) {
  const auto first = curves_.begin() + first_curve_from(get_path_start(path));
  // Curves of later paths move down by the size of the removed one: after a path of 4 vertices, a
  // start of 9 becomes 5. The base must come last, as the sizes are read from its starts.
  for (auto later = curves_.erase(first, first + curves_of(path).size()); later != curves_.end();
       ++later) {
    later->start -= get_path_size(path);
  }
  Multi_part_geometry::remove_path(path);
}

Envelope_2D Multi_path::get_extent() const {
  Envelope_2D extent = Multi_part_geometry::get_extent();
  // A curve can reach beyond its two end points, which are all that the base looks at.
  for (const auto& bend : curves_) extent.merge(get_segment(bend.start).get_extent());
  return extent;
}

double Multi_path::calculate_length_2D() const {
  double length = 0;
  for (int32_t path = 0; path < get_path_count(); ++path) length += calculate_path_length_2D(path);
  return length;
}

void Multi_path::apply_transformation(const Transformation_2D& transformation) {
  // get_segment needs the end points as they were, so the curves go before the vertices. A curve
  // that comes out as a line is dropped afterwards, outside the loop over the list.
  for (auto& [start, curve] : curves_) {
    curve = get_segment(start).transformed(transformation).get_curve();
  }
  std::erase_if(curves_, [](const auto& bend) { return bend.curve.type == Segment_type::line; });
  Multi_part_geometry::apply_transformation(transformation);
}

bool Multi_path::has_same_content(const Geometry& other) const {
  return curves_ == static_cast<const Multi_path&>(other).curves_ &&
         Multi_part_geometry::has_same_content(other);
}

int32_t Polygon::vertex_count() const {
  int32_t count = get_point_count();
  // The repeated last vertex of a closed ring is not counted: a square stored as 5 vertices has 4.
  for (int32_t ring = 0; ring < get_path_count(); ++ring) count -= is_closed_path(ring);
  return count;
}

// Holes have negative areas and so subtract themselves: 100 for an outer ring and -9 for its hole
// make 91.
double Polygon::calculate_area_2D() const {
  double area = 0;
  for (int32_t ring = 0; ring < get_path_count(); ++ring) area += calculate_ring_area_2D(ring);
  return area;
}

void Polygon::apply_transformation(const Transformation_2D& transformation) {
  Multi_path::apply_transformation(transformation);
  if (transformation.determinant() >= 0) return;
  for (int32_t ring = 0; ring < get_path_count(); ++ring) reverse_path(ring);
}

}  // namespace morvath::QELT::Frondel
