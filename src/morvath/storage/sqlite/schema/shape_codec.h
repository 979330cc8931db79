#pragma once

#include <string>

#include "morvath/model/rows/row_internals.h"
#include "morvath/platform/com/implements.h"

namespace morvath::sqlite {

/// How the shapes of one column are stored. Rows hold it until they are asked for their shape.
class ShapeCodec : public Implements<IShapeDecoder> {
 public:
  /// Replaces `stored`. S_FALSE for an empty shape, which is stored as null.
  virtual HRESULT EncodeShape(IGeometry* shape, std::string& stored) = 0;
};

/// For a table that is no feature class: a byte for the geometry type, then the shape buffer. The
/// coordinates are kept exactly, and the spatial reference not at all.
ComPtr<ShapeCodec> MakePlainShapeCodec();

}  // namespace morvath::sqlite
