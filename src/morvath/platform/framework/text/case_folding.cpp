/*
 * Folds, compares, searches and hashes UTF-16 text without regard to case. CompareNoCase and
 * HashNoCase start with blocks of four ASCII units, folded by arithmetic, and at the first other
 * block or the last few units change to NextFolded, which goes by code point and asks ICU about
 * what isn't ASCII. Both ways must fold alike, or equal texts could compare or hash differently.
 * The prefix, suffix and find functions all rest on CompareNoCase through EqualsNoCase.
 */
#include "morvath/platform/framework/text/case_folding.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace morvath {
namespace {

// Nearly all names are ASCII, so they are folded four units at a time, in one 64-bit block.
static_assert(std::endian::native == std::endian::little);
// Little-endian order puts the first unit in the lowest 16 bits, which CompareNoCase needs to find
// the first difference.
constexpr ptrdiff_t kBlockUnits = 4;
constexpr uint64_t kEachUnit = 0x0001'0001'0001'0001;

uint64_t LoadBlock(const char16_t* units) {
  uint64_t block;
  // Copied because a text may start at an address that isn't aligned for 64 bits.
  std::memcpy(&block, units, sizeof block);
  return block;
}

bool IsAsciiBlock(uint64_t block) { return (block & (0xFF80 * kEachUnit)) == 0; }

// Needs an ASCII block: the sums then stay below 0x100 and don't carry into the next unit. Bit 7
// marks the result: 'A' gives 0x41 + 0x3F = 0x80 in `fromA`, 'Z' gives only 0x5A + 0x25 = 0x7F in
// `pastZ`, and '[' reaches 0x80 there. Where just the first is marked, the bit moves down by 2 to
// 0x20, which makes the letter small.
uint64_t FoldAsciiBlock(uint64_t block) {
  const uint64_t fromA = block + (0x80 - u'A') * kEachUnit;
  const uint64_t pastZ = block + (0x7F - u'Z') * kEachUnit;
  return block | ((fromA & ~pastZ & (0x80 * kEachUnit)) >> 2);
}

char32_t NextFolded(const char16_t*& position, const char16_t* end) {
  if (*position < 0x80) return AsciiLower(*position++);
  char32_t codePoint;
  // The result can be ignored because an ill-formed surrogate leaves 0, which folds to itself.
  DecodeCodePoint(position, end, codePoint);
  return FoldCase(codePoint);
}

/// Hashes units in blocks of four, and those left over one by one.
class UnitHasher {
 public:
  explicit UnitHasher(uint64_t hash) : hash_(hash) {}

  // Packs units in the order LoadBlock does, so a text hashes the same by either way. The Kelvin
  // sign U+212A folds to 'k', so "kilo" written with it is hashed unit by unit yet must match the
  // ASCII "kilo", hashed as a block.
  void Add(char16_t unit) {
    block_ |= uint64_t{unit} << (16 * count_);
    if (++count_ < kBlockUnits) return;
    hash_ = CombineHash(hash_, block_);
    block_ = 0;
    count_ = 0;
  }

  uint64_t Finish() {
    for (; count_ > 0; --count_, block_ >>= 16) hash_ = CombineHash(hash_, block_ & 0xFFFF);
    return hash_;
  }

 private:
  uint64_t hash_;
  uint64_t block_ = 0;
  int count_ = 0;
};

}  // namespace

char32_t FoldCase(char32_t codePoint) {
  if (codePoint < 0x80) return AsciiLower(static_cast<char16_t>(codePoint));
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(codePoint), U_FOLD_CASE_DEFAULT));
}

char32_t UpperCase(char32_t codePoint) {
  if (codePoint < 0x80) return AsciiUpper(static_cast<char16_t>(codePoint));
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(codePoint)));
}

char32_t LowerCase(char32_t codePoint) {
  if (codePoint < 0x80) return AsciiLower(static_cast<char16_t>(codePoint));
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(codePoint)));
}

bool DecodeCodePoint(const char16_t*& position, const char16_t* end, char32_t& codePoint) {
  codePoint = 0;
  const char16_t first = *position++;
  if (!U16_IS_SURROGATE(first)) {
    codePoint = first;
    return true;
  }
  if (!U16_IS_LEAD(first) || position == end) return false;
  const char16_t second = *position++;
  if (!U16_IS_TRAIL(second)) return false;
  codePoint = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(first, second));
  return true;
}

int32_t CompareNoCase(TextView a, TextView b) {
  const char16_t* inA = a.data();
  const char16_t* inB = b.data();
  const char16_t* const endA = inA + a.size();
  const char16_t* const endB = inB + b.size();

  for (size_t blocks = std::min(a.size(), b.size()) / kBlockUnits; blocks > 0; --blocks) {
    const uint64_t blockA = LoadBlock(inA);
    const uint64_t blockB = LoadBlock(inB);
    if (!IsAsciiBlock(blockA | blockB)) break;
    const uint64_t foldedA = FoldAsciiBlock(blockA);
    const uint64_t foldedB = FoldAsciiBlock(blockB);
    if (foldedA != foldedB) {
      // Rounds the lowest differing bit down to the start of its unit. For "ab" and "ax" it is bit
      // 17, which gives 16; the casts then compare only 'b' and 'x'.
      const int firstDifference = std::countr_zero(foldedA ^ foldedB) & ~15;
      return uint16_t(foldedA >> firstDifference) < uint16_t(foldedB >> firstDifference) ? -1 : 1;
    }
    inA += kBlockUnits;
    inB += kBlockUnits;
  }

  while (inA != endA && inB != endB) {
    const char32_t foldedA = NextFolded(inA, endA);
    const char32_t foldedB = NextFolded(inB, endB);
    if (foldedA != foldedB) return foldedA < foldedB ? -1 : 1;
  }
  // At least one text has ended, so the one with units left is the greater: 1 - 0 = 1.
  return (inA != endA) - (inB != endB);
}

bool StartsWithNoCase(TextView text, TextView prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(TextView text, TextView suffix) {
  return text.size() >= suffix.size() &&
         EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

size_t FindNoCase(TextView text, TextView sought, size_t from) {
  // Keeps the unsigned subtraction below from wrapping around. A `from` past the last possible
  // start skips the loop and gives npos.
  if (sought.size() > text.size()) return TextView::npos;
  for (size_t at = from; at <= text.size() - sought.size(); ++at) {
    if (EqualsNoCase(text.substr(at, sought.size()), sought)) return at;
  }
  return TextView::npos;
}

uint64_t HashNoCase(TextView text) {
  const char16_t* position = text.data();
  const char16_t* const end = position + text.size();

  uint64_t hash = 0;
  for (; end - position >= kBlockUnits; position += kBlockUnits) {
    const uint64_t block = LoadBlock(position);
    if (!IsAsciiBlock(block)) break;
    hash = CombineHash(hash, FoldAsciiBlock(block));
  }

  UnitHasher rest(hash);
  while (position != end) {
    const char32_t folded = NextFolded(position, end);
    if (folded <= 0xFFFF) {
      rest.Add(static_cast<char16_t>(folded));
    } else {
      // Split again because Add takes 16 bits at a time: U+10400 folds to U+10428 and goes in as
      // 0xD801, 0xDC28.
      rest.Add(U16_LEAD(folded));
      rest.Add(U16_TRAIL(folded));
    }
  }
  return rest.Finish();
}

}  // namespace morvath
