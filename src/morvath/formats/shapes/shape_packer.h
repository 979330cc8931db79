#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morvath/formats/shapes/shape_compressor.h"

namespace morvath {

struct IGeometry;

/// Between geometry objects and the compressed streams of one class. It keeps its working memory
/// from shape to shape, and so belongs to one thread at a time.
class ShapePacker {
 public:
  ShapePacker(qeltGeometryType type, const CoordRef& coordRef) : compressor_(type, coordRef) {}

  const ShapeCompressor& Compressor() const { return compressor_; }

  /// Replaces `stream`.
  HRESULT Pack(IGeometry* geometry, std::vector<uint8_t>& stream);
  /// Replaces the geometry's vertices and awareness.
  HRESULT Unpack(std::span<const uint8_t> stream, IGeometry* geometry);

 private:
  ShapeCompressor compressor_;
  std::vector<uint8_t> shape_;
};

}  // namespace morvath
