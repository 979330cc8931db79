#pragma once

// A hash of interface pointers by name, as storage modules keep the replicas they have read.

#include "morvath/platform/com/interface.h"
#include "morvath/platform/framework/text/string_hash.h"

namespace morvath::KIVReplicationUtil {

/// Releases the reference that each entry holds, then empties the hash.
inline void ReleaseHash(StringHash<IUnknown*>& hash) {
  for (const auto& [name, object] : hash) {
    if (object) object->Release();
  }
  hash.clear();
}

}  // namespace morvath::KIVReplicationUtil
