#pragma once

#include <cstdint>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_error.h"

namespace morvath {

/// One file, named by its path, with share modes that hold between objects, threads and
/// processes: an open fails with `kFileSharingViolation` when it wants what another holder does not
/// share, or does not share what another holder does. A holder's death frees the file.
///
/// Nothing is buffered. After `false`, `GetLastError` tells why; a success clears it.
class FileIO {
 public:
  using ErrorCode = FileError;

  // What the opener wants to do.
  static constexpr uint32_t kRead = 0x80000000;
  static constexpr uint32_t kWrite = 0x40000000;
  static constexpr uint32_t kReadWrite = kRead | kWrite;

  // What others may do meanwhile. Deleting includes renaming.
  static constexpr uint32_t kShareNone = 0;
  static constexpr uint32_t kShareRead = 1;
  static constexpr uint32_t kShareWrite = 2;
  static constexpr uint32_t kShareReadWrite = kShareRead | kShareWrite;
  static constexpr uint32_t kShareDelete = 4;
  static constexpr uint32_t kShareAll = kShareReadWrite | kShareDelete;

  // What to do about an existing or missing file. Emptying a file counts as writing it.
  static constexpr uint32_t kCreateNew = 1;
  static constexpr uint32_t kCreateAlways = 2;
  static constexpr uint32_t kOpenExisting = 3;
  static constexpr uint32_t kOpenAlways = 4;
  static constexpr uint32_t kTruncateExisting = 5;

  enum MoveMethod : int32_t { kFromStart = 0, kFromPosition = 1, kFromEnd = 2 };

  /// Opens nothing.
  explicit FileIO(TextView path) : path_(path) {}
  FileIO(const FileIO&) = delete;
  FileIO& operator=(const FileIO&) = delete;
  virtual ~FileIO();

  /// Closes the file first if it is open. With `writeThrough` each write waits for the disk.
  bool Open(uint32_t access = kRead, uint32_t share = kShareRead,
            uint32_t disposition = kOpenExisting, bool writeThrough = false);

  /// `Open` with the defaults for a new file.
  bool Create(uint32_t access = kReadWrite, uint32_t share = kShareRead,
              uint32_t disposition = kCreateAlways, bool writeThrough = false) {
    return Open(access, share, disposition, writeThrough);
  }

  void Close();

  /// Closes the file and removes it, unless another holder does not share deleting.
  bool Delete();

  bool Exists() const;
  bool IsOpen() const { return fd_ >= 0; }

  /// True when the file exists and this process may not write it.
  bool IsReadOnly() const;

  /// The position may lie beyond the end; a write there fills the gap with zeros.
  bool Seek(int64_t offset, MoveMethod method = kFromStart);
  bool Tell(int64_t* position);

  /// Succeeds also when fewer than `count` bytes remain.
  bool Read(void* buffer, uint32_t count, uint32_t* bytesRead);

  /// Fails with `kFileUnexpectedEnd` when fewer than `count` bytes remain.
  bool ReadExactly(void* buffer, uint32_t count);

  /// Succeeds only when all bytes were written. A failure leaves the position where it was.
  bool Write(const void* buffer, uint32_t count, uint32_t* bytesWritten = nullptr);

  bool GetLength(int64_t* length);

  /// Fails with `kFileNotRegular` when the open file is a device, a pipe or a socket. It looks at
  /// the file that was opened, so a name swapped for another file since can't mislead it.
  bool CheckRegular();

  /// Cuts the file or fills it with zeros, and moves the position to its new end.
  bool SetLength(int64_t length);

  /// Waits until what was written has reached the disk.
  bool Flush();

  String GetFilePath() const { return path_; }
  ErrorCode GetLastError() const { return lastError_; }

 protected:
  /// Called after an open file was closed, for a derived class that remembers things about it.
  virtual void OnClosed() {}

 private:
  bool Report(ErrorCode error);
  ErrorCode CheckAccess(uint32_t access) const;

  String path_;
  int fd_ = -1;
  uint32_t access_ = 0;
  int64_t position_ = 0;
  ErrorCode lastError_ = kFileOk;
};

}  // namespace morvath
