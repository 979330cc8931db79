#pragma once

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"

namespace morvath {

/// Ends a path that needs an area of the library that does not exist yet: a chained E_NOTIMPL
/// whose description names the area.
HRESULT NotBuiltYet(TextView area);

/// The same for an operation with out arguments: each one that is not null is cleared first, so
/// that the caller is left holding nothing.
template <class... T>
HRESULT NotBuiltYet(TextView area, T*... outs) {
  ((outs ? void(*outs = T{}) : void()), ...);
  return NotBuiltYet(area);
}

}  // namespace morvath
