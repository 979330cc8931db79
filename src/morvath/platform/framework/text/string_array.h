#pragma once

#include <cstdint>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/containers/base_array.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

using StringArray = BaseArray<String>;

/// The position of the first text of a range that equals `sought` without regard to case, or -1.
template <class Range>
int32_t IndexOfNoCase(const Range& texts, TextView sought) {
  int32_t index = 0;
  for (const auto& text : texts) {
    if (EqualsNoCase(text, sought)) return index;
    ++index;
  }
  return -1;
}

}  // namespace morvath
