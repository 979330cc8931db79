#pragma once

#include <span>

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// What a failure code means, for when the failing operation gives no description of its own.
struct ErrorText {
  HRESULT code;
  const char16_t* text;
};

/// Adds default descriptions; the texts must last as long as the process. Always true, so that it
/// can initialise a constant.
bool RegisterErrorTexts(std::span<const ErrorText> texts);

/// The default description of `code`, or null when it has none.
const char16_t* FindErrorText(HRESULT code);

}  // namespace morvath
