/*
 * Holds vertices as parallel arrays that are indexed alike. `xy_` sets the length; the arrays of
 * Z, M and ids are either empty or just as long, and are created when a value first needs them.
 * Parts are runs of vertices given by their rising starts, each run ending where the next begins.
 * Appending grows `xy_` first and lets set_vertex bring the others up to it.
 */
#include "morvath/platform/frondel/multi_vertex.h"

#include <algorithm>
#include <limits>

namespace morvath::QELT::Frondel {

// Changes to a range of vertices go through here, so that the arrays stay aligned.
template <class Action>
void Multi_vertex_geometry::for_each_array(Action action) {
  action(xy_);
  if (!z_.empty()) action(z_);
  if (!m_.empty()) action(m_);
  if (!ids_.empty()) action(ids_);
}

// Asking for the span is enough to create the array. Vertices without a value get NaN, which is
// what get_z reported for them before.
std::span<double> Multi_vertex_geometry::edit_z() {
  z_.resize(xy_.size(), kNaN);
  return z_;
}

std::span<double> Multi_vertex_geometry::edit_m() {
  m_.resize(xy_.size(), kNaN);
  return m_;
}

std::span<int32_t> Multi_vertex_geometry::edit_ids() {
  ids_.resize(xy_.size());
  return ids_;
}

void Multi_vertex_geometry::set_vertex(int32_t index, const Vertex& vertex) {
  xy_[index] = vertex.xy;
  // A NaN creates no array but is written to one that exists. Setting Z to 5 on the second of
  // three vertices without Z gives {NaN, 5, NaN}.
  if (!z_.empty() || !std::isnan(vertex.z)) edit_z()[index] = vertex.z;
  if (!m_.empty() || !std::isnan(vertex.m)) edit_m()[index] = vertex.m;
  if (!ids_.empty() || vertex.id != 0) edit_ids()[index] = vertex.id;
}

void Multi_vertex_geometry::add_vertex(const Vertex& vertex) {
  // Counts and indexes are int32_t; the check comes before anything is changed.
  if (get_point_count() == std::numeric_limits<int32_t>::max()) {
    throw Geometry_exception(Failure::invalid_argument, "The geometry has too many vertices.");
  }
  xy_.emplace_back();
  set_vertex(get_point_count() - 1, vertex);
}

void Multi_vertex_geometry::set_empty() { reset_vertices(0); }

void Multi_vertex_geometry::apply_transformation(const Transformation_2D& transformation) {
  for (Point_2D& point : xy_) point = transformation.apply(point);
}

bool Multi_vertex_geometry::has_same_content(const Geometry& geometry) const {
  const auto& other = static_cast<const Multi_vertex_geometry&>(geometry);
  if (get_point_count() != other.get_point_count()) return false;
  // Comparing whole vertices makes a missing array equivalent to one holding only the default
  // values.
  for (int32_t i = 0; i < get_point_count(); ++i) {
    if (!same_vertex(get_vertex(i), other.get_vertex(i))) return false;
  }
  return true;
}

void Multi_vertex_geometry::reset_vertices(int32_t count) {
  for_each_array([](auto& values) { values.clear(); });
  xy_.resize(count);
}

void Multi_vertex_geometry::remove_vertices(int32_t begin, int32_t end) {
  for_each_array([=](auto& values) { values.erase(values.begin() + begin, values.begin() + end); });
}

void Multi_vertex_geometry::reverse_vertices(int32_t begin, int32_t end) {
  for_each_array([=](auto& values) { std::reverse(values.begin() + begin, values.begin() + end); });
}

void Multi_point::add(const Point& point) {
  set_description(merged(get_description(), point.get_description()));
  add_vertex(point.vertex());
}

void Multi_point::add(const Multi_vertex_geometry& source, int32_t begin, int32_t end) {
  set_description(merged(get_description(), source.get_description()));
  // The end is fixed before the loop, so a multipoint can be added to itself.
  if (end < 0) end = source.get_point_count();
  for (int32_t i = begin; i < end; ++i) add_vertex(source.get_vertex(i));
}

int32_t Multi_part_geometry::get_path_of_vertex(int32_t index) const {
  // With starts {0, 4, 7}, vertex 4 finds the start 7 at position 2 and so belongs to part 1.
  return static_cast<int32_t>(std::ranges::upper_bound(starts_, index) - starts_.begin()) - 1;
}

std::span<int32_t> Multi_part_geometry::reset_paths(int32_t paths, int32_t count) {
  reset_vertices(count);
  starts_.assign(paths, 0);
  return starts_;
}

void Multi_part_geometry::start_path(const Vertex& vertex) {
  // The call names the base class on purpose: the virtual add_vertex would call start_path again
  // while there are no parts, without end.
  Multi_vertex_geometry::add_vertex(vertex);
  starts_.push_back(get_point_count() - 1);
}

void Multi_part_geometry::add_vertex(const Vertex& vertex) {
  // start_path is virtual, so a derived class also records its own data for a part begun this way.
  starts_.empty() ? start_path(vertex) : Multi_vertex_geometry::add_vertex(vertex);
}

void Multi_part_geometry::remove_path(int32_t path) {
  // The size is taken while the starts are intact. Removing the first part from starts {0, 4, 7}
  // leaves {4, 7}, which become {0, 3}.
  const int32_t size = get_path_size(path);
  remove_vertices(get_path_start(path), get_path_end(path));
  starts_.erase(starts_.begin() + path);
  for (int32_t& start : std::span(starts_).subspan(path)) start -= size;
}

bool Multi_part_geometry::has_same_content(const Geometry& other) const {
  return starts_ == static_cast<const Multi_part_geometry&>(other).starts_ &&
         Multi_vertex_geometry::has_same_content(other);
}

}  // namespace morvath::QELT::Frondel
