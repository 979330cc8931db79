#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "morvath/platform/frondel/geometry.h"

namespace morvath::QELT::Frondel {

/// Owns the bytes of a shape buffer, the little-endian record that `docs/geometry.md` lays out.
class Byte_buffer {
 public:
  explicit Byte_buffer(size_t size = 0) : bytes_(size) {}
  explicit Byte_buffer(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

  size_t size() const { return bytes_.size(); }
  std::span<const uint8_t> bytes() const { return bytes_; }
  std::span<uint8_t> bytes() { return bytes_; }
  /// Throws when the buffer ends too soon.
  int32_t read_int32(size_t offset) const;

 private:
  std::vector<uint8_t> bytes_;
};

/// An envelope is exported as a polygon.
size_t shape_size(const Geometry& geometry);
/// Answers the bytes written. Throws when there is less room than `shape_size`.
size_t export_shape(const Geometry& geometry, std::span<uint8_t> room);

/// Replaces the geometry, in the memory that it has, and answers the bytes read. A null shape
/// empties it, and an envelope takes the extent of any shape. Throws, and leaves it empty, when
/// the bytes are not a whole shape of its type.
size_t import_shape(std::span<const uint8_t> shape, Geometry& geometry);

struct Operator_export_to_qelt_shape : Shared_operator<Operator_export_to_qelt_shape> {
  Byte_buffer execute(const Geometry& geometry) const;
};

struct Operator_import_from_qelt_shape : Shared_operator<Operator_import_from_qelt_shape> {
  /// The type `unknown` accepts whatever the shape is. A null shape gives no geometry.
  Smart_ptr<Geometry> execute(Geometry_type type, std::span<const uint8_t> shape) const;
  Smart_ptr<Geometry> execute(Geometry_type type, const Byte_buffer& shape) const {
    return execute(type, shape.bytes());
  }
};

}  // namespace morvath::QELT::Frondel
