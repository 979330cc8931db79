#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/formats/tablefile/data_file.h"
#include "morvath/formats/tablefile/free_list.h"
#include "morvath/formats/tablefile/inline_index.h"
#include "morvath/platform/com/stream.h"
#include "morvath/platform/os/file_io.h"

namespace morvath {

/// A table of 32-bit record numbers in one file, or in a caller's stream: the data file of the
/// version-3 layout, whose user-header record holds the row-offset index. The index follows every
/// record written and every record deleted. Meant for small tables, since each change writes the
/// whole index again.
///
/// A table in a stream has no file: it can't free blocks, so its records can't be deleted.
class VFileNGInline {
 public:
  using Mode = VFileNG64::Mode;
  using FileHeader = VFileNG64::FileHeader;

  explicit VFileNGInline(TextView path);
  /// Keeps a reference to the stream, which nothing else may use meanwhile.
  explicit VFileNGInline(IStream* stream);
  VFileNGInline(const VFileNGInline&) = delete;
  VFileNGInline& operator=(const VFileNGInline&) = delete;
  ~VFileNGInline();

  /// The slots 1 to `recordNumberHint` exist, empty, and the next record number follows them.
  bool Create(Mode mode, bool deleteOnClose, int32_t offsetWidth, bool unused,
              int32_t recordNumberHint);
  bool Open(Mode mode, bool shareable = false);
  bool Close();
  bool Flush();
  bool RefreshHeader();
  bool Truncate();
  bool CompactFile(bool renumber);

  bool IsOpen() const { return file_ != nullptr; }
  bool IsOpenForWrite() const { return (file_ || stream_) && mode_ == VFileNG64::kWrite; }
  String GetName() const { return name_; }
  FileError GetLastError() const { return lastError_; }
  VFileNGIndexInline& GetOIDIndex() { return index_; }
  const FileHeader& GetHeader() const { return header_; }

  int32_t GetUserHeaderLength();
  bool ReadUserHeader(void* buffer, int32_t bufferSize);

  bool InsertRecord(const void* data, int32_t length, int32_t* recordNumber);
  bool InsertRecordWithId(int32_t recordNumber, const void* data, int32_t length);
  bool UpdateRecord(int32_t recordNumber, const void* data, int32_t length);
  bool DeleteRecord(int32_t recordNumber);
  bool ReadRecord(int32_t recordNumber, void* buffer, int32_t bufferSize, int32_t* length);
  /// -1 for a reserved number, 0 when there is no record.
  int32_t GetRecordLength(int32_t recordNumber);
  bool RecordExists(int32_t recordNumber) { return index_.RecordExists(recordNumber); }
  bool IsRecordDeleted(int32_t recordNumber) { return index_.IsRecordDeleted(recordNumber); }
  /// The live records and the reserved numbers.
  int64_t GetRecordCount() const;
  int64_t GetMinRecordNumber() { return index_.GetMinRecordNumber(); }
  int64_t GetMaxRecordNumber(bool trim = false) { return index_.GetMaxRecordNumber(trim); }
  int64_t GetNextRecordNumber() const { return index_.GetNextRecordNumber(); }
  int64_t GetNextLiveRecordNumber(int64_t after) { return index_.GetNextLiveRecordNumber(after); }
  int64_t AllocateReservedRecordNumber() { return index_.InsertReservedRecordNumber(); }
  bool ReleaseReservedRecordNumber(int32_t recordNumber) {
    return index_.RemoveReservedRecordNumber(recordNumber);
  }
  void ReleaseAllReservedRecordNumbers() { index_.ReleaseReservedRecordNumbers(); }
  bool IsReservedRecordNumber(int32_t recordNumber) const {
    return index_.IsReservedRecordNumber(recordNumber);
  }

  bool DeleteFile();
  bool RenameFile(TextView newPath);
  bool CopyFile(TextView targetPath);

 private:
  bool Fail(FileError error);
  bool FailWithStorageError();
  bool ReadAt(int64_t position, void* buffer, uint32_t count, uint32_t* got);
  bool WriteAt(int64_t position, const void* buffer, uint32_t count);
  bool StorageLength(int64_t* length);
  bool ReadHeader();
  bool WriteHeader();
  bool ReadRecordHeader(int64_t position, int32_t* length);
  bool WriteBlock(int64_t position, int32_t length, const void* data, int32_t dataLength,
                  int64_t recordNumber);
  int64_t GetFreeDataBlock(int64_t size);
  bool InternalDeleteRecord(int64_t position, int64_t size);
  void GiveBack(int64_t position, int64_t size, int64_t endBefore);
  bool IsValidFilePosition(int64_t position, int64_t length = 0) const;
  bool InternalWriteRecord(int64_t recordNumber, int64_t* position, const void* data,
                           int32_t length, int32_t* writeError);
  /// Stores the index as the user header.
  bool WriteIndex();
  bool WriteUserHeader(const void* data, int32_t length);
  VFileNGFreeList* FreeList();
  bool OpenFile(uint32_t disposition);

  IStreamPtr stream_;
  String name_;
  Mode mode_ = VFileNG64::kRead;
  bool shareable_ = false;
  FileHeader header_;
  int32_t recordHeaderSize_ = 4;
  int64_t limit_ = 0;
  std::unique_ptr<FileIO> file_;
  bool deleteOnClose_ = false;
  bool hasFreeSpace_ = false;
  VFileNGIndexInline index_;
  int32_t recordNumberHint_ = 0;
  FileError lastError_ = kFileOk;
  std::unique_ptr<VFileNGFreeList> freeList_;
  std::vector<uint8_t> block_;
};

}  // namespace morvath
