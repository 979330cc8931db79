/*
 * Measures and expands the same bytes as each of four geometry types, and aborts when the expanded
 * buffer grows out of proportion.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "morvath/formats/shapes/shape_compressor.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const auto type :
       {qeltGeometryPoint, qeltGeometryMultipoint, qeltGeometryPolygon, qeltGeometryMultiPatch}) {
    const ShapeCompressor compressor(type, {-400, -400, 1e9});
    WKSEnvelopeZ extent;
    compressor.GetFeatureExtent(data, static_cast<int32_t>(size), extent);
    std::vector<uint8_t> shape;
    compressor.Expand(std::span(data, size), shape);
    // Capacity also counts memory reserved but not filled. Ten input bytes allow 896.
    if (shape.capacity() > 256 + 64 * size) std::abort();
  }
  return 0;
}
