/*
 * Reads the bytes of a shape buffer back into a geometry. `Shape_reader` takes the type word on
 * construction, and `read` then picks the method for that kind, each going through the bytes once
 * from front to back. Counts, starts and offsets are checked before they are used, while plain
 * values are covered by one test of the reader at the end of `read`. `import_shape` refills a
 * geometry that exists, and the operator creates one to suit the shape.
 */
#include <algorithm>
#include <functional>
#include <vector>

#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/frondel/multi_patch.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/platform/frondel/shapes/shape_type.h"

namespace morvath::QELT::Frondel {
namespace {

void require(bool sound) {
  if (!sound) throw Geometry_exception(Failure::corrupt_shape, "The shape is cut or damaged.");
}

/// Whether the starts begin at 0 and rise, staying below `count`.
bool are_part_starts(std::span<const int32_t> starts, int32_t count) {
  if (starts.empty()) return count == 0;
  // The search finds an equal or falling pair, so each part has at least one vertex. With a count
  // of 12, {0, 4, 9} passes, while {0, 4, 4} and {0, 12} do not.
  return starts.front() == 0 && starts.back() < count &&
         std::ranges::adjacent_find(starts, std::greater_equal()) == starts.end();
}

class Shape_reader {
 public:
  explicit Shape_reader(std::span<const uint8_t> shape) : in_(shape), type_{in_.Read<uint32_t>()} {
    require(in_.Ok() && (type_.is_null() || type_.geometry_type() != Geometry_type::unknown));
  }

  Shape_type type() const { return type_; }
  size_t position() const { return in_.Position(); }

  void read(Geometry& geometry) {
    // Comes before the types are compared, so a null shape empties a geometry of whatever type.
    if (type_.is_null()) return geometry.set_empty();

    const Geometry_type wanted = geometry.get_geometry_type();
    if (wanted == Geometry_type::envelope) return read_extent(static_cast<Envelope&>(geometry));
    if (wanted != type_.geometry_type()) {
      throw Geometry_exception(Failure::wrong_type, "The shape is another type of geometry.");
    }
    // Set from the type alone. If the M values turn out to be left off, the last line of this
    // method takes M away again.
    geometry.set_description(type_.description());
    if (wanted == Geometry_type::point) {
      read_point(static_cast<Point&>(geometry).vertex());
    } else if (wanted == Geometry_type::multi_point) {
      read_multi_point(static_cast<Multi_point&>(geometry));
    } else if (wanted == Geometry_type::multi_patch) {
      read_multi_patch(static_cast<Multi_patch&>(geometry));
    } else {
      read_multi_path(static_cast<Multi_path&>(geometry));
    }
    // The reads of plain values above are not checked one by one; this catches any that ran past
    // the end.
    require(in_.Ok());
    if (lacks_m_) geometry.set_description({type_.has_z(), false, type_.has_ids()});
  }

 private:
  void read_extent(Envelope& envelope) {
    // Reads the whole shape into a temporary geometry, which checks the bytes and moves the
    // position past them. The extent then comes from that geometry and not from the box stored in
    // the head, which is skipped. The inner `read` cannot come back here, since no shape type
    // stands for an envelope.
    const Smart_ptr<Geometry> whole = Geometry::create(type_.geometry_type());
    read(*whole);
    whole->query_envelope(envelope);
  }

  void read_point(Vertex& vertex) {
    vertex = {in_.Read<Point_2D>()};
    if (type_.has_z()) in_.Read(vertex.z);
    if (reads_m()) vertex.m = measure_of(in_.Read<double>());
    if (type_.has_ids()) in_.Read(vertex.id);
  }

  void read_multi_point(Multi_point& points) {
    in_.Skip(sizeof(Envelope_2D));
    points.reset_vertices(read_count(sizeof(Point_2D)));
    read_coordinates(points);
    if (type_.has_ids()) in_.ReadInto(points.edit_ids());
  }

  void read_multi_path(Multi_path& paths) {
    read_parts(paths);
    read_coordinates(paths);
    if (type_.has_curves()) read_curves(paths);
    if (type_.has_ids()) in_.ReadInto(paths.edit_ids());
  }

  void read_multi_patch(Multi_patch& patches) {
    // Patch words and texture starts come one for each patch, so dropping an empty part would
    // shift them against the parts. Paths have nothing of the kind and can ignore the answer.
    const bool has_all_parts = read_parts(patches);
    require(has_all_parts);
    in_.ReadInto(patches.edit_patch_words());
    in_.ReadInto(patches.edit_xy());
    read_z(patches);
    if (type_.is_plain_multi_patch()) {
      if (reads_m()) read_m(patches);
      return;
    }

    const uint32_t count = patches.get_point_count();
    auto& [normals, textures, materials] = patches.edit_appearance();
    // Each section starts with a word even when it is absent, so all five words must be read in
    // this order.
    if (open_vertex_section(count)) read_m(patches);
    if (open_vertex_section(count)) in_.ReadInto(patches.edit_ids());
    if (open_vertex_section(count)) normals = in_.ReadArray<Multi_patch::Normal>(count);
    if (const auto dimension = in_.Read<uint32_t>()) {
      textures = read_textures(dimension, patches.get_path_count());
    }
    if (const auto kinds = in_.Read<uint32_t>()) materials = read_materials(kinds);
  }

  /// A count of items that are all there.
  int32_t read_count(size_t item_size) {
    const auto count = in_.Read<int32_t>();
    // Tested before the count is used to size anything: a part count of 1000 needs 4000 bytes
    // still to come.
    require(in_.Require(count, item_size));
    return count;
  }

  /// False when parts without a vertex, which other writers leave in, were dropped.
  bool read_parts(Multi_part_geometry& parts) {
    in_.Skip(sizeof(Envelope_2D));
    const int32_t part_count = read_count(sizeof(int32_t));
    const int32_t count = read_count(sizeof(Point_2D));
    const std::span<int32_t> starts = parts.reset_paths(part_count, count);
    // Cannot wait for the check at the end of `read`, because the starts are examined right away.
    require(in_.ReadInto(starts));
    if (are_part_starts(starts, count)) return true;

    // Works on a copy, as `starts` looks into the geometry that `reset_paths` is about to set up
    // anew. With a count of 12, {0, 4, 4, 9, 12, 12} loses its repeats, then the 12 at the end,
    // and leaves {0, 4, 9}. A lone start 0 with no vertices leaves no parts.
    std::vector<int32_t> kept(starts.begin(), starts.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    if (!kept.empty() && kept.back() == count) kept.pop_back();
    // Only empty parts are forgiven: starts that fall, or do not begin at 0, still fail.
    require(are_part_starts(kept, count));
    std::ranges::copy(kept, parts.reset_paths(static_cast<int32_t>(kept.size()), count).begin());
    return false;
  }

  void read_coordinates(Multi_vertex_geometry& vertices) {
    in_.ReadInto(vertices.edit_xy());
    if (type_.has_z()) read_z(vertices);
    if (reads_m()) read_m(vertices);
  }

  /// Whether the M values that the type has follow, which they need not at the end of a shape.
  bool reads_m() {
    // Must be asked just where the M block would begin, since it looks for the end of the bytes
    // and leaves the answer in `lacks_m_` for `read`. A type 15 that ends after its Z values
    // passes without M; type 25, or a type with the `kHasM` bit, must have them.
    lacks_m_ = type_.has_optional_m() && in_.AtEnd();
    return type_.has_m() && !lacks_m_;
  }

  void read_z(Multi_vertex_geometry& vertices) {
    in_.Skip(sizeof(Interval));
    in_.ReadInto(vertices.edit_z());
  }

  void read_m(Multi_vertex_geometry& vertices) {
    in_.Skip(sizeof(Interval));
    in_.ReadInto(vertices.edit_m());
    for (double& m : vertices.edit_m()) m = measure_of(m);
  }

  void read_curves(Multi_path& paths) {
    std::vector<Placed_curve> curves;
    // The least that an entry takes is its start and its type, 8 bytes, which bounds the count.
    for (int32_t left = read_count(2 * sizeof(int32_t)); left > 0; --left) {
      // Braces evaluate from left to right, so the start is read before the type.
      Placed_curve bend{in_.Read<int32_t>(), {in_.Read<Segment_type>()}};
      const size_t size = curve_payload_size(static_cast<uint32_t>(bend.curve.type));
      if (size == 0) continue;  // a straight segment
      in_.ReadInto(std::span(bend.curve.values).first(size / sizeof(double)));
      if (size % sizeof(double) != 0) in_.Read(bend.curve.flags);

      // Has to come first, as the next line looks up the path of this vertex.
      require(bend.start >= 0 && bend.start < paths.get_point_count());
      // A curve needs a next vertex in the same path: where the path end is 9, a start of 7 passes
      // and 8 fails.
      require(bend.start + 1 < paths.get_path_end(paths.get_path_of_vertex(bend.start)));
      // Values that the type does not use are still 0 and pass.
      require(std::ranges::all_of(bend.curve.values, [](double v) { return std::isfinite(v); }));
      curves.push_back(bend);
    }
    // Curves may be stored in any order; they are handed over by rising start, after all have been
    // checked.
    std::ranges::sort(curves, {}, &Placed_curve::start);
    for (const auto& [start, curve] : curves) paths.set_curve(start, curve);
  }

  /// Whether a section that has a value for each vertex is there.
  bool open_vertex_section(uint32_t count) {
    const auto word = in_.Read<uint32_t>();
    // The word is either 0 or exactly the vertex count, so a section can never be shorter or
    // longer than the other vertex arrays.
    require(word == 0 || word == count);
    return word != 0;
  }

  Multi_patch::Textures read_textures(uint32_t dimension, int32_t patch_count) {
    Multi_patch::Textures textures{dimension, static_cast<uint32_t>(read_count(sizeof(float)))};
    textures.starts = in_.ReadArray<int32_t>(patch_count);
    // Multiplied in 64 bits, because 65536 times 65536 would wrap to 0 in 32.
    textures.coordinates = in_.ReadArray<float>(uint64_t{dimension} * textures.count);
    // Equal starts are allowed here, unlike those of parts.
    require(std::ranges::is_sorted(textures.starts));
    // Taken as unsigned, a negative start becomes a huge number and fails: -1 turns into
    // 4294967295.
    for (const uint32_t start : textures.starts) require(start <= textures.count);
    return textures;
  }

  Multi_patch::Materials read_materials(uint32_t count) {
    Multi_patch::Materials materials{in_.Read<uint32_t>()};
    // Widened before adding 1, so that the largest count does not wrap to 0.
    materials.offsets = in_.ReadArray<uint32_t>(uint64_t{count} + 1);
    // `Ok` must be known here, since `back()` below needs an offset to be there.
    require(in_.Ok() && std::ranges::is_sorted(materials.offsets));
    materials.data = in_.ReadArray<uint8_t>(materials.offsets.back());
    return materials;
  }

  // Must stay above `type_`, whose initializer reads the first word through it.
  ByteReader in_;
  Shape_type type_;
  bool lacks_m_ = false;
};

}  // namespace

int32_t Byte_buffer::read_int32(size_t offset) const {
  ByteReader in(bytes());
  in.Seek(offset);
  const auto value = in.Read<int32_t>();
  require(in.Ok());
  return value;
}

size_t import_shape(std::span<const uint8_t> shape, Geometry& geometry) {
  try {
    // Constructed inside the `try`, so a bad type word empties the geometry too.
    Shape_reader reader(shape);
    reader.read(geometry);
    // Bytes after the shape are not an error; the caller learns from the position where it ended.
    return reader.position();
  } catch (...) {
    geometry.set_empty();
    throw;
  }
}

Smart_ptr<Geometry> Operator_import_from_qelt_shape::execute(Geometry_type type,
                                                             std::span<const uint8_t> shape) const {
  Shape_reader reader(shape);
  if (reader.type().is_null()) return nullptr;
  auto geometry =
      Geometry::create(type == Geometry_type::unknown ? reader.type().geometry_type() : type);
  reader.read(*geometry);
  return geometry;
}

}  // namespace morvath::QELT::Frondel
