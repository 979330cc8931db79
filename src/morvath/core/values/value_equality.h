#pragma once

#include "morvath/platform/com/variant.h"

namespace morvath::FdaCoreUtil {

/// Compares by content, also byte arrays and objects. Values of different types are unequal.
HRESULT IsValueEqual(const VARIANT& a, const VARIANT& b, VARIANT_BOOL* equal);

}  // namespace morvath::FdaCoreUtil
