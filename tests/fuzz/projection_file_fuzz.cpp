// Any bytes, as a shapefile's projection file, either name no spatial reference or give one whose
// text reads back as the same reference.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/formats/shapefile/shape_file.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"
#include "support/fuzz_files.h"

namespace morvath {
namespace {

/// The reference's text; empty when it has none to give.
String TextOf(ISpatialReference* reference) {
  const IWellKnownTextPtr known(reference);
  BString text;
  if (!known || FAILED(known->ExportToText(&text, nullptr))) return {};
  return String(text);
}

void ReadProjection(const uint8_t* data, size_t size) {
  const String path = WriteFuzzFiles(data, size, {u"a.prj"});
  // The projection file is read as a shapefile beside it reads it: its first line.
  ShpFile file(path.substr(0, path.size() - 3) + u"shp");
  if (!file.OpenProjectionFile()) return;
  const auto factory = CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass);
  if (!factory) std::abort();
  ISpatialReferencePtr reference;
  if (FAILED(factory->CreateSpatialReferenceFromText(file.GetProjectionString(), &reference))) {
    if (reference) std::abort();
    SetErrorInfo(0, nullptr);
    return;
  }
  if (!reference) std::abort();
  const String text = TextOf(reference);
  if (text.empty()) return;
  ISpatialReferencePtr again;
  if (FAILED(factory->CreateSpatialReferenceFromText(text, &again)) || TextOf(again) != text) {
    std::abort();
  }
}

}  // namespace
}  // namespace morvath

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvath::ReadProjection(data, size);
  return 0;
}
