/*
 * Does its arithmetic on dates in whole milliseconds and converts back at the end, so that
 * fractions of a day don't gather rounding errors.
 */
#include "morvath/platform/framework/time/datetime_helper.h"

#include <cmath>

namespace morvath::DatetimeHelper {
namespace {

int64_t Milliseconds(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) {
  return hour * kMillisecondsPerHour + minute * kMillisecondsPerMinute +
         second * kMillisecondsPerSecond + millisecond;
}

}  // namespace

SYSTEMTIME FromOADate(DATE date) {
  SYSTEMTIME fields;
  SplitDate(date, &fields);
  return fields;
}

DATE ToOADate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
              int32_t second, int32_t millisecond) {
  return DateFromMilliseconds(DayNumberOf(year, month, day) * kMillisecondsPerDay +
                              Milliseconds(hour, minute, second, millisecond));
}

DATE ToOADate(int32_t hour, int32_t minute, int32_t second, int32_t millisecond) {
  // The remainder keeps the sign of a negative time, so a day is added below: hour -1 becomes
  // 23:00.
  const int64_t time = Milliseconds(hour, minute, second, millisecond) % kMillisecondsPerDay;
  return DateFromMilliseconds(time < 0 ? time + kMillisecondsPerDay : time);
}

int64_t MillisecondsSinceDay111000(DATE date) {
  // The days from 1 January 1000 to day 0 of OLE dates, 30 December 1899.
  constexpr int64_t kDaysFromYear1000 = 328716;
  return DateToMilliseconds(date) + kDaysFromYear1000 * kMillisecondsPerDay;
}

DATE OffsetTimestamp(DATE date, int32_t minutes) {
  return DateFromMilliseconds(DateToMilliseconds(date) + minutes * kMillisecondsPerMinute);
}

DATE RoundOrTruncate(DATE date, RoundOrTruncateType type) {
  // Cuts towards zero because the fraction of a negative date still counts forward from its day:
  // -1.25 is 06:00 on day -1. Adding 0.0 turns the negative zero that -0.25 leaves into a plain
  // one.
  if (type == RoundOrTruncateType::kTruncateToDate) return std::trunc(date) + 0.0;
  if (!IsValidDate(date)) return date;
  if (type == RoundOrTruncateType::kKeepMilliseconds) return RoundToMillisecond(date);
  return RoundToSecond(date);
}

DATE TimeOfDay(DATE date, bool keepMilliseconds) {
  const SYSTEMTIME time = FromOADate(date);
  // A full 1000 carries into the next second in ToOADate; 23:59:59.500 thus wraps round to
  // midnight on day 0.
  const int32_t rounded = time.wMilliseconds < 500 ? 0 : 1000;
  return ToOADate(time.wHour, time.wMinute, time.wSecond,
                  keepMilliseconds ? time.wMilliseconds : rounded);
}

}  // namespace morvath::DatetimeHelper
