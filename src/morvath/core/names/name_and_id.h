#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <utility>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::KivCoreUtil {

using NameAndId = std::pair<BString, int32_t>;

/// Orders by the names' units in lower case, and then by the ids.
inline bool CompareNameThenID(const NameAndId& a, const NameAndId& b) {
  const TextView nameA = a.first, nameB = b.first;
  const auto order = std::lexicographical_compare_three_way(
      nameA.begin(), nameA.end(), nameB.begin(), nameB.end(),
      [](char16_t x, char16_t y) { return LowerCase(x) <=> LowerCase(y); });
  return order != 0 ? order < 0 : a.second < b.second;
}

}  // namespace morvath::KivCoreUtil
