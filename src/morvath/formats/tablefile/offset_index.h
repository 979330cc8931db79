#pragma once

#include <cstdint>
#include <memory>

#include "morvath/core/access/file_io_cached.h"
#include "morvath/core/idsets/fid_set.h"
#include "morvath/platform/framework/containers/bit_set.h"
#include "morvath/platform/framework/containers/block_bitset.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/os/file_error.h"

namespace morvath {

/// Which logical blocks of 1024 entries a row-offset index holds, in one of three forms.
class BlockMap {
 public:
  enum class Form { kLastBlock, kBitSet, kBlockBitset };

  /// The empty map of an index of this version.
  static BlockMap EmptyFor(uint32_t version);
  static BlockMap FromBits(BitSet bits);
  static BlockMap FromBlocks(BlockBitset blocks);
  static BlockMap UpTo(int64_t lastBlock);

  Form GetForm() const { return form_; }
  const BitSet& Bits() const { return bits_; }
  const BlockBitset& Blocks() const { return blocks_; }
  int64_t LastBlock() const { return last_; }

  bool IsPresent(int64_t block) const;
  /// The place of a present block among the present ones.
  int64_t PhysicalOf(int64_t block) const;
  /// -1 when there is none.
  int64_t Highest() const;
  int64_t Lowest() const;
  /// The next present block above `block`, or -1.
  int64_t NextPresent(int64_t block) const;
  /// The nearest present block below `block`, or -1.
  int64_t PreviousPresent(int64_t block) const;
  int64_t Count() const;
  /// False when the block can't be held, such as one beyond a bit set's reach.
  bool MarkPresent(int64_t block);
  void MarkAbsent(int64_t block);
  /// The form of a version-4 index: the blocks up to the highest, or the blocks as they are.
  BlockMap ForBigObjectIds() const;

 private:
  Form form_ = Form::kBitSet;
  BitSet bits_;
  BlockBitset blocks_;
  int64_t last_ = -1;
};

/// Maps the record numbers of a table data file to the positions of their records. One fixed-width
/// entry per record number, in blocks of 1024 entries; only blocks that hold a written number are
/// in the file, behind a 16-byte header, and a trailer behind them tells which they are. Record
/// numbers count from 1. Reserved numbers are handed out before their record exists; they live in
/// memory only.
class VFileNG64Index {
 public:
  using Mode = int32_t;  ///< 0 read, 1 read and write
  static constexpr int32_t kHeaderSize = 16;
  static constexpr int64_t kEntriesPerBlock = 1024;
  /// The highest record number of an index with big object ids.
  static constexpr int64_t kBigObjectIdLimit = int64_t{1} << 53;

  explicit VFileNG64Index(TextView dataPath);
  /// With `narrow`, the index of 32-bit record numbers: its header is always read in the layout of
  /// versions 1 to 3, its map is always a bit set, and its header is never suspended.
  VFileNG64Index(TextView dataPath, bool narrow);
  VFileNG64Index(const VFileNG64Index&) = delete;
  VFileNG64Index& operator=(const VFileNG64Index&) = delete;
  ~VFileNG64Index();

  bool Create(Mode mode, int32_t width, bool shareable, bool bigObjectIds);
  bool Open(Mode mode, bool shareable);
  /// Reserved numbers outlive a close.
  bool Close(bool deleteFile = false);
  bool Flush();
  bool RefreshHeader();
  bool SetSharing(bool shareable);
  bool Truncate();

  /// 0 for no record, -1 for a reserved number or a failure.
  int64_t GetFilePosition(int64_t record);
  bool SetFilePosition(int64_t record, int64_t position);
  bool DeleteRecord(int64_t record);
  bool RecordExists(int64_t record);
  /// A reserved number counts as live.
  bool IsLiveRecord(int64_t record);
  bool IsValidRecordNumber(int64_t record) const;

  int64_t GetMinRecordNumber();
  int64_t GetMaxRecordNumber(bool trim = false);
  bool SetMaxRecordNumber(int64_t record);
  /// -1 when the next number would pass the version's limit.
  int64_t GetNextRecordNumber() const;
  int64_t GetNextLiveRecordNumber(int64_t after);
  int64_t GetMaxReservedRecordNumber() const { return maxReserved_; }

  int64_t InsertReservedRecordNumber();
  bool RemoveReservedRecordNumber(int64_t record);
  void ReleaseReservedRecordNumbers();
  bool IsReservedRecordNumber(int64_t record) const;
  int64_t GetReservedRecordCount() const;

  bool HasBigObjectID() const { return IsBig(); }
  bool UpgradeToBigObjectID();
  /// Clearing the flag writes the header and trailer once.
  bool SuspendHeaderUpdates(bool suspend);

  void UpdateName(TextView dataPath);
  bool DeleteFile();
  bool RenameFile(TextView newDataPath);
  bool CopyFile(TextView targetDataPath);

  bool IsOpen() const { return file_ != nullptr; }
  FileError GetLastError() const { return lastError_; }
  String GetName() const { return name_; }
  const BlockMap& GetBlockMap() const { return map_; }
  int64_t GetBlockCount() const { return blockCount_; }
  int32_t GetWidth() const { return width_; }

 protected:
  /// -1 when the record's block is absent or the file closed.
  int64_t GetIndexPosition(int64_t record);
  bool ReadIndex(int64_t record);
  /// Writes the entry cache's value for `record`, adding its block first when needed.
  bool WriteIndex(int64_t record);
  bool ReadHeader();
  bool WriteHeader();

 private:
  bool IsBig() const { return !narrow_ && version_ >= 4; }
  int64_t InRangeLimit() const { return std::max(maxRecord_, maxReserved_); }
  int64_t GetTrailerPosition() const { return kHeaderSize + blockCount_ * blockSize_; }
  bool AddBlock(int64_t block);
  bool CopyBlock(int64_t from, int64_t to);
  /// Moves the `count` highest blocks one block towards the end; `moved` tells how many did.
  bool MoveBlocksUp(int64_t count, int64_t* moved);
  void MoveBlocksBack(int64_t moved);
  bool ReadTrailer(int64_t fileLength);
  bool WriteTrailer();
  void SetWidth(int32_t width);
  void ClearCaches();
  bool OpenFile(Mode mode, bool shareable, uint32_t disposition);
  bool Fail(FileError error);
  bool FailWithFileError();
  /// Reads the entry of a record in range; false also for an absent block.
  bool EntryOf(int64_t record, int64_t* value);

  bool narrow_ = false;
  BlockMap map_;
  String name_;
  Mode mode_ = 0;
  bool shareable_ = true;
  uint32_t version_ = 3;
  int64_t blockCount_ = 0;
  std::unique_ptr<FileIOCached> file_;
  int32_t width_ = 5;
  int64_t blockSize_ = 5 * kEntriesPerBlock;
  int64_t limit_ = 0;
  int64_t maxRecord_ = 0;
  /// Null while no number is reserved.
  ComPtr<FIDSet> reserved_;
  int64_t maxReserved_ = 0;
  int64_t cachedRecord_ = 0;
  int64_t cachedValue_ = 0;
  int64_t cachedBlock_ = -1;
  int64_t cachedPhysical_ = -1;
  bool suspended_ = false;
  /// A header write failed; the next close writes it again.
  bool headerStale_ = false;
  FileError lastError_ = kFileOk;
};

}  // namespace morvath
