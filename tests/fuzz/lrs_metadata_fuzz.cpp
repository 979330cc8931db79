#include <cstddef>
#include <cstdint>
#include <string_view>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/platform/com/error_info.h"

using namespace morvath;
using namespace morvath::VettorLocationReferencing;

// A system's metadata text, whatever it holds, is read or refused with an HRESULT; no other
// exception and no crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const String text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  VettorLrs lrs;
  try {
    VettorLrs::ReadMetadataXml(lrs, text);
  } catch (HRESULT) {
  }
  for (const auto& network : lrs.Networks) {
    network->IsLineNetwork();
    for (const auto& table : network->EventTables) table->RunsAcrossRoutes();
  }
  SetErrorInfo(0, nullptr);
  return 0;
}
