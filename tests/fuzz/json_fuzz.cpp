/*
 * Reads the first JSON object found in the input, checks that its text is stable when parsed and
 * written again, then tries to read geometries from it. Only the round trip can abort; the
 * geometry calls may fail freely.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/core/persistence/blobs.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"

using namespace morvath;

namespace {

/// Whatever the object holds, reading a geometry from it ends in an answer.
void ReadGeometries(IJSONObject* object) {
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  IGeometryPtr geometry;
  ISpatialReferencePtr reference;
  converter->ToGeometry(object, qeltGeometryNull, VARIANT_TRUE, VARIANT_FALSE, &geometry);
  converter->ToSpatialReference(object, &reference);
  BString json;
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  // The GeoJSON call takes a reader and not an object, so the object is written out and read in
  // again to reach it.
  if (SUCCEEDED(object->ToJSONString(&json)) && SUCCEEDED(reader->ReadFromString(json))) {
    IJSONConverterGeoJSONPtr(converter)->ReadGeoJSONGeometry(reader, kGeoJsonReadZ, 7, &geometry);
  }
  SetErrorInfo(0, nullptr);
}

}  // namespace

// What is read must be written as a text that reads back and is written the same again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  IJSONObjectPtr object;
  // When no object can be read at the current place, the reader moves on one token and tries
  // again, until Read returns something other than S_OK.
  if (SUCCEEDED(reader->ReadFrom(NewBlob({data, size})))) {
    while (FAILED(reader->ReadObject(&object)) && reader->Read() == S_OK) SetErrorInfo(0, nullptr);
  }
  BString first, second;
  // The object parses its own text, so the second text comes from what was read back. The input
  // itself is not compared, since its spacing may differ.
  if (object && (FAILED(object->ToJSONString(&first)) || FAILED(object->ParseString(first)) ||
                 FAILED(object->ToJSONString(&second)) || first != second)) {
    std::abort();
  }
  if (object) ReadGeometries(object);
  // Error information belongs to the thread and would otherwise last into the next input.
  SetErrorInfo(0, nullptr);
  return 0;
}
