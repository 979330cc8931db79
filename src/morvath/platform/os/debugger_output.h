#pragma once

#include "morvath/platform/com/text_view.h"

namespace morvath {

/// Sends diagnostic text to a debugger that is tracing the process: to standard error while one
/// is attached, and nowhere otherwise.
void OutputDebugStringW(TextView text);

}  // namespace morvath
