#include "morvath/core/persistence/json_texts.h"

#include <stdexcept>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_geometry_converter.h"
#include "morvath/model/json/json_writer.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::KivCoreUtil {

String GetStringFromJsonWriter(IJSONWriter* writer) {
  return TextOf(IJSONWriterOutputPtr(writer), &IJSONWriterOutput::get_Text);
}

String WriteGeometryToJson(IGeometry* geometry) {
  const auto converter = CreateObject<IJSONConverterGeometry>(kJSONConverterGeometryClass);
  const auto writer = CreateObject<IJSONWriter>(kJSONWriterClass);
  if (!converter || !writer ||
      FAILED(converter->WriteGeometry(writer, {}, geometry, VARIANT_FALSE))) {
    throw std::invalid_argument("JSON WRITER");
  }
  return GetStringFromJsonWriter(writer);
}

}  // namespace morvath::KivCoreUtil
