/*
 * Keeps a blob as a span, `bytes_`, that views either the object's own vector or a block lent by
 * the caller, and serves the stream, persistence and cloning calls from it. Reads and writes go
 * through the span at `position_`. Resizing and importing put the bytes into `owned_` and point
 * the span at it again. After `AttachToMemory`, writes that fit therefore land in the caller's
 * block, until a resize or an import ends the attachment.
 */
#include "morvath/components/streams/memory_blob_stream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

#include "morvath/core/persistence/blobs.h"
#include "morvath/model/class_ids/serialization.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

// Sizes are reported as uint32_t, so a blob can't pass 4294967295 bytes; `SetSize`, `Import` and
// `Seek` check against this.
constexpr uint64_t kLargestBlob = std::numeric_limits<uint32_t>::max();

const auto kRegistered = RegisterClass<MemoryBlobStream>(kMemoryBlobStreamClass);

}  // namespace

HRESULT MemoryBlobStream::Read(void* buffer, uint32_t size, uint32_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  // The position may lie past the end, and this test comes first so that the subtraction below
  // can't wrap around.
  if (size == 0 || position_ >= bytes_.size()) return S_OK;
  if (!buffer) return E_POINTER;
  const auto count = static_cast<uint32_t>(std::min<uint64_t>(size, bytes_.size() - position_));
  // The caller's buffer may be part of this very blob, which `memcpy` would not allow.
  std::memmove(buffer, bytes_.data() + position_, count);
  position_ += count;
  if (bytesRead) *bytesRead = count;
  return S_OK;
}

HRESULT MemoryBlobStream::Write(const void* buffer, uint32_t size, uint32_t* bytesWritten) {
  if (bytesWritten) *bytesWritten = 0;
  if (size == 0) return S_OK;
  if (!buffer) return E_POINTER;
  // The sum is made in 64 bits and can't overflow. At position 6 of 8 bytes, writing 2 fits, while
  // writing 4 needs 10 and grows the blob.
  if (position_ + size > bytes_.size()) {
    if (Overlaps(buffer)) {  // growing would move the source
      const auto* first = static_cast<const uint8_t*>(buffer);
      // The temporary vector lives until the nested call returns. It lies outside `owned_`, so the
      // call doesn't nest again.
      return Write(std::vector(first, first + size).data(), size, bytesWritten);
    }
    // When the position was past the old end, the bytes between are filled with zeros by the
    // resize.
    RETURN_IF_FAILED(SetSize(position_ + size));
  }
  std::memmove(bytes_.data() + position_, buffer, size);
  position_ += size;
  if (bytesWritten) *bytesWritten = size;
  return S_OK;
}

HRESULT MemoryBlobStream::Seek(int64_t offset, STREAM_SEEK origin, uint64_t* position) {
  if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  const uint64_t origins[] = {0, position_, bytes_.size()};
  // A position before the start wraps around to one that is too large.
  const uint64_t target = origins[origin] + static_cast<uint64_t>(offset);
  // Past the end of the blob is allowed; a refused target leaves the position as it was.
  if (target > kLargestBlob) return STG_E_INVALIDFUNCTION;
  position_ = target;
  if (position) *position = target;
  return S_OK;
}

HRESULT MemoryBlobStream::SetSize(uint64_t size) {
  if (size > kLargestBlob) return STG_E_MEDIUMFULL;
  // An attached block is copied before the resize, so the caller's memory is left alone from here
  // on.
  if (bytes_.data() != owned_.data()) owned_.assign(bytes_.begin(), bytes_.end());
  owned_.resize(size);
  // The resize may have moved the storage, so the span must be set again. The position stays, even
  // if the blob is now shorter.
  bytes_ = owned_;
  return S_OK;
}

HRESULT MemoryBlobStream::Stat(STATSTG* status) { return Answer(status, {bytes_.size()}); }

HRESULT MemoryBlobStream::get_Size(uint32_t* size) {
  return Answer(size, static_cast<uint32_t>(bytes_.size()));
}

HRESULT MemoryBlobStream::get_Memory(uint8_t** memory, uint32_t* size) {
  RETURN_IF_FAILED(ClearOut(memory, size));
  *memory = bytes_.data();
  return get_Size(size);
}

HRESULT MemoryBlobStream::ImportFromMemory(const void* memory, uint32_t size) {
  if (!memory && size > 0) return E_POINTER;
  return Import({static_cast<const uint8_t*>(memory), size});
}

HRESULT MemoryBlobStream::Import(std::span<const uint8_t> bytes) {
  if (bytes.size() > kLargestBlob) return STG_E_MEDIUMFULL;
  // A vector can't be assigned from a range of its own elements, so such bytes go through a new
  // vector that then takes its place.
  if (Overlaps(bytes.data())) {
    owned_ = std::vector(bytes.begin(), bytes.end());
  } else {
    owned_.assign(bytes.begin(), bytes.end());
  }
  bytes_ = owned_;
  position_ = 0;
  return S_OK;
}

HRESULT MemoryBlobStream::AttachToMemory(void* memory, uint32_t size) {
  if (!memory && size > 0) return E_POINTER;
  // Clearing `owned_` below would end the life of bytes that lie in it, so these are copied
  // instead of attached.
  if (Overlaps(memory)) return ImportFromMemory(memory, size);
  owned_.clear();
  bytes_ = {static_cast<uint8_t*>(memory), size};
  position_ = 0;
  return S_OK;
}

bool MemoryBlobStream::Overlaps(const void* memory) const {
  // `std::less` orders pointers to unrelated blocks too, for which the built-in `<` promises no
  // result.
  const std::less<const void*> before;
  return !before(memory, owned_.data()) && before(memory, owned_.data() + owned_.size());
}

HRESULT MemoryBlobStream::put_DocumentVersion(int32_t version) {
  documentVersion_ = version;
  return S_OK;
}

HRESULT MemoryBlobStream::get_DocumentVersion(int32_t* version) {
  return Answer(version, documentVersion_);
}

HRESULT MemoryBlobStream::GetClassID(GUID* classId) {
  return Answer(classId, kMemoryBlobStreamClass);
}

HRESULT MemoryBlobStream::Load(IStream* stream) {
  std::vector<uint8_t> bytes;
  // Everything is read before the import, so a failed load leaves the present bytes and position
  // untouched.
  RETURN_IF_FAILED(StreamReader(stream).Read(bytes).Result());
  return Import(bytes);
}

HRESULT MemoryBlobStream::Save(IStream* stream, bool) {
  // Writing to itself could move the storage that is being read.
  if (stream == this) return E_INVALIDARG;
  return StreamWriter(stream).Write(bytes_).Result();
}

HRESULT MemoryBlobStream::GetSizeMax(uint64_t* size) {
  // Room for a count in front of the bytes: a blob of 10 bytes needs 14.
  return Answer(size, sizeof(uint32_t) + bytes_.size());
}

HRESULT MemoryBlobStream::Clone(IClone** clone) {
  const auto copy = MakeObject<MemoryBlobStream>();
  // The copy owns its bytes even when this blob is attached to a caller's block, and its position
  // starts at 0.
  copy->Import(bytes_);
  copy->documentVersion_ = documentVersion_;
  return Answer(clone, copy);
}

HRESULT MemoryBlobStream::Assign(IClone* source) {
  if (!source) return E_POINTER;
  return Supports<IMemoryBlobStream>(source) ? Import(BlobBytes(source)) : E_INVALIDARG;
}

HRESULT MemoryBlobStream::IsEqual(IClone* other, VARIANT_BOOL* equal) {
  return Answer(equal,
                Supports<IMemoryBlobStream>(other) && std::ranges::equal(bytes_, BlobBytes(other)));
}

HRESULT MemoryBlobStream::IsIdentical(IClone* other, VARIANT_BOOL* identical) {
  return Answer(identical, IsSameObject(other, AsUnknown()));
}

}  // namespace morvath
