#pragma once

#include <cstdint>

#include "morvath/model/values/timestamp_offset.h"

namespace morvath {

/// A local reading with its offset in minutes east of UTC. Null when the offset is a day or more,
/// or the class is not available.
ITimestampOffsetPtr MakeTimestampOffset(DATE dateTime, int16_t offset);

}  // namespace morvath
