/*
 * Backs a blob either with zero-filled memory of its own or with a borrowed pointer into a shape,
 * and frees only the former.
 */
#include "morvath/quality/store/blob_buffer.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace morvath {
namespace {

uint8_t* Allocate(int32_t size) {
  // calloc may answer null for a size of 0, so at least one byte is asked for and a null result
  // means that memory is short.
  void* bytes = std::calloc(size > 0 ? size : 1, 1);
  if (!bytes) throw std::runtime_error("Insufficient memory");
  return static_cast<uint8_t*>(bytes);
}

}  // namespace

BlobBuffer::BlobBuffer(const uint8_t* bytes, int32_t size) : size_(size), owns_(true) {
  if (size < 0) throw std::out_of_range("Buffer size is out of range");
  if (size > 0 && !bytes) throw std::invalid_argument("Buffer data cannot be null");
  bytes_ = Allocate(size);
  if (size > 0) std::memcpy(bytes_, bytes, size);
}

BlobBuffer::BlobBuffer(int32_t size) : size_(size), owns_(true) {
  if (size < 0) throw std::out_of_range("Buffer size is out of range");
  bytes_ = Allocate(size);
}

BlobBuffer::BlobBuffer(const Frondel::Byte_buffer* shape) {
  if (!shape) throw std::runtime_error("Buffer data cannot be null");
  // Read only: the store binds the bytes, it never writes them.
  bytes_ = const_cast<uint8_t*>(shape->bytes().data());
  // owns_ keeps its default of false here, so the destructor leaves the shape's bytes alone.
  size_ = static_cast<int32_t>(shape->size());
}

BlobBuffer::~BlobBuffer() {
  if (owns_) std::free(bytes_);
}

}  // namespace morvath
