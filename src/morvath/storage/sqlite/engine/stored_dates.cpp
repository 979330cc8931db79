/*
 * Turns DATE values into the Julian day or text that is stored, and reads either form back,
 * choosing the way by the value's storage class.
 */
#include "morvath/storage/sqlite/engine/stored_dates.h"

#include <cstdlib>

#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/datetime_helper.h"

namespace morvath::sqlite {

double ToJulianDay(DATE date) {
  // The sum is made in whole milliseconds, so only the conversion and the one division can round:
  // day 1.25 gives 2415019.75.
  return static_cast<double>(kJulianMillisecondsAtDayZero + DateToMilliseconds(date)) /
         kMillisecondsPerDay;
}

std::string DateText(DATE date) {
  const SYSTEMTIME t = DatetimeHelper::FromOADate(date);
  return ToUtf8(Format(u"%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay));
}

std::string TimeText(DATE date) {
  const SYSTEMTIME t = DatetimeHelper::FromOADate(date);
  return ToUtf8(Format(u"%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond));
}

std::string TimestampText(DATE date) {
  // Taken from the same conversion as the two texts below, so the fraction belongs to the second
  // they show.
  const uint16_t milliseconds = DatetimeHelper::FromOADate(date).wMilliseconds;
  return DateText(date) + ' ' + TimeText(date) +
         (milliseconds ? ToUtf8(Format(u".%03d", milliseconds)) : "");
}

std::string TimestampOffsetText(DATE localTime, int16_t offsetMinutes) {
  // The sign is written on its own, so the parts must be positive: -330 gives "-05:30", and -30
  // keeps its sign as "-00:30".
  const int minutes = std::abs(offsetMinutes);
  return ToUtf8(Format(u"%sT%s.%03d%c%02d:%02d", DateText(localTime), TimeText(localTime),
                       DatetimeHelper::FromOADate(localTime).wMilliseconds,
                       offsetMinutes < 0 ? u'-' : u'+', minutes / 60, minutes % 60));
}

std::optional<ParsedDate> ReadStoredDate(StoredValue value) {
  const StorageClass kind = value.Class();
  if (kind == StorageClass::kText) {
    return DatetimeFormat::DateStringToVariantDate(FromUtf8(value.Text()));
  }
  // Null and blobs hold no date. An integer counts as a Julian day too: 2415019 is noon of day 0.
  if (kind != StorageClass::kReal && kind != StorageClass::kInteger) return std::nullopt;

  const auto date = DateOfJulianDay(value.Real());
  if (!date) return std::nullopt;
  return {{.date = *date}};
}

}  // namespace morvath::sqlite
