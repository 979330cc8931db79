/*
 * Supplies the cases of `Unshare` and `SameContent` that the templates can't cover: variants,
 * whose treatment depends on the type they hold, and doubles with NaN.
 */
#include "morvath/components/values/members.h"

#include <cmath>

namespace morvath {

HRESULT Unshare(Variant& value) {
  IUnknownPtr object = ObjectOf(value);
  if (!object) return S_OK;
  RETURN_IF_FAILED(Unshare(object));
  value = object;
  return S_OK;
}

bool SameContent(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool SameContent(const Variant& a, const Variant& b) {
  const auto isQuantity = [](const Variant& value) {
    return value.IsNumeric() || value.vt == VT_DATE;
  };
  if (a == b) return true;
  // Integers aren't compared as doubles, which can't tell 9007199254740993 from 9007199254740992.
  if (IsInteger(a) && IsInteger(b)) return ToInt64(a) && ToInt64(a) == ToInt64(b);
  if (isQuantity(a) && isQuantity(b)) return SameContent(a.AsDouble(), b.AsDouble());
  return a.vt == VT_UNKNOWN && b.vt == VT_UNKNOWN && AreEqualObjects(a.punkVal, b.punkVal);
}

}  // namespace morvath
