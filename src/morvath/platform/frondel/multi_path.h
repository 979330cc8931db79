#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morvath/platform/frondel/multi_vertex.h"
#include "morvath/platform/frondel/segment.h"

namespace morvath::QELT::Frondel {

/// The curve of the segment that starts at a vertex.
struct Placed_curve {
  int32_t start = 0;
  Curve curve;

  bool operator==(const Placed_curve&) const = default;
};

/// Paths of segments: a polyline or a polygon. A segment is known by the vertex it starts at. A
/// closed path holds its first vertex again as its last.
class Multi_path : public Multi_part_geometry {
 public:
  class Segment_iterator;

  bool is_closed_path(int32_t path) const;
  /// Repeats the first vertex of each path at its end, unless it is there.
  void close_all_paths();

  int32_t get_segment_count() const { return get_point_count() - get_path_count(); }
  /// `start` is not the last vertex of its path.
  Segment get_segment(int32_t start) const;
  /// The vertex at which the segment starts that has this number, counting through all paths.
  int32_t get_segment_start(int32_t number) const;
  Segment_iterator query_segment_iterator() const;
  /// An iterator within the vertex's path, whose next segment starts at the vertex.
  Segment_iterator query_segment_iterator_at_vertex(int32_t index) const;

  bool has_non_linear_segments() const { return !curves_.empty(); }
  /// In the order of their starts.
  std::span<const Placed_curve> curves() const { return curves_; }
  /// Bends or straightens the segment that starts at a vertex.
  void set_curve(int32_t start, const Curve& curve);

  void start_path(const Vertex& vertex) override { Multi_part_geometry::start_path(vertex); }
  void start_path(double x, double y) { start_path(Vertex{{x, y}}); }
  void line_to(const Vertex& vertex) { add_vertex(vertex); }
  void line_to(double x, double y) { add_vertex({{x, y}}); }
  /// Without `start_new_path`, a gap between the last path and the segment is bridged by a line.
  void add_segment(const Segment& segment, bool start_new_path);
  /// These add new paths, and make this geometry aware of all that the source is aware of.
  void add_path(const Multi_path& source, int32_t path, bool reverse = false);
  void add(const Multi_path& source, bool reverse = false);
  /// Adds the rectangle as a clockwise ring whose vertices span the envelope's Z and M ranges.
  void add_envelope(const Envelope& envelope);

  void reverse_path(int32_t path);
  /// Reverses each path, and their order.
  void reverse();

  double calculate_path_length_2D(int32_t path) const;
  /// Positive when the path runs clockwise. One that is open counts as closed by a line.
  double calculate_ring_area_2D(int32_t path) const;

  std::span<int32_t> reset_paths(int32_t paths, int32_t count) override;
  void remove_path(int32_t path) override;
  Envelope_2D get_extent() const override;
  double calculate_length_2D() const override;
  void apply_transformation(const Transformation_2D& transformation) override;

 private:
  bool has_same_content(const Geometry& other) const override;
  /// The index in `curves_` of the first curve that starts at the vertex or after it.
  size_t first_curve_from(int32_t start) const;
  std::span<const Placed_curve> curves_of(int32_t path) const;

  std::vector<Placed_curve> curves_;
};

/// Walks a multipath, which must stay as it is meanwhile:
///
///     auto segments = line.query_segment_iterator();
///     while (segments.next_path()) {
///       while (segments.has_next_segment()) Use(segments.next_segment());
///     }
class Multi_path::Segment_iterator {
 public:
  explicit Segment_iterator(const Multi_path& paths, int32_t path = -1, int32_t next = 0)
      : paths_(&paths), path_(path), next_(next) {}

  void reset_to_first_path() { path_ = -1; }
  bool next_path() {
    if (path_ + 1 >= paths_->get_path_count()) return false;
    next_ = paths_->get_path_start(++path_);
    return true;
  }
  bool has_next_segment() const { return path_ >= 0 && next_ + 1 < paths_->get_path_end(path_); }
  Segment next_segment() { return paths_->get_segment(next_++); }

  /// These tell of the segment handed out last.
  int32_t get_path_index() const { return path_; }
  int32_t get_start_point_index() const { return next_ - 1; }
  bool is_first_segment_in_path() const { return next_ - 1 == paths_->get_path_start(path_); }
  bool is_last_segment_in_path() const { return !has_next_segment(); }

 private:
  const Multi_path* paths_;
  int32_t path_;
  int32_t next_;
};

class Polyline final : public Multi_path {
 public:
  Geometry_type get_geometry_type() const override { return Geometry_type::polyline; }
};

/// Outer rings run clockwise, holes counter-clockwise.
class Polygon final : public Multi_path {
 public:
  Geometry_type get_geometry_type() const override { return Geometry_type::polygon; }

  bool is_exterior_ring(int32_t ring) const { return calculate_ring_area_2D(ring) > 0; }

  int32_t vertex_count() const override;
  double calculate_area_2D() const override;
  /// Mirroring reverses the rings, so that outer ones stay outer.
  void apply_transformation(const Transformation_2D& transformation) override;
};

/// The area within the points, positive when they run clockwise.
double ring_area(std::span<const Point_2D> ring);

}  // namespace morvath::QELT::Frondel
