/*
 * Converts a variant to another type, taking dates that become text through the display format and
 * leaving the rest to VariantChangeTypeEx.
 */
#include "morvath/core/values/variant_text.h"

#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath::KivCoreUtil {
namespace {

/// 1 January 1601. Earlier dates are left to the general conversion.
constexpr DATE kFirstDisplayedDate = -109205;

}  // namespace

HRESULT ChangeVariantType(VARIANT* target, const VARIANT& source, LCID locale, uint16_t,
                          VARTYPE type) {
  if (!target) return E_INVALIDARG;
  // An invalid date is let through on purpose, whatever its number, so that it gets the
  // out-of-range text. A valid -109206, one day before the limit, goes to the general conversion.
  const bool isDisplayed = type == VT_BSTR && source.vt == VT_DATE &&
                           (!IsValidDate(source.date) || source.date >= kFirstDisplayedDate);
  if (!isDisplayed) return VariantChangeTypeEx(target, source, locale, 0, type);
  return VariantCopy(target,
                     Variant(DatetimeFormat::VariantDateToDisplayString(source.date, locale)));
}

}  // namespace morvath::KivCoreUtil
