#pragma once

// Integers in as few bytes as their size needs. An unsigned one is groups of 7 bits, the least
// significant first, each with 0x80 set when another follows. A signed one gives its first byte
// only 6 bits of the magnitude, and 0x40 for a minus sign.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

#include "morvath/model/errors/spatial.h"

namespace morvath {

template <class T>
class Varint {
  using Unsigned = std::make_unsigned_t<T>;
  static constexpr int kBits = std::numeric_limits<Unsigned>::digits;
  static constexpr int kFirstBits = std::is_signed_v<T> ? 6 : 7;
  static constexpr uint8_t kFirstMask = (1 << kFirstBits) - 1;
  static constexpr uint8_t kMinus = 0x40;
  static constexpr uint8_t kMore = 0x80;

 public:
  static constexpr int kMaxLength = sizeof(T) == 4 ? 5 : 10;

  static constexpr int CompressedLength(T value) {
    int length = 1;
    for (Unsigned rest = MagnitudeOf(value) >> kFirstBits; rest != 0; rest >>= 7) ++length;
    return length;
  }

  /// Answers the place after what it wrote. There must be room for `CompressedLength` bytes.
  static constexpr uint8_t* Compress(T value, uint8_t* out) {
    const Unsigned magnitude = MagnitudeOf(value);
    uint8_t byte = (magnitude & kFirstMask) | (IsNegative(value) ? kMinus : 0);
    for (Unsigned rest = magnitude >> kFirstBits; rest != 0; rest >>= 7) {
      *out++ = byte | kMore;
      byte = rest & 0x7F;
    }
    *out++ = byte;
    return out;
  }

  /// Reads from the front of `in`, and takes that off it. Bits that do not fit the type are
  /// dropped. kErrorInvalidGeometry, with 0 and nothing left, when the bytes end too soon.
  static constexpr HRESULT Expand(std::span<const uint8_t>& in, T& value) {
    const size_t length = Read(in.data(), in.size(), value);
    in = in.subspan(length > 0 ? length : in.size());
    return length > 0 ? S_OK : kErrorInvalidGeometry;
  }

  /// For bytes that are known to end properly. Answers the place after what it read.
  template <class Byte>
  static constexpr Byte* Expand(Byte* in, T& value) {
    return in + Read(in, std::numeric_limits<size_t>::max(), value);
  }

 private:
  static constexpr bool IsNegative(T value) {
    if constexpr (std::is_signed_v<T>) return value < 0;
    return false;
  }

  static constexpr Unsigned MagnitudeOf(T value) {
    return IsNegative(value) ? 0 - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
  }

  /// The bytes read; 0 when there are too few.
  static constexpr size_t Read(const uint8_t* in, size_t size, T& value) {
    value = 0;
    if (size == 0) return 0;
    Unsigned magnitude = in[0] & kFirstMask;
    size_t length = 1;
    for (size_t shift = kFirstBits; in[length - 1] & kMore; shift += 7, ++length) {
      if (length == size) return 0;
      if (shift < kBits) magnitude += static_cast<Unsigned>(in[length] & 0x7F) << shift;
    }
    value = static_cast<T>(std::is_signed_v<T> && (in[0] & kMinus) ? 0 - magnitude : magnitude);
    return length;
  }
};

using VLUInt = Varint<uint32_t>;
using VLInt = Varint<int32_t>;
using VLUInt64 = Varint<uint64_t>;
using VLInt64 = Varint<int64_t>;

/// Reads varints from bytes that can't be trusted. As with a ByteReader, a read past the end fails
/// it for good, and gives zero or nothing.
class VarintReader {
 public:
  explicit VarintReader(std::span<const uint8_t> bytes) : rest_(bytes) {}

  bool Ok() const { return ok_; }

  template <class T>
  T Read() {
    T value;
    ok_ &= SUCCEEDED(Varint<T>::Expand(rest_, value));
    return value;
  }

  /// Fails the reader unless `count` items of at least `bytesEach` can still follow.
  bool Require(uint64_t count, size_t bytesEach = 1) {
    if (count > rest_.size() / bytesEach) Fail();
    return ok_;
  }

  /// A count of items that can still follow, and that fits a signed 32-bit number; else 0.
  int32_t ReadCount(size_t bytesEach = 1) {
    const auto count = static_cast<int32_t>(Read<uint32_t>());
    if (count < 0) Fail();
    return Require(count, bytesEach) ? count : 0;
  }

  std::span<const uint8_t> ReadBytes(uint64_t count) {
    const auto bytes = rest_.first(Require(count) ? count : 0);
    rest_ = rest_.subspan(bytes.size());
    return bytes;
  }

  void Fail() {
    ok_ = false;
    rest_ = {};
  }

 private:
  std::span<const uint8_t> rest_;
  bool ok_ = true;
};

/// The length of the unsigned varint that the bytes of `word` begin with, least significant
/// first, when it ends within them; 0 when it goes on past them.
inline size_t VarintLengthInWord(uint64_t word) {
  const uint64_t ends = ~word & 0x8080808080808080;
  return ends == 0 ? 0 : static_cast<size_t>(std::countr_zero(ends) + 1) / 8;
}

/// The value of a varint of `length` bytes, from one to eight, that `word` begins with: the seven
/// low bits of each of its bytes side by side.
inline uint64_t VarintValueInWord(uint64_t word, size_t length) {
  static constexpr uint64_t kLowBits[] = {0,
                                          0x000000000000007F,
                                          0x0000000000007F7F,
                                          0x00000000007F7F7F,
                                          0x000000007F7F7F7F,
                                          0x0000007F7F7F7F7F,
                                          0x00007F7F7F7F7F7F,
                                          0x007F7F7F7F7F7F7F,
                                          0x7F7F7F7F7F7F7F7F};
  word &= kLowBits[length];
  word = (word & 0x007F007F007F007F) | (word & 0x7F007F007F007F00) >> 1;
  word = (word & 0x00003FFF00003FFF) | (word & 0x3FFF00003FFF0000) >> 2;
  return (word & 0x000000000FFFFFFF) | (word & 0x0FFFFFFF00000000) >> 4;
}

/// Reads varints with the outcome of a VarintReader, and an unsigned one of up to eight bytes from
/// one word. Near the end of the bytes, the word is the last eight of them, shifted so that the
/// bytes past the end read as zeros, within which no varint can seem to end.
class WordVarintReader {
 public:
  explicit WordVarintReader(std::span<const uint8_t> bytes)
      : begin_(bytes.data()), at_(bytes.data()), end_(bytes.data() + bytes.size()) {}

  bool Ok() const { return ok_; }

  template <class T>
  T Read() {
    const size_t left = static_cast<size_t>(end_ - at_);
    uint64_t word = 0;
    if constexpr (std::is_unsigned_v<T>) {
      if (left >= sizeof word) {
        std::memcpy(&word, at_, sizeof word);
      } else if (left > 0 && end_ - begin_ >= static_cast<ptrdiff_t>(sizeof word)) {
        std::memcpy(&word, end_ - sizeof word, sizeof word);
        word >>= 8 * (sizeof word - left);
      }
    }
    if (word != 0 && !(word & 0x80)) {
      ++at_;
      return static_cast<T>(word & 0x7F);
    }
    const size_t length = word != 0 ? VarintLengthInWord(word) : 0;
    if (length != 0) {
      if (length > left) return Fail<T>();
      at_ += length;
      return static_cast<T>(VarintValueInWord(word, length));
    }
    return ReadByBytes<T>();
  }

 private:
  /// Kept out of line, so that the short way is small enough to be inlined where it is read.
  template <class T>
  [[gnu::noinline]] T ReadByBytes() {
    T value;
    std::span<const uint8_t> rest(at_, end_);
    if (FAILED(Varint<T>::Expand(rest, value))) return Fail<T>();
    at_ = rest.data();
    return value;
  }

  template <class T>
  T Fail() {
    ok_ = false;
    at_ = end_;
    return 0;
  }

  const uint8_t* begin_;
  const uint8_t* at_;
  const uint8_t* end_;
  bool ok_ = true;
};

}  // namespace morvath
