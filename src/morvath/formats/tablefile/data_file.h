#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/core/access/file_io_cached.h"
#include "morvath/formats/tablefile/free_list.h"
#include "morvath/formats/tablefile/offset_index.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class KivLogger;

/// The rows of a file-based table as variable-length records, addressed by positive record
/// numbers. A table is a data file (a 40-byte header, the records, free blocks and a user-header
/// record), its row-offset index file and a free-space side file. The bytes of a record are the
/// caller's own. Version 3 holds 32-bit counts and record numbers; version 4 (big object ids)
/// 64-bit counts and numbers up to 2^53.
///
/// Operations answer false, -1 or 0 and leave the reason in `GetLastError`. A header that could
/// not be written makes the operation fail, though what it stored stays stored; the header is
/// written again with the next change, and at the latest when the table is closed.
class VFileNG64 {
 public:
  enum Mode : int32_t { kRead = 0, kWrite = 1 };

  struct FileHeader {
    uint32_t version = 3;
    uint32_t word4 = 0;  ///< version 3: live records; version 4: some block has been freed
    uint32_t maxRecordLength = 0;
    uint32_t offsetWidth = 5;
    int64_t word16 = 0;  ///< version 3: free bytes; version 4: live records
    int64_t endOfData = kFirstBlock;
    int64_t userHeaderPosition = 0;
  };
  static constexpr int64_t kFirstBlock = 40;
  static constexpr int32_t kHeaderSize = 40;

  explicit VFileNG64(TextView path);
  VFileNG64(const VFileNG64&) = delete;
  VFileNG64& operator=(const VFileNG64&) = delete;
  /// Closes without compacting.
  ~VFileNG64();

  bool Create(Mode mode, bool deleteOnClose, int32_t offsetWidth = 5, bool shareable = true,
              bool bigObjectIds = false);
  bool Open(Mode mode, bool shareable = true);
  /// With `compact`, a table opened for writing that has freed blocks is compacted first, and its
  /// records are numbered anew from 1.
  bool Close(bool compact = false);
  bool SetSharing(bool shareable);
  bool Flush();
  /// Reads again what another process may have changed.
  bool RefreshHeader();
  /// While suspended, neither file's header is read or written; ending it writes both once.
  bool SuspendHeaderUpdates(bool suspend);
  bool SuspendHeaderUpdates() const { return suspended_; }

  bool IsOpen() const { return file_ != nullptr; }
  bool IsOpenForWrite() const { return IsOpen() && mode_ == kWrite; }
  FileError GetLastError() const { return lastError_; }
  VFileNG64Index& GetOIDIndex() { return index_; }
  int32_t GetMaxRecordLength() const { return static_cast<int32_t>(header_.maxRecordLength); }
  int32_t GetFilePointerLength() const { return static_cast<int32_t>(header_.offsetWidth); }
  bool HasBigObjectID() const { return IsBig(); }
  const FileHeader& GetHeader() const { return header_; }
  String GetName() const { return name_; }

  bool InsertRecord(const void* data, int32_t length, int64_t* recordNumber);
  bool InsertRecordWithId(int64_t recordNumber, const void* data, int32_t length);
  bool UpdateRecord(int64_t recordNumber, const void* data, int32_t length);
  /// True also for a number in range that holds no record.
  bool DeleteRecord(int64_t recordNumber);
  /// `length` is the record's length also when the buffer is too short.
  bool ReadRecord(int64_t recordNumber, void* buffer, int32_t bufferSize, int32_t* length);
  /// 0 when there is no such record.
  int32_t GetRecordLength(int64_t recordNumber);

  bool RecordExists(int64_t recordNumber) { return IsOpen() && index_.RecordExists(recordNumber); }
  int64_t GetMinRecordNumber() { return IsOpen() ? index_.GetMinRecordNumber() : 0; }
  int64_t GetMaxRecordNumber(bool trim = false) {
    return IsOpen() ? index_.GetMaxRecordNumber(trim) : 0;
  }
  bool SetMaxRecordNumber(int64_t recordNumber);
  int64_t GetNextRecordNumber() const { return index_.GetNextRecordNumber(); }
  int64_t GetNextLiveRecordNumber(int64_t after) { return index_.GetNextLiveRecordNumber(after); }
  int64_t GetRecordCount() const;

  int64_t AllocateReservedRecordNumber() { return index_.InsertReservedRecordNumber(); }
  bool ReleaseReservedRecordNumber(int64_t recordNumber) {
    return index_.RemoveReservedRecordNumber(recordNumber);
  }
  void ReleaseAllReservedRecordNumbers() { index_.ReleaseReservedRecordNumbers(); }
  bool IsReservedRecordNumber(int64_t recordNumber) const {
    return index_.IsReservedRecordNumber(recordNumber);
  }

  int32_t GetUserHeaderLength();
  bool ReadUserHeader(void* buffer, int32_t bufferSize);
  bool WriteUserHeader(const void* data, int32_t length);

  bool UpgradeToBigObjectID();
  bool Truncate();
  /// Rewrites the live records into a fresh file set and puts it in place of this one.
  bool CompactFile(bool renumber);
  /// `logger` may be null; it hears of progress every 1000 records and may cancel.
  bool CompactFile(KivLogger* logger, TextView displayName, bool renumber);

  bool DeleteFile();
  bool RenameFile(TextView newPath);
  bool CopyFile(TextView targetPath);

 protected:
  /// Which record numbers a table holds: 32-bit ones only, or also the big object ids.
  enum class Numbers { kWide, kNarrow };
  VFileNG64(TextView path, Numbers numbers);

  /// Whether the header has the version-4 layout.
  bool IsBig() const { return !narrow_ && header_.version >= 4; }
  bool ReadHeader();
  bool WriteHeader();
  bool ReadRecordHeader(int64_t position);
  bool WriteRecordHeader(int64_t position, int32_t length, int64_t recordNumber = 0);
  /// `writeError` tells how far it got: 1 no block, 2 no header, 3 no data, 4 part of the data,
  /// 5 no index entry.
  bool InternalWriteRecord(int64_t recordNumber, int64_t* position, const void* data,
                           int32_t length, int32_t* writeError);
  bool InternalDeleteRecord(int64_t position, int64_t size);
  int64_t GetFreeDataBlock(int64_t size);
  bool IsValidFilePosition(int64_t position, int64_t length = 0) const;

 private:
  bool Fail(FileError error);
  bool FailWithFileError();
  bool RequireWritable();
  int64_t LiveCount() const;
  void SetLiveCount(int64_t count);
  void SetFormat();
  VFileNGFreeList& FreeList();
  /// Gives back a block taken for a write that failed: one taken from the end of data is simply
  /// not used, a reused one is freed again.
  void GiveBack(int64_t position, int64_t size, int64_t endBefore);
  bool WriteBlock(int64_t position, int32_t length, const void* data, int32_t dataLength,
                  int32_t* writeError, int64_t recordNumber = 0);
  void StampRecordNumber(uint8_t* header, int64_t recordNumber) const;
  bool ConvertVersion2();
  bool CopyRecordsInto(VFileNG64& target, KivLogger* logger, TextView displayName, bool renumber);
  bool SwapWith(VFileNG64& compacted, TextView parkedName);
  bool RenameSet(TextView from, TextView to);

  bool narrow_ = false;
  String name_;
  Mode mode_ = kRead;
  bool shareable_ = true;
  FileHeader header_;
  int32_t recordHeaderSize_ = 4;
  int64_t limit_ = 0;
  std::unique_ptr<FileIOCached> file_;
  bool deleteOnClose_ = false;
  bool hasFreeSpace_ = false;
  VFileNG64Index index_;
  int64_t cachedHeaderPosition_ = 0;
  int32_t cachedLength_ = 0;
  bool suspended_ = false;
  bool headerStale_ = false;
  std::unique_ptr<VFileNGFreeList> freeList_;
  FileError lastError_ = kFileOk;
  /// A block being written in one piece.
  std::vector<uint8_t> block_;
  static constexpr int64_t kOneWriteLimit = 65536;
};

}  // namespace morvath
