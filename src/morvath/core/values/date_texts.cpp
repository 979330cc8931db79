#include "morvath/core/values/date_texts.h"

#include <algorithm>
#include <optional>

#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath::KivCoreUtil {
namespace {

using namespace DatetimeFormat;

struct Timestamp {
  DATE date = 0;
  int16_t offsetHours = 0;
  int16_t offsetMinutes = 0;
};

std::optional<Timestamp> Read(ITimestampOffset* object) {
  Timestamp read;
  if (!object || FAILED(object->get_DateTime(&read.date)) ||
      FAILED(object->GetOffsetParts(&read.offsetHours, &read.offsetMinutes))) {
    return std::nullopt;
  }
  return read;
}

std::optional<DATE> DateIn(const VARIANT& value) {
  return IsNullOrEmpty(value) ? std::nullopt : ToDate(value);
}

/// Steps over the start of `text` if it has the shape, in which "9" stands for any digit.
bool Take(TextView& text, TextView shape) {
  const auto fits = [](char16_t c, char16_t wanted) {
    return wanted == u'9' ? IsAsciiDigit(c) : c == wanted;
  };
  if (!std::ranges::equal(text.substr(0, shape.size()), shape, fits)) return false;
  text.remove_prefix(shape.size());
  return true;
}

bool TakeDate(TextView& text) { return Take(text, u"9999-99-99"); }

bool TakeTime(TextView& text) {
  if (!Take(text, u"99:99:99")) return false;
  for (bool more = Take(text, u".9"); more;) more = Take(text, u"9");
  return true;
}

bool TakeOffset(TextView& text) {
  return Take(text, u"Z") || Take(text, u"+99:99") || Take(text, u"-99:99");
}

}  // namespace

String StringFromDateTime(const VARIANT& value, qeltFieldType type) {
  if (type == qeltFieldTypeTimestampOffset) {
    const auto read = Read(ObjectOf<ITimestampOffset>(value));
    if (!read) return {};
    return VariantTimestampOffsetToDateString(read->date, read->offsetHours, read->offsetMinutes);
  }
  const auto date = DateIn(value);
  if (date && type == qeltFieldTypeDateOnly) return VariantDateToDateString(*date);
  if (date && type == qeltFieldTypeTimeOnly) return VariantDateToTimeString(*date);
  return {};
}

String ISOStringFromDateTime(const VARIANT& value, qeltFieldType type) {
  const bool dateOnly = type == qeltFieldTypeDateOnly;
  const bool timeOnly = type == qeltFieldTypeTimeOnly;
  String text;
  if (type == qeltFieldTypeTimestampOffset) {
    ISOStringFromTimestampOffset(ObjectOf<ITimestampOffset>(value), text);
  } else if (const auto date = DateIn(value); date && (dateOnly || timeOnly)) {
    text = VariantDateToDateStringISO(*date, dateOnly, timeOnly);
  }
  return text;
}

bool ISOStringFromTimestampOffset(ITimestampOffset* timestamp, std::u16string& text) {
  text.clear();
  if (const auto read = Read(timestamp)) {
    text =
        VariantTimestampOffsetToDateStringISO(read->date, read->offsetHours, read->offsetMinutes);
  }
  return !text.empty();
}

std::pair<Variant, HRESULT> VariantDateOrTimestampOffsetToISO(const VARIANT& value,
                                                              qeltFieldType type) {
  if (IsNullOrEmpty(value) ||
      (type == qeltFieldTypeTimestampOffset && !ObjectOf<ITimestampOffset>(value))) {
    return {Variant::Null(), S_FALSE};
  }
  const String text = ISOStringFromDateTime(value, type);
  if (text.empty()) return {Variant::Null(), E_FAIL};
  return {Variant(text), S_OK};
}

bool ValidateISOFormat(TextView text, qeltFieldType type) {
  TextView rest = Trim(text);
  switch (type) {
    case qeltFieldTypeDateOnly:
      return TakeDate(rest) && rest.empty();
    case qeltFieldTypeTimeOnly:
      return TakeTime(rest) && rest.empty();
    case qeltFieldTypeTimestampOffset:
      return TakeDate(rest) && Take(rest, u"T") && TakeTime(rest) && TakeOffset(rest) &&
             rest.empty();
    default:
      return false;
  }
}

}  // namespace morvath::KivCoreUtil
