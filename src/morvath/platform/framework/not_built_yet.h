#pragma once

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// Ends a path that needs an area of the library that does not exist yet: a chained E_NOTIMPL
/// whose description names the area.
HRESULT NotBuiltYet(TextView area);

}  // namespace morvath
