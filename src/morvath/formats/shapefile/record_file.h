#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "morvath/formats/shapefile/data_file.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A file of records behind a 100-byte header, with an offset index file when the records vary in
/// length. Records are numbered from 0. Deleting only marks a record; `CommitChanges` and `Close`
/// drop the marked ones and renumber the rest.
class VFile {
 public:
  enum Mode : int32_t { kReadOnly = 0, kReadWrite = 1 };
  enum AccessMethod : int32_t { kSequential = 0, kRandom = 1 };
  enum FileType : int32_t {
    kNoFile = -1,
    kStandard = 0,  ///< big-endian
    kPrefixed = 1,  ///< little-endian, behind 256 bytes that no offset or length counts
  };

  /// Lengths are in 16-bit words.
  struct HeaderRec {
    int32_t fileCode = 0;
    int32_t userType = 0;
    /// Of each record, in a file whose code is one of those for fixed-length records.
    int32_t recordLength = 0;
    std::array<int32_t, 3> reserved = {};
    int32_t fileLength = 0;
    std::array<uint8_t, 72> userHeader = {};
  };

  explicit VFile(TextView path) : path_(path) {}
  VFile(const VFile&) = delete;
  VFile& operator=(const VFile&) = delete;
  ~VFile() { Close(); }

  /// Replaces any file of the name. A temporary file is deleted when it is closed.
  bool Create(int32_t userType, Mode mode, bool temporary, AccessMethod method,
              int32_t recordLength);
  /// Others may read meanwhile, and write too when `shared`.
  bool Open(Mode mode, AccessMethod method, bool shared, bool ignored = false);
  bool SetSharing(bool shared);
  /// The index file for later calls of `Open`, in place of the one named after the main file.
  void SetShxPath(TextView path) { indexPath_ = path; }
  /// The index file that `Open` and `DeleteFile` take: the one set, or else the one named after
  /// the main file.
  String IndexPath() const;

  bool Flush();
  /// When compacting fails midway the file is closed, and the event log tells where its data is.
  bool CommitChanges();
  /// False when something could not be written. The file is closed all the same.
  bool Close();

  bool IsOpen() const { return main_.file != nullptr; }
  FileType GetFileType() const { return fileType_; }
  FileError GetLastError() const { return lastError_; }
  int32_t GetUserType() const { return main_.header.userType; }
  /// In bytes, for a file of fixed-length records.
  int32_t GetRecordLength() const;
  /// -1 when it can't be known.
  int32_t GetNumRecs() const { return count_; }

  void ReadHeader(HeaderRec& header) const { header = main_.header; }
  /// Writes the header to both files, each with its own length.
  bool WriteHeader(const HeaderRec& header);
  void ReadUserHeader(void* buffer, int32_t size) const;
  bool WriteUserHeader(const void* data, int32_t size);

  /// In bytes; 0 for a record that is missing, deleted or cut short.
  int32_t GetRecordLength(int32_t record);
  /// Reads no more than the record holds. A record that can't be read is not deleted: it leaves
  /// the last error kFileDamaged.
  bool ReadRecord(int32_t record, void* buffer, int32_t size);
  /// Reads the whole record into `buffer`, which grows when it is too short. The record's length,
  /// or 0 when it is deleted or can't be read.
  int32_t ReadRecord(int32_t record, std::vector<uint8_t>& buffer);
  /// Appends when `record` is the count; -1 means the record after the current one. A record that
  /// can't be rewritten at another length stays as it was.
  bool WriteRecord(int32_t record, const void* data, int32_t size);
  /// The new record's number, or -1.
  int32_t WriteNextRecord(const void* data, int32_t size);
  bool DeleteRecord(int32_t record);
  bool IsRecordDeleted(int32_t record);
  bool IsCurrentRecordDeleted() const { return currentDeleted_; }
  void Rewind() { MakeCurrent(-1); }

  // These take the index file along. The first two close the file.
  /// True when neither file is left: each goes even when the other is missing or stays.
  bool DeleteFile();
  bool RenameFile(TextView newPath);
  bool CopyFile(TextView newPath);

 private:
  struct Component {
    std::unique_ptr<DataFile> file;
    HeaderRec header;
  };

  /// Where a record is, in bytes. The position is that of its header, when it has one.
  struct IndexRec {
    int64_t position;
    int64_t length;

    bool IsMarkedDeleted() const;
  };

  /// Where a record's content is, in bytes.
  struct Place {
    int64_t position;
    int64_t length;
    bool deleted;
  };

  bool IsWritable() const { return IsOpen() && mode_ != kReadOnly; }
  bool IsFixed() const;
  bool HasRecord(int32_t record) const { return record >= 0 && record < count_; }
  int64_t Prefix() const;
  /// Turns a number from the file's byte order into ours, or back.
  int32_t Ordered(int32_t value) const;
  HeaderRec Ordered(HeaderRec header) const;
  void MakeCurrent(int32_t record, bool deleted = false);

  bool OpenComponent(Component& component, TextView path, uint32_t disposition);
  bool DetectFileType();
  int32_t CountRecords(Component& component, int64_t size);
  bool LoadHeader(Component& component);
  bool StoreHeader(Component& component);
  bool StoreHeaders();
  bool Fail(const DataFile& file);
  bool Fail(FileError error);
  void DropFiles();

  std::optional<IndexRec> ReadIndex(int32_t record);
  std::optional<Place> Locate(int32_t record);
  /// Whether the record is live and `size` bytes long, so that it can be rewritten in place.
  bool IsWholeRecord(int32_t record, int64_t size);
  /// Makes the record current; nothing when it is deleted or can't be read.
  std::optional<Place> Reach(int32_t record);
  bool WriteIndex(int32_t record, const IndexRec& entry);
  bool WriteContent(int32_t record, int64_t position, const void* data, int32_t size);
  bool WriteAtEnd(int32_t record, const void* data, int32_t size);
  bool WriteMarker(DataFile& file, int64_t position);
  bool SkipCorrupt(int32_t record);
  void ReportTooLong(int32_t record) const;

  bool CompactFile();
  bool CopyLiveRecords(ScratchFile& main, ScratchFile& index, int32_t& copied);

  String path_;
  String indexPath_;
  Mode mode_ = kReadOnly;
  bool shared_ = false;
  bool temporary_ = false;
  FileType fileType_ = kNoFile;
  Component main_;
  Component index_;
  int32_t count_ = -1;
  int32_t current_ = -1;
  bool currentDeleted_ = false;
  bool headerDirty_ = false;
  bool compactionPending_ = false;
  FileError lastError_ = kFileOk;
};

}  // namespace morvath
