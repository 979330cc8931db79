/*
 * Turns a geometry into the bytes of a shape buffer. `choose_type` settles the type word first,
 * and the `has_` answers of that word then decide which blocks `Shape_writer` puts out and in what
 * order. The same writer runs over two targets: `Size_counter`, which only adds up sizes, and
 * `SpanWriter`, which fills the caller's memory. `Operator_export_to_qelt_shape` runs both, one to
 * size the buffer and one to fill it. The order of the blocks has to match what `Shape_reader`
 * expects.
 */
#include <algorithm>

#include "morvath/platform/framework/bytes/span_writer.h"
#include "morvath/platform/frondel/multi_patch.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/platform/frondel/shapes/shape_type.h"

namespace morvath::QELT::Frondel {
namespace {

/// The shape types of one kind of geometry.
struct Type_numbers {
  // Initializers rely on this order. For a polygon, {5, 19, 25, 15, 51} gives 19 with Z alone, 25
  // with M alone and 15 with both.
  uint32_t plain, z, m, zm;
  uint32_t general;  ///< takes flags
};

/// The plainest type that says it all, so that a reader of shapefiles knows it where it can.
Shape_type choose_type(Type_numbers numbers, Vertex_description has, uint32_t flags = 0) {
  // No numbered type implies ids, so having them forces the general type even when nothing else
  // does.
  if (has.has_id) flags |= Shape_type::kHasIds;
  if (flags != 0) {
    // The general types 50 to 53 imply neither Z nor M by their number, so the bits must say it: a
    // polygon with Z and ids becomes 51 with `kHasIds` and `kHasZ`.
    return {numbers.general | flags | (has.has_z ? Shape_type::kHasZ : 0) |
            (has.has_m ? Shape_type::kHasM : 0)};
  }
  if (has.has_z) return {has.has_m ? numbers.zm : numbers.z};
  return {has.has_m ? numbers.m : numbers.plain};
}

/// Stands in for a SpanWriter to find out how much room it needs.
struct Size_counter {
  // `type_identity_t` keeps `T` from being deduced, so the caller must name the type whose size is
  // counted.
  template <class T>
  void Write(const std::type_identity_t<T>&) {
    size += sizeof(T);
  }
  template <class T, size_t Extent>
  void WriteArray(std::span<T, Extent> values) {
    size += values.size_bytes();
  }

  size_t size = 0;
};

template <class Writer>
class Shape_writer {
 public:
  explicit Shape_writer(Writer& out) : out_(out) {}

  void write(const Geometry& geometry) {
    switch (geometry.get_geometry_type()) {
      case Geometry_type::point:
        return write_point(static_cast<const Point&>(geometry));
      case Geometry_type::envelope:
        return write_envelope(static_cast<const Envelope&>(geometry));
      case Geometry_type::multi_point:
        return write_multi_point(static_cast<const Multi_point&>(geometry));
      case Geometry_type::multi_patch:
        return write_multi_patch(static_cast<const Multi_patch&>(geometry));
      default:
        return write_multi_path(static_cast<const Multi_path&>(geometry));
    }
  }

 private:
  // While counting, extents and ranges are not worked out: a default value takes the same number
  // of bytes.
  static constexpr bool kOnlyCounts = std::is_same_v<Writer, Size_counter>;

  // The type of the argument decides how many bytes go out, so a getter that returned another type
  // would change the format.
  template <class T>
  void put(const T& value) {
    out_.template Write<T>(value);
  }

  void write_point(const Point& point) {
    const Shape_type type = choose_type({1, 9, 21, 11, 52}, point.get_description());
    put(type.word);
    put(point.get_xy());
    if (type.has_z()) put(point.get_z());
    if (type.has_m()) put(point.get_m());
    if (type.has_ids()) put(point.vertex().id);
  }

  void write_envelope(const Envelope& envelope) {
    Polygon rectangle;
    // The rectangle takes over the envelope's description, from which `write_multi_path` chooses
    // the polygon type.
    rectangle.set_description(envelope.get_description());
    rectangle.add_envelope(envelope);
    write_multi_path(rectangle);
  }

  void write_multi_point(const Multi_point& points) {
    const Shape_type type = choose_type({8, 20, 28, 18, 53}, points.get_description());
    write_head(type, points);
    put(points.get_point_count());
    write_coordinates(type, points);
    if (type.has_ids()) write_ids(points);
  }

  void write_multi_path(const Multi_path& paths) {
    const bool is_polygon = paths.get_geometry_type() == Geometry_type::polygon;
    // Curves count as a flag, so a single one moves the whole geometry to type 50 or 51.
    const Shape_type type = choose_type(
        is_polygon ? Type_numbers{5, 19, 25, 15, 51} : Type_numbers{3, 10, 23, 13, 50},
        paths.get_description(), paths.has_non_linear_segments() ? Shape_type::kHasCurves : 0);
    write_head(type, paths);
    write_parts(paths);
    write_coordinates(type, paths);
    if (type.has_curves()) write_curves(paths.curves());
    if (type.has_ids()) write_ids(paths);
  }

  void write_multi_patch(const Multi_patch& patches) {
    const auto& [normals, textures, materials] = patches.appearance();
    const uint32_t flags = (normals ? Shape_type::kHasNormals : 0) |
                           (textures ? Shape_type::kHasTextures : 0) |
                           (materials ? Shape_type::kHasMaterials : 0);
    Vertex_description has = patches.get_description();
    // Z values are written below whatever the description says, so the type must announce them.
    // This also means that of the numbered types only 32, or 31 with M, can be chosen.
    has.has_z = true;
    const Shape_type type = choose_type({32, 32, 31, 31, 54}, has, flags);
    const int32_t count = patches.get_point_count();
    write_head(type, patches);
    write_parts(patches);
    out_.WriteArray(patches.patch_words());
    out_.WriteArray(patches.xy());
    write_z(patches);
    if (type.is_plain_multi_patch()) {
      if (type.has_m()) write_m(patches);
      return;
    }

    // From here type 54 has five sections in fixed order, and an absent one still leaves its word
    // 0. Four vertices with nothing but ids give 0, then 4 and the ids, then 0, 0, 0.
    if (open_section(type.has_m() ? count : 0)) write_m(patches);
    if (open_section(type.has_ids() ? count : 0)) write_ids(patches);
    if (open_section(normals ? count : 0)) out_.WriteArray(std::span(*normals));
    // The word here is the dimension, not a count of vertices; the number of texture points
    // follows it.
    if (open_section(textures ? textures->dimension : 0)) {
      put(textures->count);
      out_.WriteArray(std::span(textures->starts));
      out_.WriteArray(std::span(textures->coordinates));
    }
    // There is one offset more than there are materials, the last being the end of the data: three
    // offsets give the word 2. The test for empty keeps `size() - 1` from wrapping round.
    if (open_section(materials && !materials->offsets.empty() ? materials->offsets.size() - 1
                                                              : 0)) {
      put(materials->word);
      out_.WriteArray(std::span(materials->offsets));
      out_.WriteArray(std::span(materials->data));
    }
  }

  /// A section of a multipatch is its word alone when that is 0.
  bool open_section(uint32_t word) {
    put(word);
    return word != 0;
  }

  void write_head(Shape_type type, const Geometry& geometry) {
    put(type.word);
    put(kOnlyCounts ? Envelope_2D() : geometry.get_extent());
  }

  void write_parts(const Multi_part_geometry& parts) {
    put(parts.get_path_count());
    put(parts.get_point_count());
    out_.WriteArray(parts.path_starts());
  }

  void write_coordinates(Shape_type type, const Multi_vertex_geometry& vertices) {
    out_.WriteArray(vertices.xy());
    if (type.has_z()) write_z(vertices);
    if (type.has_m()) write_m(vertices);
  }

  void write_z(const Multi_vertex_geometry& vertices) {
    put(kOnlyCounts ? Interval() : vertices.get_z_range());
    for (int32_t i = 0; i < vertices.get_point_count(); ++i) put(vertices.get_z(i));
  }

  void write_m(const Multi_vertex_geometry& vertices) {
    put(kOnlyCounts ? Interval() : vertices.get_m_range());
    for (int32_t i = 0; i < vertices.get_point_count(); ++i) put(vertices.get_m(i));
  }

  void write_ids(const Multi_vertex_geometry& vertices) {
    for (int32_t i = 0; i < vertices.get_point_count(); ++i) put(vertices.get_id(i));
  }

  void write_curves(std::span<const Placed_curve> curves) {
    put(static_cast<int32_t>(curves.size()));
    for (const auto& [start, curve] : curves) {
      // The payload is doubles with perhaps a 4-byte flags word behind them: 20 bytes are two
      // doubles and flags, 32 are four doubles, 44 are five doubles and flags. The remainder after
      // division by 8 tells whether flags follow.
      const size_t size = curve_payload_size(static_cast<uint32_t>(curve.type));
      put(start);
      put(curve.type);
      out_.WriteArray(std::span(curve.values).first(size / sizeof(double)));
      if (size % sizeof(double) != 0) put(curve.flags);
    }
  }

  Writer& out_;
};

}  // namespace

size_t shape_size(const Geometry& geometry) {
  Size_counter counter;
  // Going through the same `write` as the export keeps the size in step with the bytes, as long as
  // both targets count alike.
  Shape_writer(counter).write(geometry);
  return counter.size;
}

size_t export_shape(const Geometry& geometry, std::span<uint8_t> room) {
  SpanWriter out(room);
  Shape_writer(out).write(geometry);
  // Asked once, after everything is written, so it relies on the writer to remember an earlier
  // overflow. By then part of the room may already be filled.
  if (!out.Ok()) throw Geometry_exception(Failure::invalid_argument, "The shape does not fit.");
  return out.Position();
}

Byte_buffer Operator_export_to_qelt_shape::execute(const Geometry& geometry) const {
  Byte_buffer shape(shape_size(geometry));
  export_shape(geometry, shape.bytes());
  return shape;
}

}  // namespace morvath::QELT::Frondel
