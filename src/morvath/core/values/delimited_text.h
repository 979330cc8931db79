#pragma once

// Between a string array and one delimited text.

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IStringArray;

namespace FdaCoreUtil {

/// Empty elements are left out. Every element but the array's first follows a separator.
HRESULT StringArrayToString(IStringArray* array, TextView separator, BSTR* text);

/// Cuts at any of the separator characters, trims the pieces and drops the empty ones. An empty
/// text is E_INVALIDARG.
HRESULT StringToStringArray(TextView text, TextView separators, IStringArray** array);

}  // namespace FdaCoreUtil
}  // namespace morvath
