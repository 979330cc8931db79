#pragma once

#include "morvath/platform/com/interface.h"
#include "morvath/platform/com/stream.h"

namespace morvath {

enum class FileStreamMode : int32_t {
  kRead = 1,          ///< An existing file, for reading only.
  kOpenOrCreate = 2,  ///< For reading and writing; an existing file keeps its content.
};

/// A stream over a file. Writes are not buffered; the last release closes the file.
struct IFileStream : Extends<IStream> {
  static constexpr GUID kId = "{F0D861BF-3217-4630-8350-B8E5A655A408}"_guid;

  virtual HRESULT Open(TextView path, FileStreamMode mode) = 0;
};
using IFileStreamPtr = ComPtr<IFileStream>;

}  // namespace morvath
