#pragma once

#include <string>

#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/implements.h"

namespace morvath::sqlite {

struct ShapeColumn;

/// How the shapes of one column are stored. Rows hold it until they are asked for their shape.
class ShapeCodec : public Implements<IShapeDecoder> {
 public:
  /// Replaces `stored`. S_FALSE for an empty shape, which is stored as null.
  virtual HRESULT EncodeShape(IGeometry* shape, std::string& stored) = 0;
  /// The spatial reference that each decoded shape is given; null for none.
  virtual ISpatialReference* SpatialReference() const = 0;
  /// Whether the column's shapes are said to have Z values, and measures.
  virtual bool HasZ() const { return false; }
  virtual bool HasM() const { return false; }
  /// Reads from the stored bytes the extent that the decoded shape's envelope would have, without
  /// decoding the shape. S_FALSE, with `extent` as it was, where only the decoded shape can tell:
  /// it is read so only of a point without heights, measures or ids, whose stored coordinates
  /// are its extent.
  virtual HRESULT ReadExtent(std::span<const uint8_t> /*stored*/, WKSEnvelope& /*extent*/) const {
    return S_FALSE;
  }
  /// Makes a geometry of its own, unless the codec can fill a spare.
  HRESULT DecodeShapeInto(std::span<const uint8_t> stored, IGeometry*, IGeometry** shape) override {
    return DecodeShape(stored, shape);
  }

  /// Decodes a stored point into `point`, a geometry that no one but the caller holds, as
  /// `DecodeShapeInto` fills a point that it is given as a spare. S_FALSE, with `point` as it was,
  /// where only the general way can tell what to do: a stream that is no plain point's or that is
  /// damaged, and a geometry that is no point. It is asked of the codec once, and called straight
  /// by a reader of every row; it lasts as long as the codec.
  class PointRefill {
   public:
    PointRefill() = default;
    PointRefill(const ShapeCompressor& compressor, ISpatialReference* reference)
        : compressor_(&compressor), reference_(reference) {}

    /// Whether it can answer S_OK at all: the column holds points, decoded as stored.
    explicit operator bool() const { return compressor_ != nullptr; }
    HRESULT operator()(std::span<const uint8_t> stored, IKernelGeometry& point) const {
      return compressor_->RefillPoint(stored, point, reference_);
    }

   private:
    const ShapeCompressor* compressor_ = nullptr;
    ISpatialReference* reference_ = nullptr;
  };
  /// None, unless the column holds points decoded as stored.
  virtual PointRefill RefillOfPoints() const { return {}; }
};

/// For a table that is no feature class: a byte for the geometry type, then the shape buffer. The
/// coordinates are kept exactly, and the spatial reference not at all.
ComPtr<ShapeCodec> MakePlainShapeCodec();

/// For a feature class: the shape as a compressed stream on the grids of its spatial reference,
/// which each decoded shape is given. A shape of another type than the column's is refused with
/// kErrorGeometryTypeNotSupported, and one that the grids can't hold with kErrorInvalidGeometry.
HRESULT MakeCompressedShapeCodec(const ShapeColumn& shapes, ISpatialReference* spatialReference,
                                 ComPtr<ShapeCodec>& codec);

/// Reads the shapes that `stored` reads, projected into `output`. It writes as `stored` does.
ComPtr<ShapeCodec> MakeProjectingShapeCodec(ComPtr<ShapeCodec> stored, ISpatialReference* output);

}  // namespace morvath::sqlite
