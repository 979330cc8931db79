#pragma once

#include <cstdint>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/os/file_io.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {

/// A plainer face of `FileIO` for work files: reads and writes answer the number of bytes moved.
/// Modes and share modes are those of `FileIO`.
class File {
 public:
  explicit File(TextView path) : file_(path) {}

  /// Creates or empties the file and leaves it open.
  bool Create(uint32_t mode = FileIO::kReadWrite, uint32_t share = FileIO::kShareNone) {
    return file_.Create(mode, share);
  }
  bool Open(uint32_t mode = FileIO::kRead, uint32_t share = FileIO::kShareRead) {
    return file_.Open(mode, share);
  }

  uint32_t Read(void* buffer, uint32_t count) {
    uint32_t moved = 0;
    file_.Read(buffer, count, &moved);
    return moved;
  }
  uint32_t Write(const void* buffer, uint32_t count) {
    return file_.Write(buffer, count) ? count : 0;
  }

  bool Seek(int32_t position) { return file_.Seek(position); }
  bool SeekEx(int64_t position) { return file_.Seek(position); }

  /// -1 on failure, or when the length needs more than 31 bits.
  int32_t GetLength() {
    const int64_t length = GetLengthEx();
    return length <= INT32_MAX ? static_cast<int32_t>(length) : -1;
  }
  /// -1 on failure.
  int64_t GetLengthEx() {
    int64_t length = 0;
    return file_.GetLength(&length) ? length : -1;
  }
  bool SetLengthEx(int64_t length) { return file_.SetLength(length); }

  bool Flush() { return file_.Flush(); }
  void Close() { file_.Close(); }
  bool Delete() { return file_.Delete(); }
  FileIO::ErrorCode GetLastError() const { return file_.GetLastError(); }

  static bool DeleteFileW(TextView path) { return FileSystemUtil::DeleteFileW(path); }

 private:
  FileIO file_;
};

}  // namespace morvath
