#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

enum STREAM_SEEK : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

struct STATSTG {
  uint64_t cbSize;
};

/// Bytes with a position. The pointers for counts and positions may be null.
struct IStream : IUnknown {
  static constexpr GUID kId = "{0000000C-0000-0000-C000-000000000046}"_guid;

  /// Reading fewer bytes than asked for is no failure: compare `bytesRead`.
  virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* bytesRead) = 0;
  virtual HRESULT Write(const void* buffer, uint32_t size, uint32_t* bytesWritten) = 0;
  virtual HRESULT Seek(int64_t offset, STREAM_SEEK origin, uint64_t* position) = 0;
  virtual HRESULT SetSize(uint64_t size) = 0;
  virtual HRESULT Stat(STATSTG* status) = 0;
};
using IStreamPtr = ComPtr<IStream>;

struct IPersist : IUnknown {
  static constexpr GUID kId = "{0000010C-0000-0000-C000-000000000046}"_guid;

  /// The class to make when the object is read back.
  virtual HRESULT GetClassID(GUID* classId) = 0;
};
using IPersistPtr = ComPtr<IPersist>;

struct IPersistStream : Extends<IPersist> {
  static constexpr GUID kId = "{00000109-0000-0000-C000-000000000046}"_guid;

  /// S_OK when the object changed since it was last saved, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, bool clearDirty) = 0;
  virtual HRESULT GetSizeMax(uint64_t* size) = 0;
};
using IPersistStreamPtr = ComPtr<IPersistStream>;

}  // namespace morvath
