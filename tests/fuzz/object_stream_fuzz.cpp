#include <cstddef>
#include <cstdint>

#include "morvath/core/persistence/blobs.h"
#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/bytes/persistence.h"

using namespace morvath;

// A variant can hold any persistent object, so this reaches every class's `Load`.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Variant value;
  if (StreamReader(NewBlob({data, size})).Read(value).Ok()) StreamWriter(NewBlob()).Write(value);
  SetErrorInfo(0, nullptr);
  return 0;
}
