/*
 * Translates errno values into FileError codes by a table search, and those codes into HRESULTs.
 */
#include "morvath/platform/os/file_error.h"

#include <cerrno>

namespace morvath {

FileError FileErrorFromErrno(int error) {
  // Several system errors share one code, so the mapping can't be reversed: ENOSPC, EDQUOT and
  // EFBIG all become kFileDiskFull.
  static constexpr struct {
    int system;
    FileError ours;
  } kErrors[] = {
      {ENOENT, kFileNotFound},
      {ENOTDIR, kFilePathNotFound},
      {EMFILE, kFileTooManyOpen},
      {ENFILE, kFileTooManyOpen},
      {EACCES, kFileAccessDenied},
      {EPERM, kFileAccessDenied},
      {EROFS, kFileAccessDenied},
      {EISDIR, kFileAccessDenied},
      {EBADF, kFileNotOpen},
      {ENOMEM, kFileOutOfMemory},
      {ESPIPE, kFileSeekError},
      {EBUSY, kFileSharingViolation},
      {ETXTBSY, kFileSharingViolation},
      {EEXIST, kFileExists},
      {EINVAL, kFileInvalidParameter},
      {ENOSPC, kFileDiskFull},
      {EDQUOT, kFileDiskFull},
      {EFBIG, kFileDiskFull},
      {ELOOP, kFileInvalidName},
      {ENOTEMPTY, kFileFolderNotEmpty},
      {ENAMETOOLONG, kFileNameTooLong},
  };
  for (const auto& [system, ours] : kErrors) {
    if (system == error) return ours;
  }
  // An errno of 0 would end here too, so callers must rule out success first.
  return kFileDeviceFailure;
}

// kFileNotFound, 2, becomes 0x80070002, while kFileDamaged, -2, becomes E_FAIL.
HRESULT ToResult(FileError error) { return error < 0 ? E_FAIL : HRESULT_FROM_WIN32(error); }

}  // namespace morvath
