#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// Joins items by "," into parts of at most 1000 items, each of which fits into one SQL IN list.
class MultiPartStringList {
 public:
  MultiPartStringList() = default;
  explicit MultiPartStringList(TextView item) { Add(item); }

  void Add(TextView item);

  /// Closes the part being filled, so items added later begin a new one.
  const std::vector<String>& GetStringLists();

  void Clear() { *this = {}; }

 private:
  void ClosePart();

  int32_t count_ = 0;  ///< of the items in `current_`
  String current_;
  std::vector<String> parts_;
};

}  // namespace morvath
