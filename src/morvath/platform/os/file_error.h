#pragma once

#include <cstdint>

#include "morvath/platform/com/hresult.h"

namespace morvath {

/// Why a file operation failed. The positive values are the ones that HRESULTs carry in their low
/// word; the negative ones are for the file formats' own failures.
enum FileError : int32_t {
  kFileCancelled = -100,
  kFileDamaged = -2,
  kFileFailed = -1,
  kFileOk = 0,
  kFileNotFound = 2,
  kFilePathNotFound = 3,
  kFileTooManyOpen = 4,
  kFileAccessDenied = 5,
  kFileNotOpen = 6,
  kFileOutOfMemory = 8,
  kFileSeekError = 25,
  kFileDeviceFailure = 31,
  kFileSharingViolation = 32,
  kFileUnexpectedEnd = 38,
  kFileExists = 80,
  kFileCannotMake = 82,
  kFileInvalidParameter = 87,
  kFileDiskFull = 112,
  kFileInvalidName = 123,
  kFileFolderNotEmpty = 145,
  kFileNameTooLong = 206,
  kFileNotRegular = 222,
  kFileTooLarge = 223,
};

FileError FileErrorFromErrno(int error);

/// 0x8007xxxx for an operating-system error, E_FAIL for a negative code, S_OK for none.
HRESULT ToResult(FileError error);

}  // namespace morvath
