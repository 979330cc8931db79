/*
 * Compresses the input bytes once as each of four shape types, then imports the same bytes through
 * the kernel with the type left open. A geometry that results is measured, exported and imported
 * again, and the run aborts unless that import returns exactly the size of the export.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/geometry/kernel_calls.h"
#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span bytes(data, size);
  std::vector<uint8_t> stream;
  for (const auto type :
       {qeltGeometryPoint, qeltGeometryMultipoint, qeltGeometryPolygon, qeltGeometryMultiPatch}) {
    ShapeCompressor(type, {}).Compress(bytes, stream);
  }

  Frondel::Smart_ptr<Frondel::Geometry> geometry;
  // The result code is dropped, so a refused import shows only as a geometry that is still null.
  CallKernel([&] {
    geometry = Frondel::Operator_import_from_qelt_shape::local()->execute(
        Frondel::Geometry_type::unknown, bytes);
  });
  SetErrorInfo(0, nullptr);
  if (!geometry) return 0;

  // What was accepted can be measured, and written so that it is accepted again.
  geometry->calculate_length_2D();
  geometry->calculate_area_2D();
  const auto shape = Frondel::Operator_export_to_qelt_shape::local()->execute(*geometry);
  if (import_shape(shape.bytes(), *geometry) != shape.size()) std::abort();
  return 0;
}
