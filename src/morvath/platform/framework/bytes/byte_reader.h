#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

static_assert(std::endian::native == std::endian::little);

/// A number, an enumerator or a record without pointers, such as a GUID: what is stored as its
/// bytes.
template <class T>
concept StoredAsBytes = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> &&
                        !std::is_same_v<T, bool> && !std::is_array_v<T>;

/// A number with its bytes in the opposite order.
template <class T>
requires std::is_arithmetic_v<T>
constexpr T SwapBytes(T value) {
  auto bytes = std::bit_cast<std::array<uint8_t, sizeof(T)>>(value);
  std::reverse(bytes.begin(), bytes.end());
  return std::bit_cast<T>(bytes);
}

/// Reads little-endian values from bytes that can't be trusted.
///
/// A read past the end fails the reader for good: it and every later read give zero or nothing. So
/// a record is read straight through, and `Ok()` is asked once before its values are used.
///
///     ByteReader in(bytes);
///     const auto version = in.Read<int16_t>();
///     const auto ids = in.ReadArray<int64_t>(in.Read<uint32_t>());
///     if (!in.Ok()) return E_FAIL;
class ByteReader {
 public:
  /// The bytes must outlive the reader and the spans that it hands out.
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  ByteReader(const void* data, size_t size) : bytes_(static_cast<const uint8_t*>(data), size) {}

  bool Ok() const { return ok_; }
  /// For the caller that finds a value it can't accept.
  void Fail() {
    ok_ = false;
    position_ = bytes_.size();
  }

  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return Remaining() == 0; }

  /// Checks that `count` items of at least `itemSize` bytes each can still follow, and fails the
  /// reader if not. Call it before allocating from a count. A negative count never passes.
  bool Require(uint64_t count, size_t itemSize = 1) {
    uint64_t size;
    if (__builtin_mul_overflow(count, itemSize, &size) || size > Remaining()) Fail();
    return ok_;
  }

  bool Skip(uint64_t count) {
    if (Require(count)) position_ += count;
    return ok_;
  }

  bool Seek(uint64_t position) {
    if (position > bytes_.size()) Fail();
    if (ok_) position_ = position;
    return ok_;
  }

  /// The next `count` bytes, in place.
  std::span<const uint8_t> ReadBytes(uint64_t count) {
    return Skip(count) ? bytes_.subspan(position_ - count, count) : std::span<const uint8_t>();
  }

  template <StoredAsBytes T>
  T Read() {
    T value{};
    if (Skip(sizeof value)) std::memcpy(&value, &bytes_[position_ - sizeof value], sizeof value);
    return value;
  }

  template <StoredAsBytes T>
  bool Read(T& value) {
    value = Read<T>();
    return ok_;
  }

  template <class T>
  T ReadBigEndian() {
    return SwapBytes(Read<T>());
  }

  /// Fills `values`, or on failure leaves them as they are.
  template <StoredAsBytes T, size_t Extent>
  bool ReadInto(std::span<T, Extent> values) {
    const std::span<const uint8_t> bytes = ReadBytes(values.size_bytes());
    if (!bytes.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
    return ok_;
  }

  template <StoredAsBytes T>
  std::vector<T> ReadArray(uint64_t count) {
    std::vector<T> values(Require(count, sizeof(T)) ? count : 0);
    ReadInto(std::span(values));
    return values;
  }

  /// `units` UTF-16 units.
  String ReadText(uint64_t units) {
    String text(Require(units, sizeof(char16_t)) ? units : 0, u'\0');
    ReadInto(std::span(text.data(), text.size()));
    return text;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace morvath
