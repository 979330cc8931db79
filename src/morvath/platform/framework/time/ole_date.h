#pragma once

// OLE dates and calendar fields, in the Gregorian calendar from the year 100 to 9999.
//
// The whole part of a date counts days from 30 December 1899 and its fraction is the time of day,
// also before that day: -1.25 is 6 a.m. on the 29th. Dates are therefore not linear below zero. Do
// arithmetic on them, and order them, through their milliseconds.

#include <cstdint>

#include "morvath/platform/com/automation.h"

namespace morvath {

struct SYSTEMTIME {
  uint16_t wYear = 0;
  uint16_t wMonth = 0;      ///< January is 1.
  uint16_t wDayOfWeek = 0;  ///< Sunday is 0. It is written but never read.
  uint16_t wDay = 0;
  uint16_t wHour = 0;
  uint16_t wMinute = 0;
  uint16_t wSecond = 0;
  uint16_t wMilliseconds = 0;
};

inline constexpr int64_t kMillisecondsPerSecond = 1000;
inline constexpr int64_t kMillisecondsPerMinute = 60 * kMillisecondsPerSecond;
inline constexpr int64_t kMillisecondsPerHour = 60 * kMillisecondsPerMinute;
inline constexpr int64_t kMillisecondsPerDay = 24 * kMillisecondsPerHour;

/// Whether a date lies in the years 100 to 9999.
constexpr bool IsValidDate(DATE date) { return date > -657435.0 && date < 2958466.0; }

/// The nearest whole number of milliseconds since the start of day 0. A date far outside the valid
/// range gives a large number of its sign, and one that is not a number gives 0.
int64_t DateToMilliseconds(DATE date);
DATE DateFromMilliseconds(int64_t milliseconds);

/// Milliseconds since the start of 1970, negative before it.
int64_t ConvertToJStime(DATE date);
DATE ConvertFromJStime(int64_t milliseconds);

/// The number of a calendar day. Months and days beyond their ranges carry over.
int64_t DayNumberOf(int32_t year, int32_t month, int32_t day);

// Conversions that keep the milliseconds. They are false for a date outside the valid range, for
// fields that name no real moment, and for a null pointer.
bool SplitDate(DATE date, SYSTEMTIME* fields);
bool JoinDate(const SYSTEMTIME& fields, DATE* date);
/// What `JoinDate` gives for the fields that `SplitDate` gives, without the calendar: the date at
/// its nearest whole millisecond, but never in the year 10000. The date must be valid.
DATE RoundToMillisecond(DATE date);
/// What `JoinDate` gives for the fields that `VariantTimeToSystemTime` gives, without the calendar:
/// the date at its nearest whole second, but never in the year 10000. The date must be valid.
DATE RoundToSecond(DATE date);

/// Rounds to the whole second.
bool VariantTimeToSystemTime(DATE date, SYSTEMTIME* fields);
/// Ignores the milliseconds.
bool SystemTimeToVariantTime(const SYSTEMTIME& fields, DATE* date);

}  // namespace morvath
