/*
 * Cuts the text in a single pass, one piece per step.
 */
#include "morvath/platform/framework/text/delimited_list.h"

#include <algorithm>

namespace morvath {

DelimitedList::DelimitedList(TextView text, TextView separators, bool trim, bool skipEmpty) {
  if (text.empty()) return;
  // The bound includes the size, so `a,` without `skipEmpty` also yields the empty piece after the
  // comma.
  for (size_t start = 0; start <= text.size();) {
    const size_t stop = std::min(text.find_first_of(separators, start), text.size());
    const TextView whole = text.substr(start, stop - start);
    const TextView piece = trim ? Trim(whole) : whole;
    if (!skipEmpty || !piece.empty()) emplace_back(piece);
    start = stop + 1;
  }
}

}  // namespace morvath
