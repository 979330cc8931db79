#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/frondel/geometry.h"

namespace morvath {

struct IKernelGeometry;
struct ISpatialReference;

/// Turns a shape buffer into a compact stream and back. Coordinates become whole numbers on the
/// grids of a spatial reference, and are written as varints, each vertex as its difference from the
/// one before. `docs/geometry.md` lays out both forms.
///
/// Every operation fails with kErrorGeometryTypeNotSupported unless the compressor serves points,
/// multipoints, polylines, polygons or multipatches, and with kErrorInvalidGeometry for bytes that
/// are cut or damaged. Bytes may go on after the shape or stream. Nothing is allocated but the
/// vectors given.
class ShapeCompressor {
 public:
  ShapeCompressor(qeltGeometryType type, const CoordRef& coordRef)
      : type_(type), coordRef_(coordRef) {}

  /// Room that is enough for the stream of any shape buffer of that size.
  static constexpr size_t MaxCompressedSize(size_t shapeSize) { return shapeSize / 4 * 5 + 32; }

  /// `size` receives the length of the stream. A shape of another kind is not supported, and a
  /// coordinate that the grid can't hold, such as one below its origin, is kErrorInvalidGeometry.
  /// Too little room is E_FAIL.
  HRESULT Compress(std::span<const uint8_t> shape, std::span<uint8_t> stream, int32_t& size) const;
  /// Replaces `stream`.
  HRESULT Compress(std::span<const uint8_t> shape, std::vector<uint8_t>& stream) const;

  /// With curves it may be more than the shape takes.
  HRESULT GetShapeBufferSizeForExpand(std::span<const uint8_t> stream, int32_t& size) const;
  /// `size` receives the length of the shape, or, with E_FAIL, the room that is needed.
  HRESULT Expand(std::span<const uint8_t> stream, std::span<uint8_t> shape, int32_t& size) const;
  /// Replaces `shape`.
  HRESULT Expand(std::span<const uint8_t> stream, std::vector<uint8_t>& shape) const;
  /// Expands the stream of a point straight into `point`, which then holds what importing the
  /// expanded shape into a point gives: the description of the stream's type and its vertex.
  /// S_FALSE, with `point` as it was, for a stream whose type is null or no point's: importing
  /// such a shape depends on the geometry that takes it. A damaged stream leaves it as it was too.
  HRESULT ExpandPoint(std::span<const uint8_t> stream, Frondel::Point& point) const;
  /// Expands the stream of a point into the kernel that `point` hands out for a refill with
  /// `reference`, which then holds what `ExpandPoint` would give. S_FALSE, with `point` not asked
  /// for its kernel, for a stream that `ExpandPoint` answers S_FALSE for or refuses; S_FALSE too
  /// for a geometry that is no point.
  HRESULT RefillPoint(std::span<const uint8_t> stream, IKernelGeometry& point,
                      ISpatialReference* reference) const;

  /// The extent that the expanded shape would state; empty on failure.
  HRESULT GetFeatureExtent(const uint8_t* stream, int32_t length, WKSEnvelope& extent) const;
  HRESULT GetFeatureExtent(const uint8_t* stream, int32_t length, WKSEnvelopeZ& extent) const;

  // For bytes that are known to be whole, and a stream with room enough. For a multipatch, `size`
  // holds the length of the shape when `Compress` is called.
  HRESULT Compress(const uint8_t* shape, uint8_t* stream, int32_t& size) const;
  HRESULT GetShapeBufferSizeForExpand(const uint8_t* stream, int32_t& size) const;
  HRESULT Expand(const uint8_t* stream, uint8_t* shape, int32_t capacity, int32_t& size) const;

 private:
  /// `ExpandPoint` for every stream that its short way for a plain point does not take.
  [[gnu::noinline]] HRESULT ExpandAnyPoint(std::span<const uint8_t> stream,
                                           Frondel::Point& point) const;

  qeltGeometryType type_;
  CoordRef coordRef_;
};

}  // namespace morvath
