/*
 * Turns raw VARIANT values into the types of the row fields. Each function picks its path by the
 * variant's type tag, and a value it cannot use becomes a fixed fallback: 0, the null GUID or -1.
 * The one explicit throw is for a date text that does not parse and did not come from a date
 * column.
 */
#include "morvath/linearref/repositories/lrs_rows.h"

#include <limits>

#include "morvath/core/values/variant_text.h"
#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath::VettorLocationReferencing {

double DateFromValue(const VARIANT& value, bool fromDateColumn) {
  if (value.vt == VT_DATE) return value.date;
  if (value.vt != VT_BSTR) return 0;
  DATE date = 0;
  if (SUCCEEDED(VarDateFromStr(BstrView(value.bstrVal), LOCALE_NEUTRAL, 0, &date))) {
    return date;
  }
  if (fromDateColumn) return 0;
  ThrowResult(E_FAIL);
}

GUID GuidFromValue(const VARIANT& value) {
  GUID guid{};
  if (value.vt == VT_BSTR && value.bstrVal &&
      FAILED(QELT_CLSIDFromString(BstrView(value.bstrVal), &guid))) {
    // Whatever a failed parse left in the GUID is wiped.
    guid = GUID{};
  }
  return guid;
}

int32_t NetworkIdFromValue(const VARIANT& value) {
  switch (value.vt) {
    case VT_I2:
      return value.iVal;
    case VT_I4:
      return value.lVal;
    case VT_I8:
      // A value beyond 32 bits names no network; cut, it could name another one.
      if (value.llVal < std::numeric_limits<int32_t>::min() ||
          value.llVal > std::numeric_limits<int32_t>::max()) {
        // For example, 4294967301 is 2^32 + 5 and would be cut to network 5.
        return -1;
      }
      return static_cast<int32_t>(value.llVal);
    default:
      return -1;
  }
}

int32_t LineOrderFromValue(const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return 0;
  if (value.vt == VT_I4) return value.lVal;
  Variant number;
  // Texts and integers of other widths, such as VT_I2 and VT_I8, come through here.
  if (FAILED(KivCoreUtil::ChangeVariantType(&number, value, LOCALE_USER_DEFAULT, 0, VT_I4))) {
    return 0;
  }
  return number.lVal;
}

}  // namespace morvath::VettorLocationReferencing
