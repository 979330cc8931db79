#pragma once

// Dates are stored as Julian days, to the last bit as SQLite's JULIANDAY computes them, so that a
// literal equals the value that it stands for. Times and timestamps with offset are stored as text.

#include <cstdint>
#include <optional>
#include <string>

#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/platform/sqlite/stored_value.h"

namespace morvath::sqlite {

/// The start of day 0 is Julian day 2415018.5.
inline constexpr double kJulianDayAtDayZero = 2'415'018.5;
inline constexpr int64_t kJulianMillisecondsAtDayZero = 208'657'598'400'000;

double ToJulianDay(DATE date);

/// The date of a stored Julian day, to the nearest millisecond, halves away from zero; nothing for
/// a day outside the years that a date can hold.
inline std::optional<DATE> DateOfJulianDay(double julianDay) {
  constexpr double kLastJulianDay = 5'373'485;
  if (!(julianDay >= 0 && julianDay <= kLastJulianDay)) return std::nullopt;
  // The start of a day from day 0 on, as a date without a time of day is stored, is the number of
  // days as it stands, without the division below. That Julian day and day 0's are both whole
  // multiples of the first's last bit, so their difference is exact; and for a whole number of
  // days, the way below gives that number too, since the product and what is divided are whole
  // numbers below 2^53.
  const double days = julianDay - kJulianDayAtDayZero;
  if (days >= 0 && static_cast<double>(static_cast<int64_t>(days)) == days) return days;
  // Rounded as llround rounds, without its call: the product is below 2^53, so taking away its
  // whole part leaves its fraction exactly.
  const double milliseconds = julianDay * kMillisecondsPerDay;
  auto whole = static_cast<int64_t>(milliseconds);
  if (milliseconds - static_cast<double>(whole) >= 0.5) ++whole;
  // From day 0 on, a date is the number of days as it stands.
  const int64_t sinceDayZero = whole - kJulianMillisecondsAtDayZero;
  if (sinceDayZero >= 0) return static_cast<double>(sinceDayZero) / kMillisecondsPerDay;
  return DateFromMilliseconds(sinceDayZero);
}

// The date must be valid.
std::string DateText(DATE date);       ///< "2021-03-04"
std::string TimeText(DATE date);       ///< "05:06:07"
std::string TimestampText(DATE date);  ///< "2021-03-04 05:06:07", with ".250" unless that is zero
/// "2021-03-04T05:06:07.000-05:30"
std::string TimestampOffsetText(DATE localTime, int16_t offsetMinutes);

/// Reads any of the stored forms; nothing for a value that is none of them.
std::optional<ParsedDate> ReadStoredDate(StoredValue value);

}  // namespace morvath::sqlite
