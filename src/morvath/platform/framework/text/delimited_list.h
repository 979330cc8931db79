#pragma once

#include <cstdint>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string_array.h"

namespace morvath {

/// The pieces of a text, cut at any of the separator characters. An empty text has no pieces.
/// Quotes mean nothing here; see KivCoreUtil::Tokenize for that.
class DelimitedList : public StringArray {
 public:
  /// `trim` removes the white space around each piece. `skipEmpty` drops the pieces that are then
  /// empty.
  DelimitedList(TextView text, TextView separators, bool trim = true, bool skipEmpty = true);

  int32_t Count() const { return GetSize(); }
};

}  // namespace morvath
