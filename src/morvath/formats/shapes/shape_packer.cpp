#include "morvath/formats/shapes/shape_packer.h"

#include "morvath/core/geometry/geometry_makers.h"

namespace morvath {

HRESULT ShapePacker::Pack(IGeometry* geometry, std::vector<uint8_t>& stream) {
  stream.clear();
  RETURN_IF_FAILED(ExportShape(geometry, shape_));
  return compressor_.Compress(shape_, stream);
}

HRESULT ShapePacker::Unpack(std::span<const uint8_t> stream, IGeometry* geometry) {
  // The memory only grows, so that it is not cleared again for each shape.
  int32_t size = 0;
  HRESULT result = compressor_.Expand(stream, shape_, size);
  if (result == E_FAIL) {
    shape_.resize(size);
    result = compressor_.Expand(stream, shape_, size);
  }
  RETURN_IF_FAILED(result);
  return ImportShape(std::span(shape_).first(size), geometry);
}

}  // namespace morvath
