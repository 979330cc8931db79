/*
 * Converts a scalar value to text, number or date, chosen by the data type of the target node. The
 * target's field type then decides which share of a date is kept and whether an offset goes with
 * it. Each path writes the target's value and reports failure as false, and a text made on the way
 * lives in the caller's buffer, which has to outlast the value.
 */
#include "morvath/sql/functions/cast.h"

#include <cmath>
#include <optional>

#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/sql/tree/type_rules.h"

namespace morvath {
namespace {

/// Empty for a date outside the valid range.
String DateText(const SqlNode& date) {
  using namespace DatetimeFormat;
  const SqlValue& value = date.value;
  if (date.fieldType == qeltFieldTypeTimestampOffset) {
    // Both operators cut toward zero, so -330 minutes become -5 hours and -30 minutes.
    const int16_t offset = value.OffsetMinutes();
    return ISODateStringToDateString(
        VariantTimestampOffsetToDateStringISO(value.LocalDate(), offset / 60, offset % 60));
  }
  return ISODateStringToDateString(
      VariantDateToDateStringISO(value.number, date.fieldType == qeltFieldTypeDateOnly,
                                 date.fieldType == qeltFieldTypeTimeOnly));
}

bool CastToText(const SqlNode& from, SqlValue& result, String& buffer) {
  // A value that is a text already passes through and leaves the buffer untouched.
  if (from.dataType == eDataString) {
    result.SetText(from.value.text);
    return true;
  }
  buffer = from.dataType == eDataDatetime ? DateText(from) : Variant(from.value.number).AsString();
  result.SetText(buffer);
  // An empty text comes from a date outside the valid range and fails the cast.
  return !buffer.empty();
}

bool CastToNumber(const SqlNode& from, SqlValue& result) {
  const std::optional<double> number =
      from.dataType == eDataString ? ToDouble(Variant(from.value.text)) : from.value.number;
  if (number) result.SetNumber(*number);
  return number.has_value();
}

/// Stores the share of a date that the node's field type holds.
bool SetDate(SqlNode& to, DATE date) {
  if (to.fieldType == qeltFieldTypeTimeOnly) date = DatetimeHelper::TimeOfDay(date, false);
  // A date is a count of days, so 45000.75 is cut to 45000 for a date without a time.
  to.value.SetNumber(to.fieldType == qeltFieldTypeDateOnly ? std::trunc(date) : date);
  return true;
}

bool CastToDate(const SqlNode& from, SqlNode& to) {
  const bool keepsOffset = to.fieldType == qeltFieldTypeTimestampOffset;
  if (from.dataType == eDataString) {
    const auto parsed = DatetimeFormat::DateStringToVariantDate(from.value.text);
    if (!parsed) return false;
    if (keepsOffset) return to.value.SetTimestamp(parsed->date, parsed->offsetMinutes);
    // The target has no room for an offset, so the negated offset is worked into the time before
    // it is dropped.
    return SetDate(to, DatetimeHelper::OffsetTimestamp(parsed->date, -parsed->offsetMinutes));
  }
  if (!keepsOffset) {
    // A date alone has no time to give and a time alone has no date, so that pair is refused.
    return !AreDateAndTime(from.fieldType, to.fieldType) && SetDate(to, from.value.number);
  }
  // Without an object the source has no offset of its own and gets 0; otherwise the value is taken
  // whole, offset included.
  if (!from.value.object) return to.value.SetTimestamp(from.value.number, 0);
  to.value = from.value;
  return true;
}

}  // namespace

bool CastSqlValue(const SqlNode& from, SqlNode& to, String& buffer) {
  // Geometries and blobs convert to nothing and from nothing; the value stays as it is.
  if (!IsScalar(from.dataType) || !IsScalar(to.dataType)) return true;
  if (to.dataType == eDataString) return CastToText(from, to.value, buffer);
  return to.dataType == eDataNumeric ? CastToNumber(from, to.value) : CastToDate(from, to);
}

}  // namespace morvath
