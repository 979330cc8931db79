#pragma once

#include <unordered_map>

#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVReplicationUtil {

/// Objects under exact texts, each held for as long as its entry lasts.
using StringIHashClass = std::unordered_map<String, IUnknownPtr, TextHash, TextHash>;

}  // namespace morvath::KIVReplicationUtil
