#pragma once

#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// Makes an array of bytes the content of a file. False for a null array or an empty name.
bool SafeArray2File(const SAFEARRAY* array, TextView fileName);

}  // namespace morvath
