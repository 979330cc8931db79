#pragma once

#include <utility>

#include "morvath/model/enums/field_types.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/framework/time/datetime_helper.h"

// The values of date-only, time-only and timestamp-with-offset fields: rounding, and their texts.

namespace morvath {

struct ITimestampOffset;

namespace KivCoreUtil {

/// The time of day on day 0, to the millisecond or rounded to the second.
inline DATE GetTime(DATE date, bool keepMilliseconds) {
  return DatetimeHelper::TimeOfDay(date, keepMilliseconds);
}
inline DATE GetDateTime(DATE date, DatetimeHelper::RoundOrTruncateType type) {
  return DatetimeHelper::RoundOrTruncate(date, type);
}

// For people to read, and as ISO 8601. Both are empty for a null, and for a field of any other type
// than those three, the plain date too.
String StringFromDateTime(const VARIANT& value, qeltFieldType type);
String ISOStringFromDateTime(const VARIANT& value, qeltFieldType type);

bool ISOStringFromTimestampOffset(ITimestampOffset* timestamp, std::u16string& text);

/// The ISO text with S_OK. A null with S_FALSE where there is no value, and with E_FAIL where it
/// can't be written.
std::pair<Variant, HRESULT> VariantDateOrTimestampOffsetToISO(const VARIANT& value,
                                                              qeltFieldType type);

/// Whether the text, trimmed, has the ISO shape of the field type. The numbers may be out of range.
bool ValidateISOFormat(TextView text, qeltFieldType type);

}  // namespace KivCoreUtil
}  // namespace morvath
