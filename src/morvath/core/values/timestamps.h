#pragma once

#include <cstdint>

#include "morvath/model/values/timestamp_offset.h"

namespace morvath {

/// A local reading with its offset in minutes east of UTC. Null when the offset is a day or more,
/// or the class is not available.
ITimestampOffsetPtr MakeTimestampOffset(DATE dateTime, int16_t offset);

namespace KivCoreUtil {

/// Reads a date and time with an optional offset, into a new object or into the caller's.
bool StringToTimestampOffset(TextView text, ITimestampOffset** timestamp);
bool StringToTimestampOffset(TextView text, ITimestampOffset* timestamp);

}  // namespace KivCoreUtil

}  // namespace morvath
