/*
 * Wraps the input in a blob, decodes it as topology properties and hands the decoded values to the
 * encoder. Input that fails to decode ends the run early. The encoder's result is neither checked
 * nor compared with the input, so only a crash counts as a failure here.
 */
#include "morvath/catalog/per_kind/controllers/topology_properties.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/streams/blob_stream.h"

using namespace morvath;

// Whatever is accepted is encoded again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IPolygonPtr area;
  VARIANT_BOOL nothingTrusted = VARIANT_FALSE;
  double tolerance = 0;
  double zTolerance = 0;
  int32_t maxErrors = 0;
  BString keyword;
  const Variant stored = NewBlob({data, size});
  if (FAILED(KivCoreUtil::DecodeTopologyPropertiesInfo(stored, &area, &nothingTrusted, &tolerance,
                                                       &zTolerance, &maxErrors, &keyword))) {
    return 0;
  }
  IMemoryBlobStreamPtr blob;
  KivCoreUtil::EncodeTopologyPropertiesInfo(area, tolerance, zTolerance, maxErrors, nothingTrusted,
                                            keyword, &blob);
  return 0;
}
