#pragma once

namespace morvath {

/// Whether it is a combining mark that takes no room of its own, such as an accent.
bool IsNonSpacingMark(char32_t codePoint);

}  // namespace morvath
