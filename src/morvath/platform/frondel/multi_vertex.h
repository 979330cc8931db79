#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morvath/platform/frondel/geometry.h"

namespace morvath::QELT::Frondel {

/// Vertices in flat arrays. The arrays of Z, M and ids exist only once they hold a value. Indexes
/// are the caller's to keep in range.
class Multi_vertex_geometry : public Geometry {
 public:
  int32_t get_point_count() const { return static_cast<int32_t>(xy_.size()); }
  Point_2D get_xy(int32_t index) const { return xy_[index]; }
  Point_3D get_xyz(int32_t index) const { return get_vertex(index).xyz(); }
  double get_z(int32_t index) const { return z_.empty() ? kNaN : z_[index]; }
  double get_m(int32_t index) const { return m_.empty() ? kNaN : m_[index]; }
  int32_t get_id(int32_t index) const { return ids_.empty() ? 0 : ids_[index]; }
  Vertex get_vertex(int32_t index) const {
    return {xy_[index], get_z(index), get_m(index), get_id(index)};
  }
  Point get_point_by_val(int32_t index) const { return {get_vertex(index), get_description()}; }
  void set_vertex(int32_t index, const Vertex& vertex);

  std::span<const Point_2D> xy() const { return xy_; }
  /// Each has one element for each vertex, and is valid until vertices are added or removed.
  std::span<Point_2D> edit_xy() { return xy_; }
  std::span<double> edit_z();
  std::span<double> edit_m();
  std::span<int32_t> edit_ids();

  /// Adds a vertex at the end of the last part, which is begun if there is none.
  virtual void add_vertex(const Vertex& vertex);

  bool is_empty() const override { return xy_.empty(); }
  void set_empty() override;
  int32_t vertex_count() const override { return get_point_count(); }
  Envelope_2D get_extent() const override { return Envelope_2D::of(xy_); }
  Interval get_z_range() const override { return Interval::of(z_); }
  Interval get_m_range() const override { return Interval::of(m_); }
  void apply_transformation(const Transformation_2D& transformation) override;

 protected:
  bool has_same_content(const Geometry& other) const override;

  /// Replaces the vertices by `count` empty ones, in the memory that is there.
  void reset_vertices(int32_t count);
  void remove_vertices(int32_t begin, int32_t end);
  void reverse_vertices(int32_t begin, int32_t end);

 private:
  /// Calls `action` with each of the arrays that exist.
  template <class Action>
  void for_each_array(Action action);

  std::vector<Point_2D> xy_;
  std::vector<double> z_;
  std::vector<double> m_;
  std::vector<int32_t> ids_;
};

class Multi_point final : public Multi_vertex_geometry {
 public:
  Geometry_type get_geometry_type() const override { return Geometry_type::multi_point; }

  /// These make the multipoint aware of what they add.
  void add(const Point& point);
  void add(double x, double y, double z) { add(Point(x, y, z)); }
  /// The vertices from `begin` up to `end`; -1 is the end of them all.
  void add(const Multi_vertex_geometry& source, int32_t begin = 0, int32_t end = -1);

  using Multi_vertex_geometry::remove_vertices;
  using Multi_vertex_geometry::reset_vertices;
};

/// Vertices in runs, each of at least one: the paths of a multipath, the patches of a multipatch.
class Multi_part_geometry : public Multi_vertex_geometry {
 public:
  int32_t get_path_count() const { return static_cast<int32_t>(starts_.size()); }
  int32_t get_path_start(int32_t path) const { return starts_[path]; }
  /// One past the last vertex.
  int32_t get_path_end(int32_t path) const {
    return path + 1 < get_path_count() ? starts_[path + 1] : get_point_count();
  }
  int32_t get_path_size(int32_t path) const { return get_path_end(path) - get_path_start(path); }
  int32_t get_path_of_vertex(int32_t index) const;
  std::span<const int32_t> path_starts() const { return starts_; }
  std::span<const Point_2D> path_xy(int32_t path) const {
    return xy().subspan(get_path_start(path), get_path_size(path));
  }

  /// Replaces everything by `count` empty vertices in `paths` parts. The caller fills the span with
  /// their starts, rising from 0 and below `count`.
  virtual std::span<int32_t> reset_paths(int32_t paths, int32_t count);
  virtual void start_path(const Vertex& vertex);
  virtual void remove_path(int32_t path);

  void add_vertex(const Vertex& vertex) override;
  void set_empty() override { reset_paths(0, 0); }

 protected:
  bool has_same_content(const Geometry& other) const override;

 private:
  std::vector<int32_t> starts_;
};

/// Aware of all that either is aware of.
inline Vertex_description merged(Vertex_description a, Vertex_description b) {
  return {a.has_z || b.has_z, a.has_m || b.has_m, a.has_id || b.has_id};
}

}  // namespace morvath::QELT::Frondel
