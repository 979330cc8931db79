#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morvath/platform/frondel/multi_vertex.h"

namespace morvath::QELT::Frondel {

/// The numbers are those of the shape buffer.
enum class Patch_type : int32_t {
  triangle_strip = 0,
  triangle_fan = 1,
  outer_ring = 2,
  inner_ring = 3,  ///< a hole in the outer ring before it
  first_ring = 4,
  ring = 5,  ///< belongs to the first ring before it
  triangles = 6,
};

/// A surface in space. It is always exported with its Z values.
class Multi_patch final : public Multi_part_geometry {
 public:
  using Normal = std::array<float, 3>;

  struct Textures {
    uint32_t dimension = 0;
    uint32_t count = 0;
    std::vector<int32_t> starts;     ///< of each patch, among the `count`
    std::vector<float> coordinates;  ///< `dimension` for each of the `count`

    bool operator==(const Textures&) const = default;
  };

  /// Carried along, never looked into.
  struct Materials {
    uint32_t word = 0;
    std::vector<uint32_t> offsets;  ///< one more than there are materials, or none
    std::vector<uint8_t> data;

    bool operator==(const Materials&) const = default;
  };

  /// What gives the patches their looks. Adding and removing patches keeps it in step.
  struct Appearance {
    std::optional<std::vector<Normal>> normals;  ///< one for each vertex
    std::optional<Textures> textures;
    std::optional<Materials> materials;

    bool operator==(const Appearance&) const = default;
  };

  Multi_patch() { set_description({.has_z = true}); }

  Geometry_type get_geometry_type() const override { return Geometry_type::multi_patch; }

  Patch_type get_patch_type(int32_t patch) const { return Patch_type{words_[patch] & 0xF}; }
  /// One word for each patch, whose low four bits are its type.
  std::span<const int32_t> patch_words() const { return words_; }
  std::span<int32_t> edit_patch_words() { return words_; }
  const Appearance& appearance() const { return appearance_; }
  Appearance& edit_appearance() { return appearance_; }

  /// Adds all the vertices, if there are any, as one patch.
  void add_patch(Patch_type type, const Multi_vertex_geometry& vertices);

  std::span<int32_t> reset_paths(int32_t paths, int32_t count) override;
  /// Begins a triangle strip.
  void start_path(const Vertex& vertex) override;
  void add_vertex(const Vertex& vertex) override;
  void remove_path(int32_t patch) override;
  void apply_transformation(const Transformation_2D& transformation) override;

 private:
  bool has_same_content(const Geometry& other) const override;
  void pad_normals();

  std::vector<int32_t> words_;
  Appearance appearance_;
};

}  // namespace morvath::QELT::Frondel
