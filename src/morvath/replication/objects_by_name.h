#pragma once

#include <unordered_map>

#include "morvath/platform/com/com_ptr.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath::KIVReplicationUtil {

/// Objects under exact texts, each held for as long as its entry lasts; a caller that looks names
/// up without regard to case keys them upper-cased.
using StringIHashClass = std::unordered_map<String, IUnknownPtr, TextHash, TextHash>;

}  // namespace morvath::KIVReplicationUtil
