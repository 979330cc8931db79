#pragma once

#include <cstdint>

#include "morvath/platform/com/hresult.h"

namespace morvath::KIVReplicationUtil {

/// Milliseconds since 1970 began, in whole seconds.
HRESULT GetCurrentSystemTimeInUtc(int64_t* milliseconds);

}  // namespace morvath::KIVReplicationUtil
