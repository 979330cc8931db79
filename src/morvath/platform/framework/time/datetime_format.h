#pragma once

// Dates as text. Every writer gives the empty text for a date outside the valid range.

#include <cstdint>
#include <optional>

#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {

/// What a text says about a moment.
struct ParsedDate {
  DATE date = 0;  ///< As written, not moved by the offset. A time alone is on day 0.
  bool hasOffset = false;
  int16_t offsetMinutes = 0;  ///< East of UTC.
};

namespace DatetimeFormat {

inline bool VariantDateToSystemTimeWithMilliseconds(DATE date, SYSTEMTIME* fields) {
  return SplitDate(date, fields);
}
inline bool SystemTimeToVariantDateWithMilliseconds(const SYSTEMTIME& fields, DATE* date) {
  return JoinDate(fields, date);
}

/// Reads a date, a time, or both with an optional offset from UTC:
///
///     2020-11-13    12:34:56.789    2020-11-13T12:34:56Z    2020-11-13 12:34 +02:00
///     11/13/2020 1:05 PM    13 Nov 2020    November 13, 2020
///
/// `locale` settles the order of day and month where the year doesn't come first, and adds its own
/// words to the English ones. Years of two digits lie between 1950 and 2049.
std::optional<ParsedDate> DateStringToVariantDate(TextView text, LCID locale = LOCALE_INVARIANT);

/// "2020-11-13T12:34:56.789", or one half of it. Milliseconds are written only when not zero.
String VariantDateToDateStringISO(DATE date, bool dateOnly = false, bool timeOnly = false);
/// "2020-11-13T12:34:56+02:00". The offset is the sum of its two parts, which share its sign.
String VariantTimestampOffsetToDateStringISO(DATE date, int32_t offsetHours, int32_t offsetMinutes);
/// The form that SQL uses: the ISO text with a blank between the date and the time.
String ISODateStringToDateString(TextView isoText);

// For people to read: the locale's short date, and its time to the second.
String VariantDateToDateString(DATE date, LCID locale = LOCALE_USER_DEFAULT);
String VariantDateToTimeString(DATE date, LCID locale = LOCALE_USER_DEFAULT);
String VariantTimestampOffsetToDateString(DATE date, int32_t offsetHours, int32_t offsetMinutes,
                                          LCID locale = LOCALE_USER_DEFAULT);

/// The short date, then a blank and the time unless that is midnight. A date outside the valid
/// range gives "<?>".
String VariantDateToDisplayString(DATE date, LCID locale = LOCALE_USER_DEFAULT);

}  // namespace DatetimeFormat

inline constexpr uint32_t VAR_TIMEVALUEONLY = 1;
inline constexpr uint32_t VAR_DATEVALUEONLY = 2;

/// Reads what DateStringToVariantDate does, except an offset other than zero, which a plain date
/// can't hold. Anything else gives DISP_E_TYPEMISMATCH.
HRESULT VarDateFromStr(TextView text, LCID locale, uint32_t flags, DATE* date);

/// The locale's date and time, without the date on day 0 and otherwise without the time at
/// midnight. A date outside the valid range gives E_INVALIDARG.
HRESULT VarBstrFromDate(DATE date, LCID locale, uint32_t flags, BSTR* text);

}  // namespace morvath
