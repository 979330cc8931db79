/*
 * Reads the input as an object in XML form and, when that succeeds, writes the object out as XML.
 */
#include <cstddef>
#include <cstdint>

#include "morvath/core/persistence/xml_form.h"
#include "morvath/platform/com/error_info.h"

using namespace morvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IUnknownPtr object;
  BString xml;
  if (SUCCEEDED(ObjectFromXml(Variant::Bytes({data, size}), &object))) ObjectToXml(object, &xml);
  SetErrorInfo(0, nullptr);
  return 0;
}
