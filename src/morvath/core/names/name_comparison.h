#pragma once

// What "the same name" means: names of datasets, fields, subtypes, rules, settings and locks keep
// their case and are compared by Unicode simple case folding. See name_maps.h for containers.

#include <cstdint>
#include <tuple>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/case_folding.h"

namespace morvath::KivCoreUtil {

/// -1, 0 or 1, in the order of the folded code points; not a collation. Allocates nothing.
inline int32_t CompareFoldCase2(TextView a, TextView b) { return CompareNoCase(a, b); }

/// The same for terminated texts. Null counts as empty.
inline int32_t CompareFoldCase(const char16_t* a, const char16_t* b) { return CompareNoCase(a, b); }

/// Reads the code point at `position`, which is not `end`, and steps over it. An ill-formed
/// surrogate gives false and the code point 0.
inline bool next_utf32(const char16_t*& position, const char16_t* end, char32_t& codePoint) {
  return DecodeCodePoint(position, end, codePoint);
}

/// Hashes one name, or tells whether two are the same.
using ihash = NoCaseHash;

/// Orders names as CompareFoldCase2 does.
using iless = NoCaseLess;

/// Hashes a pair or a tuple of a 32-bit and a 64-bit number.
struct tuple_hash {
  constexpr uint64_t operator()(const std::tuple<uint32_t, uint64_t>& key) const {
    return CombineHash(CombineHash(0, std::get<0>(key)), std::get<1>(key));
  }
};

}  // namespace morvath::KivCoreUtil
