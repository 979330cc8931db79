#pragma once

// Letter case by Unicode's simple mappings: one code point maps to one, whatever the locale, so
// the length of a text never changes. Nothing here allocates.

#include <cstddef>
#include <cstdint>

#include "morvath/platform/com/text_view.h"

namespace morvath {

char32_t FoldCase(char32_t codePoint);
char32_t UpperCase(char32_t codePoint);
char32_t LowerCase(char32_t codePoint);

constexpr char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}
constexpr char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

/// Reads the code point at `position`, which is not `end`, and steps over it. An ill-formed
/// surrogate gives false and the code point 0; a high surrogate takes the next unit with it.
bool DecodeCodePoint(const char16_t*& position, const char16_t* end, char32_t& codePoint);

/// -1, 0 or 1, in the order of the folded code points. Ill-formed surrogates count as 0.
int32_t CompareNoCase(TextView a, TextView b);
inline bool EqualsNoCase(TextView a, TextView b) { return CompareNoCase(a, b) == 0; }

bool StartsWithNoCase(TextView text, TextView prefix);
bool EndsWithNoCase(TextView text, TextView suffix);
/// The position of the first match at or after `from`, or `npos`.
size_t FindNoCase(TextView text, TextView sought, size_t from = 0);
inline bool ContainsNoCase(TextView text, TextView sought) {
  return FindNoCase(text, sought) != TextView::npos;
}

/// Texts that are equal by CompareNoCase hash equal.
uint64_t HashNoCase(TextView text);

/// Adds `value` to a running hash that began as 0.
constexpr uint64_t CombineHash(uint64_t hash, uint64_t value) {
  constexpr uint64_t kMultiplier = 0x0E9846AF9B1A615D;
  uint64_t x = hash + 0x9E3779B9 + value;
  x = (x ^ (x >> 32)) * kMultiplier;
  x = (x ^ (x >> 32)) * kMultiplier;
  return x ^ (x >> 28);
}

/// The hasher and the key equality of a hash container whose keys ignore case.
struct NoCaseHash {
  using is_transparent = void;
  uint64_t operator()(TextView text) const { return HashNoCase(text); }
  bool operator()(TextView a, TextView b) const { return EqualsNoCase(a, b); }
};

/// The order of a sorted container whose keys ignore case.
struct NoCaseLess {
  using is_transparent = void;
  bool operator()(TextView a, TextView b) const { return CompareNoCase(a, b) < 0; }
};

}  // namespace morvath
