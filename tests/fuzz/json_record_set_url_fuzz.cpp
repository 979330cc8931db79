// Any bytes, as the file that a record set's "url" names, either fail to be read as a record set
// or give one that can be written, whether the object or the reader names the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/model/rows/record_set.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "morvath/serialize/json/json_serializer.h"
#include "support/fuzz_files.h"

namespace morvath {
namespace {

/// A read either fails and hands out nothing, or hands out a record set that can be written.
void CheckRead(HRESULT read, IRecordSet* records, bool geoJson) {
  if (FAILED(read) != !records) std::abort();
  if (!records) return;
  recordset_params params;
  params.geoJson = geoJson;
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  if (FAILED(JSONSerializerKivImpl::WriteRecordSet(writer, nullptr, params, u"", records, nullptr,
                                                   VARIANT_TRUE, nullptr, nullptr, nullptr, false)))
    std::abort();
}

void ReadNamedFile(const uint8_t* data, size_t size) {
  const String path = WriteFuzzFiles(data, size, {u"records.json"});
  // The folder's name holds nothing that JSON would have to escape.
  const String json = u"{\"url\": \"" + path + u"\"}";
  for (const TextView format : {u"json", u"geojson"}) {
    const auto options = MakePropertySet({{u"format", Variant(format)}});
    const bool geoJson = format == u"geojson";

    const auto object = CreateObject<IJSONObject>(kJSONObjectClass);
    if (!object || FAILED(object->ParseString(json))) std::abort();
    IRecordSetPtr fromObject;
    const HRESULT readObject = JSONDeserializerKivImpl::ToRecordSet(nullptr, object, nullptr,
                                                                    options, &fromObject, nullptr);
    CheckRead(readObject, fromObject, geoJson);

    const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
    if (!reader || FAILED(reader->ReadFromString(json))) std::abort();
    IRecordSetPtr fromReader;
    const HRESULT readReader = JSONDeserializerKivImpl::ReadRecordSet(
        nullptr, reader, nullptr, options, &fromReader, nullptr);
    CheckRead(readReader, fromReader, geoJson);
    // Either way the file is the same record set, or the same failure.
    if (SUCCEEDED(readObject) != SUCCEEDED(readReader)) std::abort();
    SetErrorInfo(0, nullptr);
  }
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::ReadNamedFile(data, size);
  return 0;
}
