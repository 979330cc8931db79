#pragma once

#include <cstdint>
#include <memory>

#include "morvath/platform/com/text_view.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class FileIO;

/// The images of an in-memory class's records in a pair of private temporary files: a data file
/// of records, each a u32 allocated size followed by that many bytes, and an index file of
/// 16-byte entries {i64 data offset, i32 length, negative when deleted, 4 unused bytes}. Records
/// are numbered from 1; 0 answers a failure where a number is returned. The files are deleted
/// when the swap file is closed or destroyed.
class SwapFile {
 public:
  static constexpr int32_t kEntrySize = 16;

  /// The files are made by `Open`, the data file at `dataPath`, and the index file beside it,
  /// the last character of its name replaced by 'x'.
  explicit SwapFile(TextView dataPath);
  ~SwapFile();
  SwapFile(const SwapFile&) = delete;
  SwapFile& operator=(const SwapFile&) = delete;

  /// A swap file on a new name in the user's private temporary folder; null when none can be had.
  static std::unique_ptr<SwapFile> CreateTemporary(TextView prefix, double slack);

  /// Deletes any open files and makes both anew. `slack`, from 1 to 10, is the room that an
  /// appended record gets for growing; any other value counts as 1.
  bool Open(double slack);
  /// Closes and deletes both files.
  void Close();

  /// Null data or no bytes: 0.
  int64_t AppendRecord(const uint8_t* data, int32_t length);
  /// The length of a record, also of a deleted one; 0 for a number that isn't there.
  int32_t GetRecordSize(int64_t number);
  /// False for a number that isn't there, a deleted record, too little room or a short read.
  bool ReadRecord(int64_t number, uint8_t* buffer, int32_t capacity);
  /// True also for a record that was deleted already.
  bool DeleteRecord(int64_t number);
  /// Makes a deleted record live again.
  bool UndeleteRecord(int64_t number);
  /// In place when the record's room allows, else at the end of the data.
  bool RewriteRecord(int64_t number, const uint8_t* data, int32_t length);
  /// Keeps only the live records, numbered from 1 in their old order, in a pair of files on a new
  /// name; until they are whole the old pair stays as it was.
  bool Compact();
  /// Empties both files.
  bool Truncate();
  bool Flush();

  int64_t Count() const { return count_; }
  bool HasHoles() const { return hasHoles_; }
  String DataPath() const { return dataPath_; }
  String IndexPath() const { return indexPath_; }

 private:
  struct Entry {
    int64_t offset = 0;
    int32_t length = 0;
  };

  bool ReadEntry(int64_t number, Entry& entry);
  bool WriteEntry(int64_t number, const Entry& entry);
  /// Writes the size word, the bytes and their zero padding at the end of the data.
  bool WriteAtEnd(const uint8_t* data, int32_t length, uint32_t allocated);

  String dataPath_;
  String indexPath_;
  std::unique_ptr<FileIO> data_;
  std::unique_ptr<FileIO> index_;
  double slack_ = 1.0;
  int64_t count_ = 0;
  int64_t cachedNumber_ = 0;
  Entry cached_;
  bool hasHoles_ = false;
  int64_t indexEnd_ = 0;
  int64_t dataEnd_ = 0;
};

}  // namespace morvath
