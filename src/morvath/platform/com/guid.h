#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace morvath {

/// A 128-bit id of an interface, a class or a stored object. `GUID{}` is the null id.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL{};

constexpr bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::bit_cast<uint64_t>(a.Data4) == std::bit_cast<uint64_t>(b.Data4);
}

/// Orders ids as their texts are ordered.
constexpr bool operator<(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
  if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
  if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
  }
  return false;
}

/// Reads the braced 38-character form. Any other text fails to compile.
consteval GUID operator""_guid(const char* text, size_t length) {
  if (length != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
      text[24] != '-' || text[37] != '}') {
    throw "a GUID is written in braces, in groups of 8, 4, 4, 4 and 12 digits";
  }
  const auto hex = [text](int start, int digits) {
    uint32_t value = 0;
    for (int i = start; i < start + digits; ++i) {
      const char c = text[i];
      const bool decimal = c >= '0' && c <= '9';
      if (!decimal && (c < 'A' || c > 'F')) throw "a GUID's digits are upper-case hexadecimal";
      value = value * 16 + (decimal ? c - '0' : c - 'A' + 10);
    }
    return value;
  };
  GUID id{hex(1, 8), static_cast<uint16_t>(hex(10, 4)), static_cast<uint16_t>(hex(15, 4)), {}};
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<uint8_t>(hex((i < 2 ? 20 : 21) + 2 * i, 2));
  return id;
}

}  // namespace morvath
