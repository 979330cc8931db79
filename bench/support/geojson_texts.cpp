/*
 * Parses the text into a JSON object and passes it to the library's deserializer with the format
 * set to geojson; a failure in either step throws through RequireOk and so fails the calling
 * benchmark.
 */
#include "support/geojson_texts.h"

#include "morvath/core/values/property_sets.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/serialize/json/json_deserializer.h"
#include "support/comparison.h"

namespace morvath {

IRecordSetPtr ReadGeoJsonText(TextView text) {
  const auto collection = CreateObject<IJSONObject>(kJSONObjectClass);
  RequireOk(collection->ParseString(text));
  IRecordSetPtr records;
  RequireOk(JSONDeserializerKivImpl::ToRecordSet(
      nullptr, collection, nullptr, MakePropertySet({{u"format", u"geojson"}}), &records, nullptr));
  return records;
}

}  // namespace morvath
