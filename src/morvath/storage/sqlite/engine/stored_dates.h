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

double ToJulianDay(DATE date);

// The date must be valid.
std::string DateText(DATE date);       ///< "2021-03-04"
std::string TimeText(DATE date);       ///< "05:06:07"
std::string TimestampText(DATE date);  ///< "2021-03-04 05:06:07", with ".250" unless that is zero
/// "2021-03-04T05:06:07.000-05:30"
std::string TimestampOffsetText(DATE localTime, int16_t offsetMinutes);

/// Reads any of the stored forms; nothing for a value that is none of them.
std::optional<ParsedDate> ReadStoredDate(StoredValue value);

}  // namespace morvath::sqlite
