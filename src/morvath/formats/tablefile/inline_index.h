#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "morvath/core/idsets/fid_set.h"
#include "morvath/platform/os/file_error.h"

namespace morvath {

/// The row-offset index of a table that keeps it inside its own data file, as the user header.
/// Behind a 20-byte header, every record number from 1 up to the highest written has an entry of
/// width + 3 bytes: the position + 4 in the low 40 bits and the data length above them. Position -1
/// (and any negative one) means deleted; position 0 an empty slot that reads as a record of length
/// 0.
class VFileNGIndexInline {
 public:
  static constexpr int32_t kHeaderSize = 20;
  static constexpr int64_t kEntriesPerBlock = 1024;
  static constexpr int64_t kLongestRecord = (int64_t{1} << 24) - 1;

  VFileNGIndexInline() = default;

  /// A new index whose slots 1 to `recordNumberHint` exist and are empty.
  bool CreateInMemory(int32_t mode, int32_t width, int32_t recordNumberHint);
  /// Takes an index that was stored. A short one keeps the defaults.
  bool Open(std::span<const uint8_t> bytes);
  void Close();
  /// The whole index, as it is stored.
  std::span<const uint8_t> Bytes() const { return bytes_; }

  /// -1 out of range or for a reserved number; 0 when the entry can't be read.
  int64_t GetFilePosition(int64_t record);
  int64_t GetRecordSize(int64_t record);
  bool SetFilePosition(int64_t record, int64_t position, int64_t length);
  bool DeleteRecord(int64_t record);
  bool RecordExists(int64_t record);
  bool IsRecordDeleted(int64_t record) { return !RecordExists(record); }
  bool IsLiveRecord(int64_t record);
  bool IsValidRecordNumber(int64_t record) const {
    return record >= 1 && record <= std::max(maxRecord_, maxReserved_);
  }
  /// Reads the entry of a record in range: its position and length.
  bool ReadIndex(int64_t record, int64_t* position, int64_t* length);

  int64_t GetMinRecordNumber();
  int64_t GetMaxRecordNumber(bool trim = false);
  int64_t GetNextRecordNumber() const;
  int64_t GetNextLiveRecordNumber(int64_t after);

  int64_t InsertReservedRecordNumber();
  bool RemoveReservedRecordNumber(int64_t record);
  void ReleaseReservedRecordNumbers();
  bool IsReservedRecordNumber(int64_t record) const {
    return reserved_ && reserved_->Members().IsSet(record);
  }
  int64_t GetReservedRecordCount() const { return reserved_ ? reserved_->Members().Count() : 0; }

  int64_t GetMaxReservedRecordNumber() const { return maxReserved_; }
  FileError GetLastError() const { return lastError_; }

 private:
  int64_t EntryPlace(int64_t record) const { return kHeaderSize + (record - 1) * entrySize_; }
  bool WriteIndex(int64_t record, int64_t position, int64_t length);
  int64_t StoredEntries() const;
  void WriteHeader();
  bool Fail(FileError error);

  int32_t mode_ = 0;
  uint32_t version_ = 3;
  uint32_t blockCount_ = 0;
  int64_t maxRecord_ = 0;
  int32_t width_ = 5;
  uint32_t carried_ = 131072;
  std::vector<uint8_t> bytes_;
  ComPtr<FIDSet> reserved_;
  int64_t maxReserved_ = 0;
  int32_t entrySize_ = 8;
  int64_t limit_ = int64_t{1} << 40;
  FileError lastError_ = kFileOk;
};

}  // namespace morvath
