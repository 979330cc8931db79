#pragma once

#include <cstdint>

#include "morvath/formats/tablefile/data_file.h"

namespace morvath {

/// The row-offset index of a table whose record numbers are 32-bit.
using VFileNGIndex = VFileNG64Index;

/// A table data file whose record numbers are 32-bit: the version-3 layout only, with versions 1,
/// 2 and 9996 still read. A reserved number has no record, so it can't be updated; it is consumed
/// by `InsertRecordWithId`. Only the data file's header can be suspended.
class VFileNG : private VFileNG64 {
 public:
  using VFileNG64::kRead;
  using VFileNG64::kWrite;
  using VFileNG64::Mode;

  explicit VFileNG(TextView path) : VFileNG64(path, Numbers::kNarrow) {}

  /// `unused` has no effect.
  bool Create(Mode mode, bool deleteOnClose, int32_t offsetWidth, bool unused, bool shareable) {
    (void)unused;
    return VFileNG64::Create(mode, deleteOnClose, offsetWidth, shareable, false);
  }
  bool Create(Mode mode, bool deleteOnClose, int32_t offsetWidth, bool unused) {
    return Create(mode, deleteOnClose, offsetWidth, unused, false);
  }

  bool InsertRecord(const void* data, int32_t length, int32_t* recordNumber) {
    int64_t number = -1;
    const bool inserted = VFileNG64::InsertRecord(data, length, &number);
    if (recordNumber) *recordNumber = static_cast<int32_t>(number);
    return inserted;
  }
  /// True when the number holds no record, also when it lies out of range.
  bool IsRecordDeleted(int32_t recordNumber) { return !RecordExists(recordNumber); }

  using VFileNG64::AllocateReservedRecordNumber;
  using VFileNG64::Close;
  using VFileNG64::CompactFile;
  using VFileNG64::CopyFile;
  using VFileNG64::DeleteFile;
  using VFileNG64::DeleteRecord;
  using VFileNG64::Flush;
  using VFileNG64::GetHeader;
  using VFileNG64::GetLastError;
  using VFileNG64::GetMaxRecordLength;
  using VFileNG64::GetMaxRecordNumber;
  using VFileNG64::GetMinRecordNumber;
  using VFileNG64::GetNextLiveRecordNumber;
  using VFileNG64::GetNextRecordNumber;
  using VFileNG64::GetOIDIndex;
  using VFileNG64::GetRecordCount;
  using VFileNG64::GetRecordLength;
  using VFileNG64::GetUserHeaderLength;
  using VFileNG64::InsertRecordWithId;
  using VFileNG64::IsOpen;
  using VFileNG64::IsOpenForWrite;
  using VFileNG64::IsReservedRecordNumber;
  using VFileNG64::Open;
  using VFileNG64::ReadRecord;
  using VFileNG64::ReadUserHeader;
  using VFileNG64::RecordExists;
  using VFileNG64::RefreshHeader;
  using VFileNG64::ReleaseAllReservedRecordNumbers;
  using VFileNG64::ReleaseReservedRecordNumber;
  using VFileNG64::RenameFile;
  using VFileNG64::SetSharing;
  using VFileNG64::SuspendHeaderUpdates;
  using VFileNG64::Truncate;
  using VFileNG64::UpdateRecord;
  using VFileNG64::WriteUserHeader;
};

}  // namespace morvath
