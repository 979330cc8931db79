/*
 * Parses the input as a JSON object and reads a record set from it twice, as plain JSON and as
 * GeoJSON. Each read must agree with its HRESULT, and any record set it yields must be writable in
 * the format it was read from.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_serializer.h"

using namespace morvath;

namespace {

/// A read either fails and hands out nothing, or hands out a record set that can be written.
void ReadAs(IJSONObject* object, TextView format) {
  const auto options = MakePropertySet({{u"format", Variant(format)}});
  IRecordSetPtr records;
  const HRESULT read =
      JSONDeserializerKivImpl::ToRecordSet(nullptr, object, nullptr, options, &records, nullptr);
  // Both sides must match: a failure that still hands out records aborts, and so does a success
  // without them.
  if (FAILED(read) != !records) std::abort();
  if (!records) return;
  recordset_params params;
  // The writer takes a flag where the reader takes a name, so the two are kept in step here.
  params.geoJson = format == u"geojson";
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  if (FAILED(JSONSerializerKivImpl::WriteRecordSet(writer, nullptr, params, u"", records, nullptr,
                                                   VARIANT_TRUE, nullptr, nullptr, nullptr, false)))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A "url" member would read a file of the fuzzer's choosing.
  if (text.find("url") == std::string_view::npos &&
      SUCCEEDED(object->ParseString(FromUtf8(text)))) {
    // Both reads share one object, so the second also meets anything the first left changed in it.
    ReadAs(object, u"json");
    ReadAs(object, u"geojson");
  }
  SetErrorInfo(0, nullptr);
  return 0;
}
