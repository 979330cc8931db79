/*
 * Validates a default value by converting it to the field's type, testing the result against the
 * domain if asked, and writing it back. The helpers work on copies and return nothing for a value
 * that can't be converted. `value` is changed only through `Replace`, so it ends up unchanged,
 * converted or null.
 */
#include "morvath/core/fields/default_validation.h"

#include <cmath>
#include <optional>

#include "morvath/core/fields/field_access.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/core/values/variant_text.h"
#include "morvath/model/errors/domains.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/schema/domain.h"
#include "morvath/platform/framework/time/datetime_helper.h"

namespace morvath::KivCoreUtil {

namespace {

using Converted = std::optional<Variant>;

Converted As(VARTYPE type, const VARIANT& value) {
  // A value already of the right type skips the conversion. The others are read by the user's
  // locale: where the decimal sign is a comma, the text `1,5` becomes the number 1.5.
  if (value.vt == type) return value;
  Variant converted;
  const HRESULT result = type == VT_BSTR
                             ? ChangeVariantType(&converted, value, LOCALE_USER_DEFAULT, 0, type)
                             : VariantChangeTypeEx(&converted, value, LOCALE_USER_DEFAULT, 0, type);
  return SUCCEEDED(result) ? Converted(converted) : std::nullopt;
}

Converted AsDateOnly(const VARIANT& value) {
  Converted moment = As(VT_DATE, value);
  // A date counts days, with the time as the fraction: 45000.75 becomes 45000. Truncation also
  // suits days before the zero date, where -1.25 is six o'clock on day -1; rounding down would
  // give day -2.
  if (moment) moment->date = std::trunc(moment->date);
  return moment;
}

Converted AsTimeOnly(const VARIANT& value) {
  Converted moment = As(VT_DATE, value);
  if (moment) moment->date = DatetimeHelper::TimeOfDay(moment->date, false);
  return moment;
}

Converted AsTimestamp(const VARIANT& value) {
  if (ObjectOf<ITimestampOffset>(value)) return value;

  ITimestampOffsetPtr timestamp;
  // The text of a date would lose its milliseconds.
  if (const Converted text = As(VT_BSTR, value); text && value.vt != VT_DATE)
    StringToTimestampOffset(TextOf(*text), &timestamp);
  // Reached by dates, and by values whose text gave no timestamp. The null pointer tells that,
  // since the result of the parse isn't looked at.
  if (const Converted date = As(VT_DATE, value); date && !timestamp)
    timestamp = MakeTimestampOffset(date->date, 0);
  return timestamp ? Converted(timestamp) : std::nullopt;
}

Converted Convert(const VARIANT& value, qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSmallInteger:
      return As(VT_I2, value);
    case qeltFieldTypeInteger:
      return As(VT_I4, value);
    case qeltFieldTypeBigInteger:
      return As(VT_I8, value);
    case qeltFieldTypeSingle:
      return As(VT_R4, value);
    case qeltFieldTypeDouble:
      return As(VT_R8, value);
    case qeltFieldTypeString:
      return As(VT_BSTR, value);
    case qeltFieldTypeDate:
      return As(VT_DATE, value);
    case qeltFieldTypeDateOnly:
      return AsDateOnly(value);
    case qeltFieldTypeTimeOnly:
      return AsTimeOnly(value);
    case qeltFieldTypeTimestampOffset:
      return AsTimestamp(value);
    case qeltFieldTypeXML:
      // Nothing is converted to XML: a byte array is taken as it is, and anything else is refused.
      return value.vt == (VT_ARRAY | VT_UI1) ? Converted(value) : std::nullopt;
    default:
      // Types not listed aren't checked, so their values pass unchanged.
      return value;
  }
}

bool IsInDomain(IField* field, const VARIANT& value) {
  const IDomainPtr domain = ObjectOf(field, &IField::get_Domain);
  VARIANT_BOOL isMember = VARIANT_FALSE;
  // A field without a domain takes any value, while a domain that fails to answer counts as a
  // refusal.
  return !domain || (SUCCEEDED(domain->MemberOf(value, &isMember)) && isMember);
}

HRESULT Replace(VARIANT& value, const VARIANT& replacement, HRESULT answer) {
  // If the copy fails, its error is returned in place of `answer`.
  RETURN_IF_FAILED(VariantCopy(&value, replacement));
  return answer;
}

}  // namespace

HRESULT ValidateDefaultValue(IField* field, VARIANT& value, bool checkDomain) {
  // Comes before the check of the field, so a null value is accepted even without one.
  if (value.vt == VT_NULL) return S_OK;
  if (!field) return E_POINTER;

  const Converted converted = Convert(value, TypeOf(field));
  if (!converted) return Replace(value, Variant::Null(), kErrorValueTypeMismatch);
  // The domain sees the converted value: for an integer field the text `12` is tested as the
  // number 12.
  if (checkDomain && !IsInDomain(field, *converted))
    return Replace(value, Variant::Null(), kErrorValueNotInDomain);
  return *converted == value ? S_OK : Replace(value, *converted, S_FALSE);
}

}  // namespace morvath::KivCoreUtil
