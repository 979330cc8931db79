/*
 * Converts OLE dates to and from calendar fields and milliseconds since 1970. Everything passes
 * through one linear scale, the whole milliseconds since day 0, so that rounding works alike
 * before and after that day. Splitting rounds on this scale and then separates day and time;
 * joining checks the fields and adds them up on it.
 */
#include "morvath/platform/framework/time/ole_date.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace morvath {
namespace {

namespace chrono = std::chrono;

constexpr chrono::sys_days kDayZero = chrono::year(1899) / chrono::December / 30;
constexpr int64_t kMillisecondsTo1970 = -kDayZero.time_since_epoch().count() * kMillisecondsPerDay;
// The first millisecond of the year 10000, so an exclusive bound.
constexpr int64_t kEndOfLastDay = 2958466 * kMillisecondsPerDay;

// Rounds towards minus infinity, where plain division rounds towards zero: -1 by 1000 gives -1,
// not 0. The divisor must be positive.
int64_t FloorDivide(int64_t value, int64_t divisor) {
  return value / divisor - (value % divisor < 0 ? 1 : 0);
}

/// Rounds to a multiple of `step` milliseconds, but never into the year 10000.
bool SplitRounded(DATE date, int64_t step, SYSTEMTIME* fields) {
  if (!fields || !IsValidDate(date)) return false;
  const int64_t rounded = FloorDivide(DateToMilliseconds(date) + step / 2, step) * step;
  // With a step of one second, the last half second of 9999 stays at 23:59:59.
  const int64_t milliseconds = std::min(rounded, kEndOfLastDay - step);
  const int64_t dayNumber = FloorDivide(milliseconds, kMillisecondsPerDay);
  // Not negative even before day 0, since the day was rounded down. The unsigned fields rely on
  // that.
  const int64_t time = milliseconds - dayNumber * kMillisecondsPerDay;

  const chrono::sys_days day = kDayZero + chrono::days(dayNumber);
  const chrono::year_month_day calendar(day);
  *fields = {.wYear = static_cast<uint16_t>(int{calendar.year()}),
             .wMonth = static_cast<uint16_t>(unsigned{calendar.month()}),
             .wDayOfWeek = static_cast<uint16_t>(chrono::weekday(day).c_encoding()),
             .wDay = static_cast<uint16_t>(unsigned{calendar.day()}),
             .wHour = static_cast<uint16_t>(time / kMillisecondsPerHour),
             .wMinute = static_cast<uint16_t>(time / kMillisecondsPerMinute % 60),
             .wSecond = static_cast<uint16_t>(time / kMillisecondsPerSecond % 60),
             .wMilliseconds = static_cast<uint16_t>(time % kMillisecondsPerSecond)};
  return true;
}

// Month and day are bounded first because `chrono` need not preserve values above 255. `ok` then
// rejects zeros and days such as 30 February.
bool IsRealMoment(const SYSTEMTIME& fields) {
  return fields.wYear >= 100 && fields.wYear <= 9999 && fields.wMonth <= 12 && fields.wDay <= 31 &&
         (chrono::year(fields.wYear) / fields.wMonth / fields.wDay).ok() && fields.wHour < 24 &&
         fields.wMinute < 60 && fields.wSecond < 60 && fields.wMilliseconds < 1000;
}

}  // namespace

int64_t DateToMilliseconds(DATE date) {
  if (std::isnan(date)) return 0;
  constexpr DATE kFarthest = 1e10;
  // Keeps the cast and the products within 64 bits: 1e10 days are 8.64e17 milliseconds.
  date = std::clamp(date, -kFarthest, kFarthest);
  const auto day = static_cast<int64_t>(date);
  // The time runs forward even in a negative date: -1.25 gives day -1 and time 21600000, together
  // -64800000.
  const double time = std::fabs(date - static_cast<double>(day)) * kMillisecondsPerDay;
  return day * kMillisecondsPerDay + static_cast<int64_t>(time + 0.5);
}

DATE DateFromMilliseconds(int64_t milliseconds) {
  const auto linear = static_cast<double>(milliseconds);
  if (milliseconds >= 0) return linear / kMillisecondsPerDay;
  // The time of day, with the outer remainder making an exact midnight 0. Subtracting it twice
  // turns the fraction round: -64800000 has the time 21600000 and becomes -108000000, which is
  // -1.25 days.
  const int64_t time =
      (milliseconds % kMillisecondsPerDay + kMillisecondsPerDay) % kMillisecondsPerDay;
  return (linear - 2.0 * static_cast<double>(time)) / kMillisecondsPerDay;
}

int64_t ConvertToJStime(DATE date) { return DateToMilliseconds(date) - kMillisecondsTo1970; }

DATE ConvertFromJStime(int64_t milliseconds) {
  // The limit keeps the addition from overflowing.
  return DateFromMilliseconds(std::min(milliseconds, INT64_MAX - kMillisecondsTo1970) +
                              kMillisecondsTo1970);
}

int64_t DayNumberOf(int32_t year, int32_t month, int32_t day) {
  // Month 13 is the next January and month 0 the December before.
  const auto first = chrono::year(year) / chrono::January / 1 + chrono::months(int64_t{month} - 1);
  return (chrono::sys_days(first) - kDayZero).count() + day - 1;
}

bool SplitDate(DATE date, SYSTEMTIME* fields) { return SplitRounded(date, 1, fields); }

bool JoinDate(const SYSTEMTIME& fields, DATE* date) {
  if (!date || !IsRealMoment(fields)) return false;
  *date = DateFromMilliseconds(
      DayNumberOf(fields.wYear, fields.wMonth, fields.wDay) * kMillisecondsPerDay +
      fields.wHour * kMillisecondsPerHour + fields.wMinute * kMillisecondsPerMinute +
      fields.wSecond * kMillisecondsPerSecond + fields.wMilliseconds);
  return true;
}

DATE RoundToMillisecond(DATE date) {
  return DateFromMilliseconds(std::min(DateToMilliseconds(date), kEndOfLastDay - 1));
}

DATE RoundToSecond(DATE date) {
  // Must round and limit exactly as `SplitRounded` does, or the two ways to whole seconds would
  // disagree.
  const int64_t rounded =
      FloorDivide(DateToMilliseconds(date) + kMillisecondsPerSecond / 2, kMillisecondsPerSecond) *
      kMillisecondsPerSecond;
  return DateFromMilliseconds(std::min(rounded, kEndOfLastDay - kMillisecondsPerSecond));
}

bool VariantTimeToSystemTime(DATE date, SYSTEMTIME* fields) {
  return SplitRounded(date, kMillisecondsPerSecond, fields);
}

bool SystemTimeToVariantTime(const SYSTEMTIME& fields, DATE* date) {
  // Cleared before the check in `JoinDate`, so even a millisecond field above 999 is accepted.
  SYSTEMTIME wholeSeconds = fields;
  wholeSeconds.wMilliseconds = 0;
  return JoinDate(wholeSeconds, date);
}

}  // namespace morvath
