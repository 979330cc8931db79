#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "morvath/platform/com/error_info.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/replication/options/replica_options.h"

using namespace morvath;
using namespace morvath::KIVSyncReplicationUtil;

// Whatever a text holds, the options read from it write a text that reads back to the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReplicaOptions options;
  if (options.SetFromJson(FromUtf8(text))) {
    if (options.GetSyncDataOptions().GetBitFlags() & ~SyncDataOptions::kAllowedBits) std::abort();
    const String written = options.GetJson();
    ReplicaOptions again;
    again.SetFromJson(written);
    if (again.GetJson() != written) std::abort();
  }
  SetErrorInfo(0, nullptr);
  return 0;
}
