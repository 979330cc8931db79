#pragma once

#include "morvath/platform/com/variant.h"

namespace morvath {

/// Reduces a value to one of the types that JSON has a form for: VT_NULL, VT_BOOL, VT_I4, VT_I8
/// (only beyond 32 bits), VT_R4, VT_R8, VT_BSTR, or VT_UNKNOWN holding a JSON object or array.
/// DISP_E_TYPEMISMATCH for a value that has no such form.
HRESULT ToJsonVariant(const VARIANT& value, Variant& reduced);

Variant JsonInteger(int64_t value);

/// The milliseconds since 1970 began; null for a date outside the calendar.
Variant JsonDate(DATE value);

}  // namespace morvath
