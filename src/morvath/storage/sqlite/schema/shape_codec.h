#pragma once

#include <string>

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/implements.h"

namespace morvath::sqlite {

/// How the shapes of one column are stored. Rows hold it until they are asked for their shape.
class ShapeCodec : public Implements<IShapeDecoder> {
 public:
  /// Replaces `stored`. S_FALSE for an empty shape, which is stored as null.
  virtual HRESULT EncodeShape(IGeometry* shape, std::string& stored) = 0;
  /// The spatial reference that each decoded shape is given; null for none.
  virtual ISpatialReference* SpatialReference() const = 0;
};

/// For a table that is no feature class: a byte for the geometry type, then the shape buffer. The
/// coordinates are kept exactly, and the spatial reference not at all.
ComPtr<ShapeCodec> MakePlainShapeCodec();

/// For a feature class: the shape as a compressed stream on the grids of its spatial reference,
/// which each decoded shape is given. A shape of another type than `type` is refused with
/// kErrorGeometryTypeNotSupported, and one that the grids can't hold with kErrorInvalidGeometry.
HRESULT MakeCompressedShapeCodec(qeltGeometryType type, ISpatialReference* spatialReference,
                                 ComPtr<ShapeCodec>& codec);

/// Reads the shapes that `stored` reads, projected into `output`. It writes as `stored` does.
ComPtr<ShapeCodec> MakeProjectingShapeCodec(ComPtr<ShapeCodec> stored, ISpatialReference* output);

}  // namespace morvath::sqlite
