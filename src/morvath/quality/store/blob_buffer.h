#pragma once

#include <cstdint>
#include <memory>

#include "morvath/platform/frondel/shapes/shape_buffer.h"

namespace morvath {

/// The bytes of a BLOB column or parameter of the local store, owned or seen through.
class BlobBuffer {
 public:
  /// A copy of the bytes. Throws std::out_of_range for a negative size, std::invalid_argument
  /// for bytes that are null though the size is not 0, std::runtime_error when memory is short.
  BlobBuffer(const uint8_t* bytes, int32_t size);
  /// `size` zeroed bytes of its own. Throws std::runtime_error when memory is short.
  explicit BlobBuffer(int32_t size);
  /// A view of a shape's bytes, which must outlive it. Throws std::runtime_error for no shape.
  explicit BlobBuffer(const Frondel::Byte_buffer* shape);
  BlobBuffer(const BlobBuffer&) = delete;
  BlobBuffer& operator=(const BlobBuffer&) = delete;
  ~BlobBuffer();

  const uint8_t* Bytes() const { return bytes_; }
  int32_t Size() const { return size_; }
  bool Owns() const { return owns_; }

 private:
  uint8_t* bytes_ = nullptr;
  int32_t size_ = 0;
  bool owns_ = false;
};

using BlobBufferPtr = std::shared_ptr<BlobBuffer>;

}  // namespace morvath
