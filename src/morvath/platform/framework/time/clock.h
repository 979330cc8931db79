#pragma once

#include <cstdint>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {

// The present moment, to the millisecond.
DATE UtcNow();
DATE LocalNow();
SYSTEMTIME GetSystemTime();
SYSTEMTIME GetLocalTime();

/// Milliseconds on a clock that is never set back, for measuring how long something takes.
int64_t SteadyMilliseconds();

}  // namespace morvath
