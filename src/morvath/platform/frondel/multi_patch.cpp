/*
 * Keeps the words, normals and textures of the patches in step with the vertices and part starts
 * that the base class holds. Adding goes through start_path and add_vertex, which let the base
 * store the vertex first and then extend the arrays beside it. Removing runs the other way round:
 * the base comes last, since its starts tell which entries to drop.
 */
#include "morvath/platform/frondel/multi_patch.h"

#include <cmath>

namespace morvath::QELT::Frondel {
namespace {

// With starts {0, 4, 7} and a count of 9, removing patch 1 drops entries 4 to 6 and leaves starts
// {0, 4} and a count of 6.
void remove_texture(Multi_patch::Textures& textures, size_t patch) {
  auto& [dimension, count, starts, coordinates] = textures;
  const int64_t begin = starts[patch];
  const int64_t end = patch + 1 < starts.size() ? starts[patch + 1] : count;
  coordinates.erase(coordinates.begin() + begin * dimension, coordinates.begin() + end * dimension);
  count -= end - begin;
  starts.erase(starts.begin() + patch);
  for (int32_t& start : std::span(starts).subspan(patch)) start -= end - begin;
}

}  // namespace

void Multi_patch::add_patch(Patch_type type, const Multi_vertex_geometry& vertices) {
  const int32_t count = vertices.get_point_count();
  if (count == 0) return;
  start_path(vertices.get_vertex(0));
  // start_path has just pushed the word of a triangle strip, so the type asked for replaces it.
  words_.back() = static_cast<int32_t>(type);
  for (int32_t i = 1; i < count; ++i) add_vertex(vertices.get_vertex(i));
}

std::span<int32_t> Multi_patch::reset_paths(int32_t paths, int32_t count) {
  words_.assign(paths, 0);
  appearance_ = {};
  return Multi_part_geometry::reset_paths(paths, count);
}

void Multi_patch::start_path(const Vertex& vertex) {
  Multi_part_geometry::start_path(vertex);
  words_.push_back(static_cast<int32_t>(Patch_type::triangle_strip));
  // The new patch has no texture coordinates yet: its range begins and ends at the present count.
  if (auto& textures = appearance_.textures) textures->starts.push_back(textures->count);
  pad_normals();
}

void Multi_patch::add_vertex(const Vertex& vertex) {
  Multi_part_geometry::add_vertex(vertex);
  pad_normals();
}

void Multi_patch::pad_normals() {
  if (appearance_.normals) appearance_.normals->resize(get_point_count());
}

void Multi_patch::remove_path(int32_t patch) {
  if (auto& normals = appearance_.normals) {
    normals->erase(normals->begin() + get_path_start(patch),
                   normals->begin() + get_path_end(patch));
  }
  if (appearance_.textures) remove_texture(*appearance_.textures, patch);
  words_.erase(words_.begin() + patch);
  Multi_part_geometry::remove_path(patch);
}

void Multi_patch::apply_transformation(const Transformation_2D& transformation) {
  Multi_part_geometry::apply_transformation(transformation);
  // A determinant of zero means there is no inverse, and the normals keep their directions.
  if (!appearance_.normals || transformation.determinant() == 0) return;

  // Normals stay upright on the surface under the transpose of the inverse.
  const Transformation_2D back = transformation.inverse();
  for (Normal& normal : *appearance_.normals) {
    const Point_2D level{normal[0], normal[1]};
    const Point_3D turned{back.x_axis.dot(level), back.y_axis.dot(level), normal[2]};
    const double size = std::hypot(turned.x, turned.y, turned.z);
    // A normal of length zero, such as pad_normals adds, has no direction to turn and stays as it
    // is.
    if (!(size > 0)) continue;
    normal = {static_cast<float>(turned.x / size), static_cast<float>(turned.y / size),
              static_cast<float>(turned.z / size)};
  }
}

bool Multi_patch::has_same_content(const Geometry& geometry) const {
  const auto& other = static_cast<const Multi_patch&>(geometry);
  return words_ == other.words_ && appearance_ == other.appearance_ &&
         Multi_part_geometry::has_same_content(other);
}

}  // namespace morvath::QELT::Frondel
