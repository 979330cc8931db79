#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvath/core/persistence/blobs.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_reader.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/error_info.h"

using namespace morvath;

// What is read must be written as a text that reads back and is written the same again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reader = CreateObject<IJSONReader>(kJSONReaderClass);
  IJSONObjectPtr object;
  if (SUCCEEDED(reader->ReadFrom(NewBlob({data, size})))) {
    while (FAILED(reader->ReadObject(&object)) && reader->Read() == S_OK) SetErrorInfo(0, nullptr);
  }
  BString first, second;
  if (object && (FAILED(object->ToJSONString(&first)) || FAILED(object->ParseString(first)) ||
                 FAILED(object->ToJSONString(&second)) || first != second)) {
    std::abort();
  }
  SetErrorInfo(0, nullptr);
  return 0;
}
