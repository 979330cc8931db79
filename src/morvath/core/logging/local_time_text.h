#pragma once

#include <ctime>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The present local time by a pattern of `strftime`.
inline String LocalTimeText(const char* pattern) {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  ::localtime_r(&now, &fields);
  char text[192];
  return FromUtf8({text, std::strftime(text, sizeof text, pattern, &fields)});
}

}  // namespace morvath
