/*
 * Keeps a whole table in one file or in a caller's stream, with the row-offset index stored inside
 * it as the user-header record. `Open` reads the header, then the user header, and builds the
 * in-memory index from it. A change to a record writes its block first, then the complete index
 * through `WriteIndex`, and the file header last. A freed block is marked in place by a negative
 * length and offered to the free list; a stream has no free list, so blocks there are neither
 * freed nor reused. Positions, lengths and the end of data are checked against each other before a
 * record is read or its block is given up.
 */
#include "morvath/formats/tablefile/inline_data_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "morvath/formats/tablefile/file_header.h"
#include "morvath/formats/tablefile/positioned_io.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {
namespace {

constexpr int64_t kFirstBlock = VFileNG64::kFirstBlock;
constexpr int32_t kHeaderSize = VFileNG64::kHeaderSize;

}  // namespace

VFileNGInline::VFileNGInline(TextView path) : name_(path) {}

VFileNGInline::VFileNGInline(IStream* stream) : stream_(stream), mode_(VFileNG64::kWrite) {}

VFileNGInline::~VFileNGInline() { Close(); }

bool VFileNGInline::Fail(FileError error) {
  lastError_ = error;
  return false;
}

// A stream leaves no error code, and a file may report none; both become `kFileFailed`, so that a
// failure never leaves `kFileOk` behind.
bool VFileNGInline::FailWithStorageError() {
  const FileError error = file_ ? file_->GetLastError() : kFileFailed;
  return Fail(error == kFileOk ? kFileFailed : error);
}

// Storage: the file, or the caller's stream.

bool VFileNGInline::ReadAt(int64_t position, void* buffer, uint32_t count, uint32_t* got) {
  *got = 0;
  // The qualifier is needed because the member of the same name hides the free function. Callers
  // compare `got` with what they asked for to notice a short read.
  if (file_) return morvath::ReadAt(*file_, position, buffer, count, got);
  if (!stream_) return Fail(kFileNotOpen);
  return SUCCEEDED(stream_->Seek(position, STREAM_SEEK_SET, nullptr)) &&
         SUCCEEDED(stream_->Read(buffer, count, got));
}

bool VFileNGInline::WriteAt(int64_t position, const void* buffer, uint32_t count) {
  // `FailWithStorageError` answers false, so the `||` records the error and still passes the
  // failure on.
  if (file_) return morvath::WriteAt(*file_, position, buffer, count) || FailWithStorageError();
  if (!stream_) return Fail(kFileNotOpen);
  uint32_t written = 0;
  const bool wrote = SUCCEEDED(stream_->Seek(position, STREAM_SEEK_SET, nullptr)) &&
                     SUCCEEDED(stream_->Write(buffer, count, &written)) && written == count;
  return wrote || Fail(kFileFailed);
}

bool VFileNGInline::StorageLength(int64_t* length) {
  *length = 0;
  if (file_) return file_->GetLength(length);
  STATSTG status{};
  // The size is unsigned; one above `INT64_MAX` would turn negative in the cast.
  if (!stream_ || FAILED(stream_->Stat(&status)) || status.cbSize > INT64_MAX) return false;
  *length = static_cast<int64_t>(status.cbSize);
  return true;
}

// Works from `name_`, `mode_` and `shareable_`, which must be set before the call. `file_` changes
// only when the open succeeds.
bool VFileNGInline::OpenFile(uint32_t disposition) {
  auto file = std::make_unique<FileIO>(name_);
  const uint32_t access = mode_ == VFileNG64::kWrite ? FileIO::kReadWrite : FileIO::kRead;
  const uint32_t share = shareable_ ? FileIO::kShareReadWrite : FileIO::kShareRead;
  if (!file->Open(access, share, disposition)) return Fail(file->GetLastError());
  file_ = std::move(file);
  return true;
}

VFileNGFreeList* VFileNGInline::FreeList() {
  if (!file_) return nullptr;
  // Made on first use with the width of the current header, so the header must have been read or
  // set up by then.
  if (!freeList_) freeList_ = std::make_unique<VFileNGFreeList>(name_, header_.offsetWidth);
  return freeList_.get();
}

// Headers.

bool VFileNGInline::ReadHeader() {
  std::array<uint8_t, kHeaderSize> bytes{};
  uint32_t got = 0;
  if (!ReadAt(0, bytes.data(), kHeaderSize, &got)) return FailWithStorageError();
  int64_t length = 0;
  if (!StorageLength(&length)) return FailWithStorageError();
  FileHeader header;
  // Parsed into a local, so a header that is refused leaves `header_` in force. 3 is the newest
  // version taken here.
  const FileError error = ParseFileHeader(std::span(bytes.data(), got), length, 3, &header);
  if (error != kFileOk) return Fail(error);
  header_ = header;
  // In version 1 a record header also has room for the record number: with 5-byte offsets it takes
  // 4 + 5 = 9 bytes. Other versions store the 4-byte length alone.
  recordHeaderSize_ = header_.version == 1 ? 4 + static_cast<int32_t>(header_.offsetWidth) : 4;
  limit_ = OffsetLimit(static_cast<int32_t>(header_.offsetWidth));
  hasFreeSpace_ = header_.word16 > 0;
  return true;
}

bool VFileNGInline::WriteHeader() {
  const auto bytes = FileHeaderBytes(header_);
  return WriteAt(0, bytes.data(), kHeaderSize);
}

// The length comes back as stored: a negative one marks a free block.
bool VFileNGInline::ReadRecordHeader(int64_t position, int32_t* length) {
  uint32_t got = 0;
  if (!ReadAt(position, length, sizeof *length, &got)) return FailWithStorageError();
  return got == sizeof *length || Fail(kFileUnexpectedEnd);
}

// Opening and closing.

bool VFileNGInline::Create(Mode mode, bool deleteOnClose, int32_t offsetWidth, bool unused,
                           int32_t recordNumberHint) {
  (void)unused;
  Close();
  mode_ = mode;
  if (stream_) {
    if (FAILED(stream_->Seek(0, STREAM_SEEK_SET, nullptr)) || FAILED(stream_->SetSize(0))) {
      return Fail(kFileFailed);
    }
  } else {
    shareable_ = false;
    // Even a table created for reading needs write access at first, for its header and its index.
    // The wanted mode is put back once the file is open.
    const Mode wanted = mode_;
    mode_ = VFileNG64::kWrite;
    if (!OpenFile(FileIO::kCreateAlways)) return false;
    mode_ = wanted;
  }
  deleteOnClose_ = deleteOnClose;
  // The end of data starts at its default, 40, so the first block lands right behind the header.
  header_ = FileHeader{.version = 3, .offsetWidth = static_cast<uint32_t>(offsetWidth)};
  recordHeaderSize_ = 4;
  // Must be set before `WriteIndex`, whose block is checked against this limit.
  limit_ = OffsetLimit(offsetWidth);
  hasFreeSpace_ = false;
  recordNumberHint_ = recordNumberHint;
  if (!index_.CreateInMemory(mode, offsetWidth, recordNumberHint)) return Fail(kFileFailed);
  // The header goes first to fill bytes 0 to 39. `WriteIndex` then places the index behind it and
  // writes the header again with the index's position.
  if (!WriteHeader() || !WriteIndex()) return false;
  lastError_ = kFileOk;
  return true;
}

bool VFileNGInline::Open(Mode mode, bool shareable) {
  if (!stream_) {
    Close();
    mode_ = mode;
    shareable_ = shareable;
    if (!OpenFile(FileIO::kOpenExisting)) return false;
  }
  mode_ = mode;
  if (!ReadHeader()) return false;
  const int32_t length = GetUserHeaderLength();
  // The length comes from the file, so it is held against the data size before memory is taken for
  // it.
  if (length > header_.endOfData) return Fail(kFileDamaged);
  std::vector<uint8_t> bytes(length);
  if (length > 0 && !ReadUserHeader(bytes.data(), length)) return false;
  if (!index_.Open(bytes)) return Fail(index_.GetLastError());
  // Remembered so that `Truncate` can create the new table with the same hint.
  recordNumberHint_ = static_cast<int32_t>(
      std::max(index_.GetMaxRecordNumber(false), index_.GetMaxReservedRecordNumber()));
  lastError_ = kFileOk;
  // A reader and a stream are done here; what follows is for files that will be changed.
  if (mode != VFileNG64::kWrite || !file_) return true;
  // The result is ignored on purpose: without the side file the table works and merely reuses no
  // space.
  if (hasFreeSpace_) FreeList()->Load(true);
  // Version 2 has the same 4-byte record headers, so a new version number is enough, and the end
  // of data taken from the file's length is stored with it. Version 1 keeps its number because its
  // record headers are longer.
  if (header_.version == 2) {
    header_.version = 3;
    return WriteHeader();
  }
  return true;
}

// Does nothing for a stream. The header is not written here, since the operations that change it
// write it themselves; closing the free list saves that list's own header.
bool VFileNGInline::Close() {
  if (!file_) return true;
  if (deleteOnClose_) {
    file_->Delete();
  } else {
    file_->Close();
  }
  file_.reset();
  index_.Close();
  if (freeList_) freeList_->Close();
  return true;
}

bool VFileNGInline::Flush() {
  if (!file_ && !stream_) return Fail(kFileNotOpen);
  if (mode_ != VFileNG64::kWrite) return true;
  if (!WriteHeader()) return false;
  return !file_ || file_->Flush() || FailWithStorageError();
}

bool VFileNGInline::RefreshHeader() {
  if (!ReadHeader()) return false;
  // The header above comes from storage, but the index is opened again from a copy of the bytes it
  // already holds in memory.
  if (!index_.Open(std::vector<uint8_t>(index_.Bytes().begin(), index_.Bytes().end()))) {
    return Fail(index_.GetLastError());
  }
  if (freeList_ && FAILED(freeList_->LoadHeader())) return Fail(kFileFailed);
  if (file_ && mode_ == VFileNG64::kWrite && hasFreeSpace_) FreeList()->Load(true);
  return true;
}

int64_t VFileNGInline::GetRecordCount() const {
  // Reserved numbers count as records here, although `word4` does not include them.
  return int64_t{header_.word4} + index_.GetReservedRecordCount();
}

// Blocks.

bool VFileNGInline::IsValidFilePosition(int64_t position, int64_t length) const {
  // The length is tested by subtraction, so that a large position can't overflow a sum. With a
  // limit of 1000 and a 4-byte header, position 900 allows lengths up to 95. The end of data plays
  // no part here.
  return position >= kFirstBlock && length >= 0 && position < limit_ &&
         length < limit_ - position - recordHeaderSize_;
}

// Answers the end of data when no free block can be used. It does not move that end; `WriteBlock`
// does so once the bytes are written.
int64_t VFileNGInline::GetFreeDataBlock(int64_t size) {
  VFileNGFreeList* list = FreeList();
  int64_t position = 0;
  if (!list || header_.version < 3 || size > INT32_MAX ||
      FAILED(list->TakeBlock(static_cast<int32_t>(size), &position)) || position <= 0) {
    return header_.endOfData;
  }
  int32_t length = 0;
  // The list is just a hint. The block must also be marked free in the data file, be large enough
  // and lie inside the data; otherwise the record goes to the end.
  if (!ReadRecordHeader(position, &length) || length >= 0) return header_.endOfData;
  const int64_t total = -int64_t{length} + recordHeaderSize_;
  if (total < size || position < kFirstBlock || position > header_.endOfData - total) {
    return header_.endOfData;
  }
  // The rest becomes a free block with its own header. Taking 20 bytes of a 30-byte block leaves
  // 10, marked with length -6 at `position + 20`, the same place and size at which the list
  // records its remainder. A rest no longer than a record header gets none.
  if (total - size > recordHeaderSize_) {
    const auto tail = static_cast<int32_t>(-(total - size - recordHeaderSize_));
    WriteAt(position + size, &tail, sizeof tail);
  }
  // Just the bytes used are taken off, so the rest stays counted as free.
  header_.word16 -= size;
  return position;
}

bool VFileNGInline::InternalDeleteRecord(int64_t position, int64_t size) {
  if (!file_) return Fail(kFileNotOpen);
  if (mode_ != VFileNG64::kWrite) return Fail(kFileAccessDenied);
  // A piece shorter than a record header can't be marked, so it is left as it is.
  if (size < recordHeaderSize_) return true;
  if (size - recordHeaderSize_ > INT32_MAX) return Fail(kFileSeekError);
  // Room for the longest record header, 4 bytes of length and a 7-byte offset width. The bytes
  // behind the length stay zero.
  std::array<uint8_t, 4 + 7> bytes{};
  // A 30-byte block with a 4-byte header gets length -26, from which `GetFreeDataBlock` works out
  // the 30 again.
  const auto length = static_cast<int32_t>(recordHeaderSize_ - size);
  std::memcpy(bytes.data(), &length, sizeof length);
  if (!WriteAt(position, bytes.data(), static_cast<uint32_t>(recordHeaderSize_))) return false;
  // A block of just a header gets length 0, which `GetFreeDataBlock` would not accept as free, so
  // it isn't listed. The data file is marked before the list hears of the block.
  if (header_.version >= 3 && size != recordHeaderSize_) {
    FreeList()->AddBlock(static_cast<int32_t>(size), position);
  }
  header_.word16 += size;
  hasFreeSpace_ = true;
  return true;
}

// `endBefore` is the end of data from before the block was taken. A position below it means a
// reused block, which is freed again and so restores the free byte count; otherwise the end simply
// moves back.
void VFileNGInline::GiveBack(int64_t position, int64_t size, int64_t endBefore) {
  if (position < endBefore) {
    InternalDeleteRecord(position, size);
  } else {
    header_.endOfData = endBefore;
  }
}

bool VFileNGInline::WriteBlock(int64_t position, int32_t length, const void* data,
                               int32_t dataLength, int64_t recordNumber) {
  // Added in 64 bits, as a length near `INT32_MAX` plus the header would overflow 32.
  const int64_t total = recordHeaderSize_ + int64_t{length};
  if (total > UINT32_MAX) return Fail(kFileFailed);
  // Header and data share one buffer, so most blocks need a single write. When `dataLength` is
  // below `length`, the rest stays zero, which `WriteUserHeader` uses to fill up an old block.
  block_.assign(total, 0);
  std::memcpy(block_.data(), &length, sizeof length);
  if (header_.version == 1) {
    const auto number = static_cast<int32_t>(recordNumber);
    std::memcpy(block_.data() + 4, &number, sizeof number);
  }
  if (dataLength > 0) std::memcpy(block_.data() + recordHeaderSize_, data, dataLength);
  // A block that grows past the end of data gets its data first and its header last, so that its
  // header never claims bytes beyond the end of data, which are handed out again.
  if (position < header_.endOfData && position + total > header_.endOfData) {
    const auto header = static_cast<uint32_t>(recordHeaderSize_);
    if (!WriteAt(position + header, block_.data() + header,
                 static_cast<uint32_t>(total) - header)) {
      return false;
    }
    if (!WriteAt(position, block_.data(), header)) {
      // The header may have landed all the same: nothing may be appended where it could reach.
      header_.endOfData = std::max(header_.endOfData, position + total);
      return false;
    }
  } else if (!WriteAt(position, block_.data(), static_cast<uint32_t>(total))) {
    return false;
  }
  // The end is only ever raised here, so writing inside the data leaves it alone.
  header_.endOfData = std::max(header_.endOfData, position + total);
  return true;
}

// Stores the index whole, which may move it to another block and change the end of data.
bool VFileNGInline::WriteIndex() {
  const auto bytes = index_.Bytes();
  return WriteUserHeader(bytes.data(), static_cast<int32_t>(bytes.size()));
}

bool VFileNGInline::InternalWriteRecord(int64_t recordNumber, int64_t* position, const void* data,
                                        int32_t length, int32_t* writeError) {
  *writeError = 0;
  const int64_t endBefore = header_.endOfData;
  // A position below 40 asks for a new block, and the caller gets its place back through
  // `position`. Another position is written over as it stands and is not given back on failure.
  const bool allocated = *position < kFirstBlock;
  if (allocated) *position = GetFreeDataBlock(recordHeaderSize_ + int64_t{length});
  if (!IsValidFilePosition(*position, length)) {
    *writeError = 1;
    return Fail(kFileSeekError);
  }
  if (!WriteBlock(*position, length, data, length, recordNumber)) {
    *writeError = 2;
    if (allocated) GiveBack(*position, recordHeaderSize_ + int64_t{length}, endBefore);
    return false;
  }
  header_.maxRecordLength = std::max<uint32_t>(header_.maxRecordLength, length);
  if (recordNumber <= 0) return true;
  // An index that could not be stored is put back as the file has it, so that no later write
  // stores an entry for a block that is given back.
  const VFileNGIndexInline stored = index_;
  // The index learns of the block after its bytes are written, so a stored entry doesn't point at
  // data that failed to arrive.
  if (!index_.SetFilePosition(recordNumber, *position, length) || !WriteIndex()) {
    *writeError = 5;
    if (lastError_ == kFileOk) lastError_ = index_.GetLastError();
    index_ = stored;
    if (allocated) GiveBack(*position, recordHeaderSize_ + int64_t{length}, endBefore);
    return false;
  }
  return true;
}

// Records.

bool VFileNGInline::ReadRecord(int32_t recordNumber, void* buffer, int32_t bufferSize,
                               int32_t* length) {
  if (length) *length = -1;
  if (!index_.IsValidRecordNumber(recordNumber)) return Fail(kFileSeekError);
  if (index_.IsReservedRecordNumber(recordNumber)) return Fail(kFileFailed);
  int64_t position = 0, size = 0;
  // An empty slot reads as a record of length 0, and the call succeeds.
  if (!index_.ReadIndex(recordNumber, &position, &size) || position == 0) {
    if (length) *length = 0;
    return true;
  }
  if (position < 0) return false;
  // A damaged index entry could point anywhere, so the record must fit both the longest length on
  // record and the data area.
  if (size > header_.maxRecordLength || position > header_.endOfData - recordHeaderSize_ - size) {
    return Fail(kFileDamaged);
  }
  if (length) *length = static_cast<int32_t>(size);
  // An empty record needs no buffer, so this comes before the buffer test.
  if (size == 0) return true;
  // `length` is already set, so the caller can come back with a buffer that is large enough.
  if (!buffer || bufferSize < size) return Fail(kFileFailed);
  uint32_t got = 0;
  if (!ReadAt(position + recordHeaderSize_, buffer, static_cast<uint32_t>(size), &got)) {
    return FailWithStorageError();
  }
  return got == size || Fail(kFileUnexpectedEnd);
}

int32_t VFileNGInline::GetRecordLength(int32_t recordNumber) {
  const int64_t size = index_.GetRecordSize(recordNumber);
  // Negative sizes from the index all come out as -1.
  return static_cast<int32_t>(std::max<int64_t>(size, -1));
}

bool VFileNGInline::InsertRecord(const void* data, int32_t length, int32_t* recordNumber) {
  if (recordNumber) *recordNumber = -1;
  if (!IsOpenForWrite()) return Fail(kFileAccessDenied);
  if (length < 0 || (!data && length > 0)) return Fail(kFileFailed);
  const int64_t next = index_.GetNextRecordNumber();
  if (next < 0) return false;
  int64_t position = 0;
  int32_t writeError = 0;
  // The caller's number stays -1 until the block and its index entry are stored.
  if (!InternalWriteRecord(next, &position, data, length, &writeError)) return false;
  if (recordNumber) *recordNumber = static_cast<int32_t>(next);
  // Counted after the record is stored, so a failed insert leaves the count alone. If just the
  // header write fails, the caller gets false together with the new number.
  ++header_.word4;
  return WriteHeader();
}

bool VFileNGInline::InsertRecordWithId(int32_t recordNumber, const void* data, int32_t length) {
  if (!IsOpenForWrite()) return Fail(kFileAccessDenied);
  if (recordNumber < 1) return Fail(kFileSeekError);
  if (length < 0 || (!data && length > 0)) return Fail(kFileFailed);
  if (index_.IsValidRecordNumber(recordNumber)) {
    // A reservation is used up by the insert. A number that already has a block is refused, while
    // an empty slot or a number beyond the range may be filled.
    if (index_.IsReservedRecordNumber(recordNumber)) {
      index_.RemoveReservedRecordNumber(recordNumber);
    } else if (index_.GetFilePosition(recordNumber) > 0) {
      return Fail(kFileFailed);
    }
  }
  int64_t position = 0;
  int32_t writeError = 0;
  if (!InternalWriteRecord(recordNumber, &position, data, length, &writeError)) return false;
  ++header_.word4;
  return WriteHeader();
}

bool VFileNGInline::UpdateRecord(int32_t recordNumber, const void* data, int32_t length) {
  if (!IsOpenForWrite()) return Fail(kFileAccessDenied);
  if (length < 0 || (!data && length > 0)) return Fail(kFileFailed);
  int64_t position = 0, oldLength = 0;
  if (!index_.IsValidRecordNumber(recordNumber) ||
      !index_.ReadIndex(recordNumber, &position, &oldLength) || position < 0) {
    return Fail(kFileFailed);
  }
  // A reserved number has no record to replace, so this becomes an insert, which also releases the
  // reservation and counts the record.
  if (index_.IsReservedRecordNumber(recordNumber)) {
    return InsertRecordWithId(recordNumber, data, length);
  }
  if (position == 0) {
    // An empty slot has no block yet.
    int64_t fresh = 0;
    int32_t writeError = 0;
    if (!InternalWriteRecord(recordNumber, &fresh, data, length, &writeError)) return false;
    return WriteHeader();
  }
  // The old block is about to be overwritten or freed, so its index entry must lie inside the
  // data.
  if (!IsValidFilePosition(position) ||
      position > header_.endOfData - recordHeaderSize_ - oldLength) {
    return Fail(kFileDamaged);
  }
  // The last block can grow in place, since nothing follows it.
  const bool isLast = position + recordHeaderSize_ + oldLength == header_.endOfData;
  // A shorter record stays in place when the bytes left over can hold a record header. With 4-byte
  // headers, going from 50 to 46 stays and frees 4 bytes; going to 47 would leave 3, so it moves.
  // A longer record moves unless it is the last.
  const bool moves =
      oldLength != length && oldLength < recordHeaderSize_ + int64_t{length} && !isLast;
  int32_t writeError = 0;
  if (moves) {
    int64_t moved = 0;
    // The new block and its index entry are stored before the old block is freed, so a failure up
    // to here leaves the old record readable.
    if (!InternalWriteRecord(recordNumber, &moved, data, length, &writeError)) return false;
    if (file_) InternalDeleteRecord(position, recordHeaderSize_ + oldLength);
    return WriteHeader();
  }
  // An entry that could not be stored still holds the record's position, but its length only
  // when that stays.
  if (!InternalWriteRecord(recordNumber, &position, data, length, &writeError) &&
      (writeError != 5 || length != oldLength)) {
    return false;
  }
  if (length < oldLength && file_) {
    // The freed piece starts right behind the shortened record and gets its own header there.
    InternalDeleteRecord(position + recordHeaderSize_ + length, oldLength - length);
  }
  return WriteHeader();
}

bool VFileNGInline::DeleteRecord(int32_t recordNumber) {
  if (!IsOpenForWrite()) return Fail(kFileAccessDenied);
  if (!file_) return Fail(kFileNotOpen);
  if (!index_.IsValidRecordNumber(recordNumber)) return Fail(kFileSeekError);
  if (index_.IsReservedRecordNumber(recordNumber)) {
    return index_.RemoveReservedRecordNumber(recordNumber);
  }
  int64_t position = 0, length = 0;
  // An empty slot has nothing to delete and counts as success.
  if (!index_.ReadIndex(recordNumber, &position, &length) || position < kFirstBlock) return true;
  if (position > header_.endOfData - recordHeaderSize_ - length) return Fail(kFileDamaged);
  const VFileNGIndexInline stored = index_;
  index_.DeleteRecord(recordNumber);
  // The index lives in the file: without this, the record would be back after reopening.
  if (!WriteIndex()) {
    index_ = stored;
    return false;
  }
  // Freed after the index is stored. The other way round, the index in the file could still point
  // at a block that may be handed out again.
  if (!InternalDeleteRecord(position, recordHeaderSize_ + length)) return false;
  --header_.word4;
  return WriteHeader();
}

// The user header, which holds the index.

int32_t VFileNGInline::GetUserHeaderLength() {
  if (header_.userHeaderPosition == 0) return 0;
  int32_t length = 0;
  if (!ReadRecordHeader(header_.userHeaderPosition, &length)) return 0;
  // `std::abs(INT32_MIN)` would overflow, so that length becomes the largest positive one. Callers
  // hold the result against the data size.
  return length == INT32_MIN ? INT32_MAX : std::abs(length);
}

bool VFileNGInline::ReadUserHeader(void* buffer, int32_t bufferSize) {
  const int32_t length = GetUserHeaderLength();
  if (length == 0 || !buffer || bufferSize < length) return Fail(kFileFailed);
  if (length > header_.endOfData) return Fail(kFileDamaged);
  uint32_t got = 0;
  if (!ReadAt(header_.userHeaderPosition + recordHeaderSize_, buffer, length, &got)) {
    return FailWithStorageError();
  }
  return got == static_cast<uint32_t>(length) || Fail(kFileUnexpectedEnd);
}

bool VFileNGInline::WriteUserHeader(const void* data, int32_t length) {
  const int64_t oldPosition = header_.userHeaderPosition;
  const int32_t oldLength = oldPosition > 0 ? GetUserHeaderLength() : 0;
  // A user header at the end of the data can grow where it is, like the last record in
  // `UpdateRecord`.
  const bool endsAtEnd =
      oldPosition > 0 && oldPosition + recordHeaderSize_ + oldLength == header_.endOfData;
  // A stream can't free the old block, so a header there grows only at the end.
  const bool needsBlock = oldPosition <= 0 || (length > oldLength && !endsAtEnd);
  int32_t recorded = length;
  // With an old length of 100 and 4-byte headers, 90 bytes are stored as 90 and the 10 left over
  // are freed. 98 bytes leave too little for a free block, so the length stays 100 and the last 2
  // bytes are zeros. A stream can't free the rest and keeps the old length as well.
  if (!needsBlock && length < oldLength &&
      (oldLength < recordHeaderSize_ + int64_t{length} || !file_)) {
    recorded = oldLength;
  }
  const int64_t endBefore = header_.endOfData;
  const int64_t position =
      needsBlock ? GetFreeDataBlock(recordHeaderSize_ + int64_t{recorded}) : oldPosition;
  if (!IsValidFilePosition(position, recorded)) return Fail(kFileSeekError);
  if (!WriteBlock(position, recorded, data, length, 0)) {
    // `header_` still names the old block at this point, so a failed move leaves the old user
    // header in use.
    if (needsBlock) GiveBack(position, recordHeaderSize_ + int64_t{recorded}, endBefore);
    return false;
  }
  header_.maxRecordLength = std::max<uint32_t>(header_.maxRecordLength, recorded);
  header_.userHeaderPosition = position;
  // The old block is freed once the new one is written and `header_` points to it.
  if (needsBlock && oldPosition >= kFirstBlock && file_) {
    InternalDeleteRecord(oldPosition, recordHeaderSize_ + int64_t{oldLength});
  } else if (!needsBlock && recorded < oldLength && file_) {
    InternalDeleteRecord(position + recordHeaderSize_ + recorded, int64_t{oldLength} - recorded);
  }
  return WriteHeader();
}

// The file.

bool VFileNGInline::Truncate() {
  if (!file_) return stream_ != nullptr;
  // Mode and width are kept because `Create` sets both up anew.
  const Mode mode = mode_;
  const int32_t width = static_cast<int32_t>(header_.offsetWidth);
  Close();
  // The side file goes too, as its positions belong to the data that is being dropped.
  VFileNGFreeList(name_, width).Delete();
  freeList_.reset();
  return Create(mode, false, width, false, recordNumberHint_);
}

bool VFileNGInline::DeleteFile() {
  if (stream_) return true;
  Close();
  // A file that isn't there counts as deleted.
  const bool deleted =
      FileSystemUtil::DeleteFileW(name_) || FileSystemUtil::GetError() == kFileNotFound;
  VFileNGFreeList(name_, header_.offsetWidth).Delete();
  return deleted || Fail(kFileFailed);
}

bool VFileNGInline::RenameFile(TextView newPath) {
  if (stream_) return true;
  // Closed first, so that the free list's header is saved before its side file is moved.
  Close();
  if (!FileSystemUtil::RenameFile(name_, newPath)) return Fail(kFileFailed);
  VFileNGFreeList list(name_, header_.offsetWidth);
  list.Rename(newPath);
  // The old list object still has the former path; the next call of `FreeList` makes one for the
  // new name.
  freeList_.reset();
  name_ = String(newPath);
  return Open(mode_, shareable_);
}

bool VFileNGInline::CopyFile(TextView targetPath) {
  if (stream_) return true;
  if (FileSystemUtil::FileExists(targetPath) && !FileSystemUtil::DeleteFileW(targetPath)) {
    return Fail(FileSystemUtil::GetError());
  }
  // Just the data file is copied. The index travels inside it, and without a side file the copy
  // merely starts with no reusable blocks.
  return FileSystemUtil::CopyFileW(name_, targetPath, false) || Fail(kFileFailed);
}

bool VFileNGInline::CompactFile(bool renumber) {
  if (!file_ || mode_ != VFileNG64::kWrite) return stream_ != nullptr || Fail(kFileNotOpen);
  // Without free space there is nothing to gain. An older version goes on and comes out as version
  // 3, since `Create` makes no other.
  if (!hasFreeSpace_ && header_.version == 3 && header_.word16 == 0) return true;

  const String temporary = WithBaseNameSuffix(name_, u"_compress");
  {
    // The block around this object ends its life before the files are renamed.
    VFileNGInline compacted(temporary);
    // Without a hint: empty slots would bring deleted numbers back as empty records.
    bool copied = compacted.Create(VFileNG64::kWrite, false,
                                   static_cast<int32_t>(header_.offsetWidth), false, 0);
    // No record is longer than the data, whatever the header claims.
    std::vector<uint8_t> buffer(std::min<int64_t>(header_.maxRecordLength, header_.endOfData) + 1);
    for (int64_t record = 1; copied && record <= index_.GetMaxRecordNumber(false); ++record) {
      int64_t position = 0, length = 0;
      if (!index_.ReadIndex(record, &position, &length) || position < 0) continue;
      int32_t read = 0;
      copied = ReadRecord(static_cast<int32_t>(record), buffer.data(),
                          static_cast<int32_t>(buffer.size()), &read);
      int32_t stored = 0;
      // Renumbering hands out numbers in the order of copying, so live records 2, 5 and 9 become
      // 1, 2 and 3. Otherwise records keep their numbers.
      copied = copied && (renumber ? compacted.InsertRecord(buffer.data(), read, &stored)
                                   : compacted.InsertRecordWithId(static_cast<int32_t>(record),
                                                                  buffer.data(), read));
    }
    compacted.Close();
    if (!copied) {
      compacted.DeleteFile();
      return Fail(kFileFailed);
    }
  }
  // The old file is moved aside and not deleted, so that it can be put back if the new one can't
  // take its name.
  const String parked = WithBaseNameSuffix(name_, u"tmp");
  const String original = name_;
  const Mode mode = mode_;
  Close();
  if (!FileSystemUtil::RenameFile(original, parked)) {
    VFileNGInline(temporary).DeleteFile();
    return Fail(kFileFailed);
  }
  if (!FileSystemUtil::RenameFile(temporary, original)) {
    // Puts the old file back under its name, drops the copy and reopens the table as it was; the
    // operation still reports failure.
    FileSystemUtil::RenameFile(parked, original);
    VFileNGInline(temporary).DeleteFile();
    Open(mode, shareable_);
    return Fail(kFileFailed);
  }
  FileSystemUtil::DeleteFileW(parked);
  VFileNGFreeList(parked, header_.offsetWidth).Delete();
  // The positions in the old side file belong to the layout before compaction and would point into
  // live records now.
  VFileNGFreeList(original, header_.offsetWidth).Delete();
  freeList_.reset();
  return Open(mode, shareable_) || Fail(kFileFailed);
}

}  // namespace morvath
