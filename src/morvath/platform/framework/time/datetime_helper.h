#pragma once

// Calendar arithmetic on OLE dates, exact to the millisecond.

#include <cstdint>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath::DatetimeHelper {

/// The calendar fields of a date; all zero when it is outside the valid range.
SYSTEMTIME FromOADate(DATE date);

/// Fields beyond their ranges carry over: second 60 is the start of the next minute.
DATE ToOADate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
              int32_t second, int32_t millisecond);
/// A time of day on day 0. Hour 24 is midnight again.
DATE ToOADate(int32_t hour, int32_t minute, int32_t second, int32_t millisecond);

/// Whole milliseconds since the start of 1 January 1000, by which dates are ordered.
int64_t MillisecondsSinceDay111000(DATE date);

/// The date that many minutes later.
DATE OffsetTimestamp(DATE date, int32_t minutes);

enum class RoundOrTruncateType : int32_t {
  kTruncateToDate = 0,
  kRoundToSecond = 1,
  kKeepMilliseconds = 2,
};

/// A date outside the valid range is not rounded.
DATE RoundOrTruncate(DATE date, RoundOrTruncateType type);

/// The time of day on day 0, to the millisecond or rounded to the second.
DATE TimeOfDay(DATE date, bool keepMilliseconds);

}  // namespace morvath::DatetimeHelper
