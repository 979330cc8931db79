#include "morvath/components/schema/value_key.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

using Key = std::optional<ValueKey>;

Key NumberKey(const VARIANT& value) {
  const std::optional<double> number = ToDouble(value);
  if (!number || std::isnan(*number)) return std::nullopt;
  if (*number == std::trunc(*number)) {
    if (const auto whole = ToInt64(value)) return static_cast<long double>(*whole);
  }
  return static_cast<long double>(*number);
}

template <class Integer>
Key IntegerKey(const VARIANT& value) {
  const Key key = NumberKey(value);
  if (!key) return std::nullopt;
  const long double number = std::get<long double>(*key);
  const bool fits = number == std::trunc(number) && number >= std::numeric_limits<Integer>::min() &&
                    number <= std::numeric_limits<Integer>::max();
  return fits ? key : std::nullopt;
}

template <class Real>
Key RealKey(const VARIANT& value) {
  const std::optional<double> number = ToDouble(value);
  if (!number || !(std::abs(*number) <= std::numeric_limits<Real>::max())) return std::nullopt;
  return static_cast<long double>(static_cast<Real>(*number));
}

Key DateKey(const VARIANT& value) {
  std::optional<DATE> date;
  if (const auto timestamp = ObjectOf<ITimestampOffset>(value)) {
    if (FAILED(timestamp->get_UtcDateTime(&date.emplace()))) return std::nullopt;
  } else {
    date = ToDate(value);
  }
  if (!date || !std::isfinite(*date)) return std::nullopt;
  return static_cast<long double>(DateToMilliseconds(*date));
}

Key TextKey(const VARIANT& value) {
  std::optional<String> text = ToText(value);
  return text ? Key(std::move(*text)) : std::nullopt;
}

Key GuidKey(const VARIANT& value) {
  const std::optional<GUID> guid = ParseGuid(TextOf(value));
  return guid ? Key(GuidToText(*guid)) : std::nullopt;
}

Key KeyByOwnType(const VARIANT& value) {
  if (value.vt == VT_BSTR) return TextKey(value);
  return IsNumeric(value) ? NumberKey(value) : DateKey(value);
}

}  // namespace

std::optional<ValueKey> KeyOf(const VARIANT& value, qeltFieldType type) {
  if (IsNullOrEmpty(value)) return std::nullopt;
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return IntegerKey<int16_t>(value);
    case qeltFieldTypeInteger:
      return IntegerKey<int32_t>(value);
    case qeltFieldTypeOID:
    case qeltFieldTypeBigInteger:
      return IntegerKey<int64_t>(value);
    case qeltFieldTypeSingle:
      return RealKey<float>(value);
    case qeltFieldTypeDouble:
      return RealKey<double>(value);
    case qeltFieldTypeString:
      return TextKey(value);
    case qeltFieldTypeGUID:
    case qeltFieldTypeGlobalID:
      return GuidKey(value);
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
    case qeltFieldTypeTimestampOffset:
      return DateKey(value);
    default:
      return KeyByOwnType(value);
  }
}

std::optional<ValueKey> BoundKeyOf(const VARIANT& value, qeltFieldType type) {
  if (IsNullOrEmpty(value)) return std::nullopt;
  const Key key = KeyOf(value, type);
  return key || !IsNumeric(value) ? key : NumberKey(value);
}

}  // namespace morvath
