/*
 * Reads and writes a file through a descriptor that ShareArbiter hands over once the share modes
 * agree. The object keeps its own position and passes it to pread and pwrite, so the kernel's file
 * offset plays no part. Open has to succeed before data can be moved; until then the operations
 * report kFileNotOpen. Outcomes go through Report, which stores the error and turns it into the
 * returned bool. Writes, length changes and flushes consult FileFault first, so that tests can
 * make them fail.
 */
#include "morvath/platform/os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "morvath/platform/os/descriptor.h"
#include "morvath/platform/os/file_fault.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/os/share_modes.h"

namespace morvath {
namespace {

// kOpenExisting and kTruncateExisting add no flag, so opening a missing file fails.
int CreationFlags(uint32_t disposition) {
  if (disposition == FileIO::kCreateNew) return O_CREAT | O_EXCL;
  return disposition == FileIO::kCreateAlways || disposition == FileIO::kOpenAlways ? O_CREAT : 0;
}

FileError Outcome(int result) { return result == 0 ? kFileOk : FileErrorFromErrno(errno); }

FileError Resize(int fd, int64_t length) {
  return Outcome(RetryInterrupted([&] { return ::ftruncate(fd, length); }));
}

}  // namespace

FileIO::~FileIO() {
  // The derived part is already destroyed here, so a virtual call to OnClosed would not reach its
  // override; the descriptor is closed directly instead.
  if (IsOpen()) CloseShared(fd_);
}

bool FileIO::Open(uint32_t access, uint32_t share, uint32_t disposition, bool writeThrough) {
  // This precedes the check of the arguments, so even a refused call leaves the file closed.
  Close();
  if (disposition < kCreateNew || disposition > kTruncateExisting) {
    return Report(kFileInvalidParameter);
  }

  const bool empties = disposition == kCreateAlways || disposition == kTruncateExisting;
  const FileUses uses = (access & kRead ? kUseRead : 0) | (access & kWrite ? kUseWrite : 0);
  // Emptying needs write access for the moment only. With kRead and kCreateAlways the file is
  // opened O_RDWR and checked for writing, but the lasting hold below covers just reading.
  const FileUses needs = uses | (empties ? kUseWrite : 0);
  const int flags = (needs & kUseWrite ? O_RDWR : O_RDONLY) | CreationFlags(disposition) |
                    (writeThrough ? O_DSYNC : 0);

  ShareArbiter arbiter(NativePath(path_), flags);
  if (!Report(arbiter.Error())) return false;
  if (!arbiter.Allows(needs, share)) return Report(kFileSharingViolation);
  // The file is cut only after the share check; O_TRUNC among the flags would empty it before any
  // holder had been asked.
  if (empties && !Report(Resize(arbiter.Get(), 0))) return false;

  fd_ = arbiter.Hold(uses, share);
  access_ = access;
  position_ = 0;
  return true;
}

void FileIO::Close() {
  if (!IsOpen()) return;
  // `fd_` is reset first, so IsOpen is already false when OnClosed runs.
  CloseShared(std::exchange(fd_, -1));
  OnClosed();
}

bool FileIO::Delete() {
  // This object's own hold might not share deleting, so it is given up before the holders are
  // asked.
  Close();
  return Report(FileSystemUtil::DeleteFileW(path_) ? kFileOk : FileSystemUtil::GetError());
}

bool FileIO::Exists() const { return FileSystemUtil::FileExists(path_); }

bool FileIO::IsReadOnly() const {
  // AT_EACCESS asks for the effective user, whose rights also decide an open; the default would
  // ask for the real one.
  return Exists() && ::faccessat(AT_FDCWD, NativePath(path_).c_str(), W_OK, AT_EACCESS) != 0;
}

bool FileIO::Seek(int64_t offset, MoveMethod method) {
  if (!IsOpen()) return Report(kFileNotOpen);
  if (method < kFromStart || method > kFromEnd) return Report(kFileInvalidParameter);

  int64_t origin = method == kFromPosition ? position_ : 0;
  if (method == kFromEnd && !GetLength(&origin)) return false;
  int64_t target;
  // From position 10 an offset of -11 gives -1 and fails, and the position stays 10.
  if (__builtin_add_overflow(origin, offset, &target) || target < 0) return Report(kFileSeekError);
  position_ = target;
  return Report(kFileOk);
}

bool FileIO::Tell(int64_t* position) {
  if (!position) return Report(kFileInvalidParameter);
  *position = position_;
  return Report(IsOpen() ? kFileOk : kFileNotOpen);
}

bool FileIO::Read(void* buffer, uint32_t count, uint32_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (!Report(CheckAccess(kRead))) return false;
  if (!buffer && count > 0) return Report(kFileInvalidParameter);

  uint32_t done = 0;
  // One pread may return less than asked before the end of the file, so only a result of 0 ends
  // the loop early.
  while (done < count) {
    const ssize_t got = RetryInterrupted([&] {
      return ::pread(fd_, static_cast<char*>(buffer) + done, count - done, position_ + done);
    });
    // The position and `*bytesRead` are not updated on this path, though part of the buffer may be
    // filled.
    if (got < 0) return Report(FileErrorFromErrno(errno));
    if (got == 0) break;
    done += static_cast<uint32_t>(got);
  }
  position_ += done;
  if (bytesRead) *bytesRead = done;
  return true;
}

bool FileIO::ReadExactly(void* buffer, uint32_t count) {
  uint32_t bytesRead = 0;
  // After a short read the position has still moved past the bytes that were there.
  return Read(buffer, count, &bytesRead) && (bytesRead == count || Report(kFileUnexpectedEnd));
}

bool FileIO::Write(const void* buffer, uint32_t count, uint32_t* bytesWritten) {
  if (bytesWritten) *bytesWritten = 0;
  if (!Report(CheckAccess(kWrite))) return false;
  if (!buffer && count > 0) return Report(kFileInvalidParameter);

  // Calls refused above don't reach the fault plan and are not counted by it.
  const auto verdict = FileFault::Judge(FileFault::kWrite);
  if (verdict == FileFault::Verdict::kFail) return Report(kFileDiskFull);
  // Half is rounded down: of 7 bytes 3 go into the file, and the call fails after the loop.
  if (verdict == FileFault::Verdict::kTear) count /= 2;

  for (uint32_t done = 0; done < count;) {
    const ssize_t put = RetryInterrupted([&] {
      return ::pwrite(fd_, static_cast<const char*>(buffer) + done, count - done, position_ + done);
    });
    // At least one byte was asked for, so a result of 0 would repeat forever; it counts as a full
    // disk.
    if (put <= 0) return Report(put < 0 ? FileErrorFromErrno(errno) : kFileDiskFull);
    done += static_cast<uint32_t>(put);
  }
  if (verdict == FileFault::Verdict::kTear) return Report(kFileDiskFull);

  position_ += count;
  if (bytesWritten) *bytesWritten = count;
  return true;
}

bool FileIO::GetLength(int64_t* length) {
  if (!length) return Report(kFileInvalidParameter);
  *length = 0;
  if (!IsOpen()) return Report(kFileNotOpen);

  struct stat status;
  if (!Report(Outcome(::fstat(fd_, &status)))) return false;
  *length = status.st_size;
  return true;
}

bool FileIO::CheckRegular() {
  if (!IsOpen()) return Report(kFileNotOpen);
  struct stat status;
  if (!Report(Outcome(::fstat(fd_, &status)))) return false;
  return Report(S_ISREG(status.st_mode) ? kFileOk : kFileNotRegular);
}

bool FileIO::SetLength(int64_t length) {
  if (!Report(CheckAccess(kWrite))) return false;
  if (length < 0) return Report(kFileSeekError);
  // A change of length has no half, so kTear fails just as kFail does and leaves the length alone.
  if (FileFault::Judge(FileFault::kWrite) != FileFault::Verdict::kProceed) {
    return Report(kFileDiskFull);
  }
  if (!Report(Resize(fd_, length))) return false;
  position_ = length;
  return true;
}

bool FileIO::Flush() {
  if (!IsOpen()) return Report(kFileNotOpen);
  // Without write access this object has written nothing, so there is nothing to wait for.
  if (!(access_ & kWrite)) return Report(kFileOk);
  if (FileFault::Judge(FileFault::kFlush) != FileFault::Verdict::kProceed) {
    return Report(kFileDiskFull);
  }
  return Report(Outcome(RetryInterrupted([&] { return ::fdatasync(fd_); })));
}

bool FileIO::Report(ErrorCode error) {
  lastError_ = error;
  return error == kFileOk;
}

FileIO::ErrorCode FileIO::CheckAccess(uint32_t access) const {
  if (!IsOpen()) return kFileNotOpen;
  // Any shared bit suffices, because callers pass kRead or kWrite singly.
  return access_ & access ? kFileOk : kFileAccessDenied;
}

}  // namespace morvath
