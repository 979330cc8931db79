#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/bytes/byte_reader.h"

namespace morvath {

/// Builds little-endian bytes in memory: the counterpart of ByteReader. The stored type of each
/// value is always spelled out, as in `out.Write<int32_t>(count)`.
class ByteWriter {
 public:
  template <StoredAsBytes T>
  void Write(std::type_identity_t<T> value) {
    Append(&value, sizeof value);
  }

  template <class T>
  void WriteBigEndian(std::type_identity_t<T> value) {
    Write<T>(SwapBytes(value));
  }

  /// The elements of a contiguous range, without their count.
  template <class Range>
  void WriteArray(const Range& values) {
    using T = std::remove_cvref_t<decltype(*std::data(values))>;
    static_assert(StoredAsBytes<T>);
    Append(std::data(values), std::size(values) * sizeof(T));
  }

  void WriteBytes(std::span<const uint8_t> bytes) { WriteArray(bytes); }
  /// The UTF-16 units, without a count or a terminator.
  void WriteText(TextView text) { WriteArray(text); }
  void Fill(size_t count, uint8_t byte = 0) { bytes_.insert(bytes_.end(), count, byte); }

  /// Replaces a value written before, such as a length that is known only afterwards. False when
  /// it doesn't lie within what was written.
  template <StoredAsBytes T>
  bool Overwrite(size_t position, std::type_identity_t<T> value) {
    if (position > Size() || Size() - position < sizeof value) return false;
    std::memcpy(&bytes_[position], &value, sizeof value);
    return true;
  }

  size_t Size() const { return bytes_.size(); }
  std::span<const uint8_t> Bytes() const { return bytes_; }
  std::vector<uint8_t> TakeBytes() { return std::exchange(bytes_, {}); }

  void Reserve(size_t size) { bytes_.reserve(size); }
  /// Starts again, and keeps the memory.
  void Clear() { bytes_.clear(); }

 private:
  void Append(const void* data, size_t size) {
    if (size == 0) return;
    const size_t end = bytes_.size();
    bytes_.resize(end + size);
    std::memcpy(bytes_.data() + end, data, size);
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace morvath
