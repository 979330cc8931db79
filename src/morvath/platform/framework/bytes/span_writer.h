#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace morvath {

/// Writes little-endian values into memory of a fixed size. A write that does not fit fails the
/// writer for good and writes nothing, so `Ok()` is asked once, at the end.
class SpanWriter {
 public:
  explicit SpanWriter(std::span<uint8_t> room) : room_(room) {}

  bool Ok() const { return ok_; }
  size_t Position() const { return position_; }

  template <class T>
  void Write(const std::type_identity_t<T>& value) {
    WriteArray(std::span<const T, 1>(&value, 1));
  }

  template <class T, size_t Extent>
  void WriteArray(std::span<T, Extent> values) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (values.empty()) return;
    if (uint8_t* place = Claim(values.size_bytes())) {
      std::memcpy(place, values.data(), values.size_bytes());
    }
  }

  /// Sets the next bytes aside, for values that are known only later.
  SpanWriter Reserve(size_t size) {
    uint8_t* place = Claim(size);
    return SpanWriter(std::span(place, place ? size : 0));
  }

  /// The next bytes, for the caller to fill; null when they do not fit.
  uint8_t* Claim(size_t size) {
    ok_ = ok_ && size <= room_.size() - position_;
    if (!ok_) return nullptr;
    position_ += size;
    return room_.data() + position_ - size;
  }

 private:
  std::span<uint8_t> room_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace morvath
