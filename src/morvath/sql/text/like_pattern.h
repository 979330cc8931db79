#pragma once

#include <cstddef>
#include <vector>

#include "morvath/platform/com/text_view.h"

namespace morvath {

/// A compiled LIKE pattern: "%" stands for any run of code units and "_" for exactly one. Matching
/// allocates nothing, and takes at worst the text's length times the pattern's.
class LikePattern {
 public:
  /// `escape` makes the character after it literal; 0 for none.
  explicit LikePattern(TextView pattern, bool caseSensitive = true, char16_t escape = 0);

  /// Whether the whole text fits the whole pattern.
  bool Matches(TextView text) const;

 private:
  struct Unit {
    char16_t character;
    bool matchesAny;
  };
  /// What stands between two "%".
  using Run = std::vector<Unit>;

  bool RunMatchesAt(const Run& run, const char16_t* text) const;

  std::vector<Run> runs_;
  size_t shortestMatch_ = 0;
  bool caseSensitive_;
  bool endsInEscape_ = false;
};

}  // namespace morvath
