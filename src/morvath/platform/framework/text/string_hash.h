#pragma once

#include <cstdint>
#include <unordered_map>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A 32-bit hash of a text, with regard to case. It is the same in every process.
constexpr uint32_t HashProc(TextView text) {
  uint32_t hash = 2166136261;
  for (const char16_t unit : text) hash = (hash ^ unit) * 16777619;
  return hash;
}

/// A hash table whose keys are matched exactly, and can be searched with any kind of text. Names,
/// which ignore case, belong in a NameMap.
template <class Value>
using StringHash = std::unordered_map<String, Value, TextHash, TextHash>;

}  // namespace morvath
