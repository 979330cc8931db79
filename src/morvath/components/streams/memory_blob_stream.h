/*
 * Declares a memory stream that can also be persisted and cloned, with all its interfaces working
 * on the same bytes. Importing copies bytes in, while attaching refers to a block that stays the
 * caller's.
 */
#pragma once

#include <span>
#include <vector>

#include "morvath/model/streams/blob_stream.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/bytes/persistence.h"

namespace morvath {

/// A stream over one block of memory, its own or the caller's. Blobs are equal when their bytes
/// are.
class MemoryBlobStream
    : public Implements<IMemoryBlobStream, IDocumentVersion, IPersistStream, IClone> {
 public:
  // IStream
  HRESULT Read(void* buffer, uint32_t size, uint32_t* bytesRead) override;
  HRESULT Write(const void* buffer, uint32_t size, uint32_t* bytesWritten) override;
  HRESULT Seek(int64_t offset, STREAM_SEEK origin, uint64_t* position) override;
  HRESULT SetSize(uint64_t size) override;
  HRESULT Stat(STATSTG* status) override;

  // IMemoryBlobStream
  HRESULT get_Size(uint32_t* size) override;
  // The pointer leads to the live bytes, not to a copy. Growing, importing or attaching may make
  // it stale, so fetch it again afterwards.
  HRESULT get_Memory(uint8_t** memory, uint32_t* size) override;
  HRESULT ImportFromMemory(const void* memory, uint32_t size) override;
  // The block is neither copied nor freed here, so the caller must keep it alive while it is
  // attached.
  HRESULT AttachToMemory(void* memory, uint32_t size) override;

  // IDocumentVersion
  HRESULT put_DocumentVersion(int32_t version) override;
  HRESULT get_DocumentVersion(int32_t* version) override;

  // IPersistStream
  HRESULT GetClassID(GUID* classId) override;
  // S_OK means changed: no changes are tracked, so a container that asks will save the blob each
  // time.
  HRESULT IsDirty() override { return S_OK; }
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, bool clearDirty) override;
  HRESULT GetSizeMax(uint64_t* size) override;

  // IClone
  HRESULT Clone(IClone** clone) override;
  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, VARIANT_BOOL* equal) override;
  HRESULT IsIdentical(IClone* other, VARIANT_BOOL* identical) override;

 protected:
  // A view for derived classes, with the same short life as the pointer from `get_Memory`.
  std::span<const uint8_t> Bytes() const { return bytes_; }
  HRESULT Import(std::span<const uint8_t> bytes);

 private:
  bool Overlaps(const void* memory) const;

  std::span<uint8_t> bytes_;  ///< All of `owned_`, or the caller's block.
  // After any change to this vector `bytes_` must be set again, or it may point to freed storage.
  std::vector<uint8_t> owned_;
  // May exceed the size after a `Seek` or a shrinking `SetSize`; `Read` then yields nothing.
  uint64_t position_ = 0;
  int32_t documentVersion_ = kCurrentDocumentVersion;
};

}  // namespace morvath
