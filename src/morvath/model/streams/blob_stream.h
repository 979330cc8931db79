#pragma once

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/stream.h"

namespace morvath {

/// A stream whose length can be asked for: the form in which a row holds a blob.
struct IBlobStream : Extends<IStream> {
  static constexpr GUID kId = "{BC92995E-E736-11D0-9A93-080009EC734B}"_guid;

  virtual HRESULT get_Size(uint32_t* size) = 0;
};
using IBlobStreamPtr = ComPtr<IBlobStream>;

/// A blob held in one block of memory. Replacing the content puts the position at the start.
struct IMemoryBlobStream : Extends<IBlobStream> {
  static constexpr GUID kId = "{BC92995F-E736-11D0-9A93-080009EC734B}"_guid;
  static constexpr GUID kAlsoId = "{5CE09F2C-9C93-4A3B-83AD-E12FB6A67AD4}"_guid;

  /// The block itself, not a copy: valid until the blob is resized or its content is replaced.
  virtual HRESULT get_Memory(uint8_t** memory, uint32_t* size) = 0;
  /// Replaces the content by a copy of the bytes.
  virtual HRESULT ImportFromMemory(const void* memory, uint32_t size) = 0;
  /// Works on the caller's block, which must outlive that use. Growing moves the blob to a copy.
  virtual HRESULT AttachToMemory(void* memory, uint32_t size) = 0;
};
using IMemoryBlobStreamPtr = ComPtr<IMemoryBlobStream>;

}  // namespace morvath
