/*
 * Stores the records of a table as blocks in a data file, each led by a length that is negative
 * once the block is free. An index maps record numbers to block positions, and a side file lists
 * free blocks for reuse. A read goes from the index to the block header and then to the data; a
 * write stores the block first, then the index entry, and the file header with its counts last.
 * The header in memory, the last block header seen and the suspension flag are shared by nearly
 * all operations, so a change to the file must keep them in step. The file must be open for
 * records to be read, and open in write mode for them to be changed.
 */
#include "morvath/formats/tablefile/data_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "morvath/formats/tablefile/file_header.h"
#include "morvath/formats/tablefile/index_file_name.h"
#include "morvath/formats/tablefile/positioned_io.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/os/file_system_path.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {
namespace {

constexpr int64_t kBigObjectIdLimit = VFileNG64Index::kBigObjectIdLimit;

String WithExtension(TextView path, TextView extension) {
  FileSystemPath changed(path);
  changed.SetExtension(extension);
  return changed.GetPathName();
}

}  // namespace

VFileNG64::VFileNG64(TextView path) : name_(path), index_(path) { SetFormat(); }

// index_ is built from narrow_, so narrow_ must be declared ahead of it in the class: members are
// initialised in declaration order.
VFileNG64::VFileNG64(TextView path, Numbers numbers)
    : narrow_(numbers == Numbers::kNarrow), name_(path), index_(path, narrow_) {
  SetFormat();
}

// Closes without compaction, and a failure at this point is lost; a caller who needs the result
// must call Close first.
VFileNG64::~VFileNG64() { Close(false); }

// Returns false so that callers can set the error and leave in one expression, as in "ok ||
// Fail(error)".
bool VFileNG64::Fail(FileError error) {
  lastError_ = error;
  return false;
}

// A short transfer can fail without an error in the file object; kFileOk is then turned into
// kFileFailed, so a failure never looks like success.
bool VFileNG64::FailWithFileError() {
  const FileError error = file_ ? file_->GetLastError() : kFileNotOpen;
  return Fail(error == kFileOk ? kFileFailed : error);
}

bool VFileNG64::RequireWritable() {
  if (!file_) return Fail(kFileNotOpen);
  if (mode_ != kWrite) return Fail(kFileAccessDenied);
  return true;
}

// Derives the block header size and the position limit from header_, so it must run again after
// the version or offset width changes. With version 1 and offset width 4 a block header takes 8
// bytes, in later versions 4.
void VFileNG64::SetFormat() {
  const auto width = static_cast<int32_t>(header_.offsetWidth);
  recordHeaderSize_ = header_.version == 1 ? 4 + width : 4;
  limit_ = OffsetLimit(width);
}

// Big tables count their live records in word16, the others in word4; the word left over describes
// the free space.
int64_t VFileNG64::LiveCount() const { return IsBig() ? header_.word16 : int64_t{header_.word4}; }

void VFileNG64::SetLiveCount(int64_t count) {
  if (IsBig()) {
    header_.word16 = count;
  } else {
    header_.word4 = static_cast<uint32_t>(count);
  }
}

int64_t VFileNG64::GetRecordCount() const { return IsOpen() ? LiveCount() : 0; }

// Created on first use with the name and width of that moment, so a rename has to drop the old
// object.
VFileNGFreeList& VFileNG64::FreeList() {
  if (!freeList_) freeList_ = std::make_unique<VFileNGFreeList>(name_, header_.offsetWidth);
  return *freeList_;
}

// Equivalent to position + header + length < limit_, but written with subtractions so that a huge
// length cannot overflow the sum.
bool VFileNG64::IsValidFilePosition(int64_t position, int64_t length) const {
  return position >= kFirstBlock && length >= 0 && position < limit_ &&
         length < limit_ - position - recordHeaderSize_;
}

// Headers.

bool VFileNG64::ReadHeader() {
  // During a suspension the header in memory is newer than the one in the file, and reading would
  // throw its changes away.
  if (suspended_) return true;
  if (!file_) return Fail(kFileNotOpen);

  std::array<uint8_t, kHeaderSize> bytes{};
  uint32_t got = 0;
  if (!ReadAt(*file_, 0, bytes.data(), kHeaderSize, &got)) return FailWithFileError();
  int64_t length = 0;
  if (!file_->GetLength(&length)) return FailWithFileError();
  // Parsed into a local first, so a damaged header leaves header_ as it was.
  FileHeader header;
  const FileError error =
      ParseFileHeader(std::span(bytes.data(), got), length, (narrow_ ? 3 : 4), &header);
  if (error != kFileOk) return Fail(error);
  header_ = header;
  SetFormat();
  hasFreeSpace_ = IsBig() ? header_.word4 != 0 : header_.word16 > 0;
  return true;
}

bool VFileNG64::WriteHeader() {
  // Reports success though nothing was written; the header goes out when the suspension ends.
  if (suspended_) return true;
  if (!file_) return Fail(kFileNotOpen);
  const auto bytes = FileHeaderBytes(header_);
  // A failed write is remembered here, and Close tries it again.
  headerStale_ = !WriteAt(*file_, 0, bytes.data(), kHeaderSize);
  return !headerStale_ || FailWithFileError();
}

// On success the file stands just behind the block header, so a caller can read the data without a
// seek of its own. cachedLength_ then holds the stored length, negative for a free block.
bool VFileNG64::ReadRecordHeader(int64_t position) {
  if (position < 0) return Fail(kFileSeekError);
  if (!file_) return Fail(kFileNotOpen);
  // Position 0 holds the file header and never a block, so 0 serves as the mark for an empty
  // cache. A hit still has to seek, because the file may have been moved since.
  if (position != 0 && position == cachedHeaderPosition_) {
    return file_->Seek(position + recordHeaderSize_);
  }
  int32_t length = 0;
  // Cleared before the read, so a failure cannot leave an old length paired with a new position.
  cachedHeaderPosition_ = 0;
  if (!ReadExactlyAt(*file_, position, &length, sizeof length)) return FailWithFileError();
  // Only 4 bytes were read; a version-1 header also has a record number to step over.
  if (recordHeaderSize_ > 4 && !file_->Seek(position + recordHeaderSize_)) {
    return FailWithFileError();
  }
  cachedHeaderPosition_ = position;
  cachedLength_ = length;
  return true;
}

// A negative length marks the block as free. This touches neither the counts nor the end of data,
// which the callers keep.
bool VFileNG64::WriteRecordHeader(int64_t position, int32_t length, int64_t recordNumber) {
  std::array<uint8_t, 4 + 7> bytes{};
  std::memcpy(bytes.data(), &length, sizeof length);
  StampRecordNumber(bytes.data(), recordNumber);
  // If the write fails, the bytes on disk are unknown, so the cached copy must not survive it.
  if (position == cachedHeaderPosition_) cachedHeaderPosition_ = 0;
  if (!WriteAt(*file_, position, bytes.data(), static_cast<uint32_t>(recordHeaderSize_))) {
    return FailWithFileError();
  }
  cachedHeaderPosition_ = position;
  cachedLength_ = length;
  return true;
}

// Opening and closing.

bool VFileNG64::Open(Mode mode, bool shareable) {
  // Opening again in the same way only picks up the current headers; another mode or sharing needs
  // a full close and open.
  if (file_ && mode == mode_ && shareable == shareable_) return RefreshHeader();
  if (file_) Close(false);

  mode_ = mode;
  shareable_ = shareable;
  auto file = std::make_unique<FileIOCached>(name_);
  const uint32_t access = mode == kWrite ? FileIO::kReadWrite : FileIO::kRead;
  const uint32_t share = shareable ? FileIO::kShareReadWrite : FileIO::kShareRead;
  if (!file->Open(access, share, FileIO::kOpenExisting)) return Fail(file->GetLastError());
  // Set only after the open has worked, because a non-null file_ is what the other methods take as
  // "open".
  file_ = std::move(file);
  cachedHeaderPosition_ = 0;
  if (!ReadHeader()) return false;
  if (!index_.Open(mode, shareable)) return Fail(index_.GetLastError());
  lastError_ = kFileOk;
  // The free list and the version change concern writers only, so a reader stops here.
  if (mode == kRead) return true;
  if (hasFreeSpace_) FreeList().Load(true);
  return header_.version != 2 || ConvertVersion2();
}

/// A version-2 table kept its free list as flat 16-byte entries under the side file's name.
bool VFileNG64::ConvertVersion2() {
  header_.version = 3;
  SetFormat();
  const String flat = WithExtension(name_, u"freelist");
  if (!FileSystemUtil::FileExists(flat)) return true;
  const String old = WithExtension(name_, u"oldfreelist");
  // The new list uses the same file name, so the flat one must move aside before AddBlock is
  // called.
  if (!FileSystemUtil::RenameFile(flat, old)) return Fail(kFileFailed);

  FileIO oldList(old);
  if (oldList.Open(FileIO::kRead, FileIO::kShareRead, FileIO::kOpenExisting)) {
    std::array<int64_t, 2> entry;
    uint32_t got = 0;
    // An entry is the block size followed by its position. A cut-off entry at the end of the file
    // stops the loop and is ignored.
    while (oldList.Read(entry.data(), sizeof entry, &got) && got == sizeof entry) {
      FreeList().AddBlock(static_cast<int32_t>(entry[0]), entry[1]);
    }
    oldList.Close();
  }
  FileSystemUtil::DeleteFileW(old);
  return WriteHeader();
}

// Replaces an existing file of that name. The file is opened for reading and writing whatever the
// mode, since the first header has to be written.
bool VFileNG64::Create(Mode mode, bool deleteOnClose, int32_t offsetWidth, bool shareable,
                       bool bigObjectIds) {
  if (file_) Close(false);
  auto file = std::make_unique<FileIOCached>(name_);
  const uint32_t share = shareable ? FileIO::kShareReadWrite : FileIO::kShareRead;
  if (!file->Open(FileIO::kReadWrite, share, FileIO::kCreateAlways)) {
    return Fail(file->GetLastError());
  }
  file_ = std::move(file);
  mode_ = mode;
  shareable_ = shareable;
  deleteOnClose_ = deleteOnClose;
  // Version 4 is the big form, and a narrow table never gets it.
  header_ = FileHeader{.version = bigObjectIds && !narrow_ ? 4u : 3u,
                       .offsetWidth = static_cast<uint32_t>(offsetWidth)};
  hasFreeSpace_ = false;
  cachedHeaderPosition_ = 0;
  WriteHeader();
  SetFormat();
  if (!index_.Create(mode, offsetWidth, shareable, bigObjectIds)) {
    lastError_ = index_.GetLastError();
    // Without an index the table is of no use, so the object goes back to closed.
    file_->Close();
    file_.reset();
    return false;
  }
  lastError_ = kFileOk;
  return true;
}

// Closing a closed table succeeds. With compact set, the compaction renumbers the records, so
// numbers kept by a caller may no longer fit.
bool VFileNG64::Close(bool compact) {
  if (!file_) return true;
  bool result = true;
  if (mode_ == kWrite && compact && hasFreeSpace_ && !deleteOnClose_) result = CompactFile(true);
  // Compaction closes and reopens this same object; if it could not reopen, nothing is left to
  // close.
  if (!file_) return result;
  // A suspension ends with the file: the headers in memory are the only true ones.
  if (suspended_ && mode_ == kWrite) result = SuspendHeaderUpdates(false) && result;
  suspended_ = false;
  index_.SuspendHeaderUpdates(false);
  // Second chance for a header whose earlier write failed.
  if (headerStale_ && mode_ == kWrite) result = WriteHeader() && result;
  if (deleteOnClose_) {
    file_->Delete();
  } else {
    file_->Close();
  }
  file_.reset();
  cachedHeaderPosition_ = 0;
  index_.Close(deleteOnClose_);
  if (freeList_) freeList_->Close();
  return result;
}

bool VFileNG64::SetSharing(bool shareable) {
  if (!file_ || shareable == shareable_) return true;
  auto file = std::make_unique<FileIOCached>(name_);
  // The old handle must go before the new open, as its share mode could refuse the new one. If the
  // open then fails, file_ stays empty and the table counts as closed.
  file_.reset();
  const uint32_t access = mode_ == kWrite ? FileIO::kReadWrite : FileIO::kRead;
  const uint32_t share = shareable ? FileIO::kShareReadWrite : FileIO::kShareRead;
  if (!file->Open(access, share, FileIO::kOpenExisting)) return Fail(file->GetLastError());
  file_ = std::move(file);
  shareable_ = shareable;
  cachedHeaderPosition_ = 0;
  return index_.SetSharing(shareable) || Fail(index_.GetLastError());
}

bool VFileNG64::Flush() {
  if (!file_) return Fail(kFileNotOpen);
  if (mode_ != kWrite) return true;
  // Data goes out before the index, so flushed entries point at blocks that were flushed before
  // them.
  if (!file_->Flush()) return FailWithFileError();
  return index_.Flush() || Fail(index_.GetLastError());
}

// Picks up changes made through another handle. The file cache is dropped first, or ReadHeader
// would get the old bytes again.
bool VFileNG64::RefreshHeader() {
  if (!file_) return Fail(kFileNotOpen);
  file_->InvalidateCache();
  if (!ReadHeader()) return false;
  if (!index_.RefreshHeader()) return Fail(index_.GetLastError());
  // Another writer may have changed or freed the block whose header is cached.
  cachedHeaderPosition_ = 0;
  if (freeList_ && FAILED(freeList_->LoadHeader())) return Fail(kFileFailed);
  if (mode_ == kWrite && hasFreeSpace_) FreeList().Load(true);
  return true;
}

bool VFileNG64::SuspendHeaderUpdates(bool suspend) {
  // Must be set before WriteHeader below, which writes nothing while the flag is on.
  suspended_ = suspend;
  const bool indexWritten = index_.SuspendHeaderUpdates(suspend);
  if (suspend || !file_ || mode_ != kWrite) return true;
  if (!WriteHeader()) return false;
  return indexWritten || Fail(index_.GetLastError());
}

// Blocks.

int64_t VFileNG64::GetFreeDataBlock(int64_t size) {
  // Returns a listed free block or else the end of data; callers tell the two apart by comparing
  // with the end of data. Tables before version 3 always append.
  if (header_.version < 3) return header_.endOfData;
  int64_t position = 0;
  if (size > INT32_MAX || FAILED(FreeList().TakeBlock(static_cast<int32_t>(size), &position)) ||
      position <= 0) {
    return header_.endOfData;
  }
  // The side file is only a hint: the block must still be free, and lie within the data.
  if (!ReadRecordHeader(position) || cachedLength_ >= 0) return header_.endOfData;
  // The stored length leaves out the block header: -96 with a 4-byte header is a block of 100
  // bytes.
  const int64_t total = -int64_t{cachedLength_} + recordHeaderSize_;
  if (total < size || position < kFirstBlock || position > header_.endOfData - total) {
    return header_.endOfData;
  }
  // Taking 60 of 100 bytes leaves 40, which become a free block of length -36. A rest no larger
  // than a block header gets no header and lies unused.
  if (total - size > recordHeaderSize_) {
    WriteRecordHeader(position + size, static_cast<int32_t>(-(total - size - recordHeaderSize_)));
  }
  if (!IsBig()) header_.word16 -= size;
  return position;
}

// size counts the block header too, so 100 bytes are stored as length -96. Only the header in
// memory changes here; writing it is left to the caller.
bool VFileNG64::InternalDeleteRecord(int64_t position, int64_t size) {
  if (!RequireWritable()) return false;
  // Too small to hold a block header, so the bytes stay as they are and belong to no block.
  if (size < recordHeaderSize_) return true;
  if (size - recordHeaderSize_ > INT32_MAX) return Fail(kFileSeekError);
  if (!WriteRecordHeader(position, static_cast<int32_t>(recordHeaderSize_ - size))) return false;
  // A bare header offers no room for data and is not listed.
  if (header_.version >= 3 && size != recordHeaderSize_ && size <= INT32_MAX) {
    FreeList().AddBlock(static_cast<int32_t>(size), position);
  }
  if (!IsBig()) {
    header_.word16 += size;
  } else {
    // A big table has no byte count, only this flag.
    header_.word4 = 1;
  }
  hasFreeSpace_ = true;
  return true;
}

// Undoes GetFreeDataBlock after a failed write. With the end at 5000 before the call, a block at
// 3000 was reused and is marked free again, while one at 5000 was appended and the end returns to
// 5000.
void VFileNG64::GiveBack(int64_t position, int64_t size, int64_t endBefore) {
  if (position < endBefore) {
    InternalDeleteRecord(position, size);
  } else {
    header_.endOfData = endBefore;
  }
}

void VFileNG64::StampRecordNumber(uint8_t* header, int64_t recordNumber) const {
  // The 32-bit tables of version 1 put the record number behind the length.
  if (!narrow_ || header_.version != 1 || header_.offsetWidth < 4) return;
  const auto number = static_cast<int32_t>(recordNumber);
  std::memcpy(header + 4, &number, sizeof number);
}

// Bytes between dataLength and length are filled with zeros. On failure writeError tells how far
// it got: 2 for the header or a combined write, 3 when no data was written, 4 when some was.
// InternalWriteRecord adds 1 for a bad position and 5 for the index, and UpdateRecord acts on 4
// and 5.
bool VFileNG64::WriteBlock(int64_t position, int32_t length, const void* data, int32_t dataLength,
                           int32_t* writeError, int64_t recordNumber) {
  // A small block goes out in one write, header and data together. A block that grows past the
  // end of data gets its data first and its header last, so that its header never claims bytes
  // beyond the end of data, which are handed out again.
  const int64_t total = recordHeaderSize_ + int64_t{length};
  // With the end of data at 1000, a block at 900 that needs 204 bytes reaches 1104 and grows; a
  // block that starts at 1000 is an append and does not.
  const bool grows = position < header_.endOfData && position + total > header_.endOfData;
  if (total <= kOneWriteLimit && !grows) {
    block_.assign(total, 0);
    std::memcpy(block_.data(), &length, sizeof length);
    StampRecordNumber(block_.data(), recordNumber);
    if (dataLength > 0) std::memcpy(block_.data() + recordHeaderSize_, data, dataLength);
    // Dropped ahead of the write, as in WriteRecordHeader.
    if (position == cachedHeaderPosition_) cachedHeaderPosition_ = 0;
    if (!WriteAt(*file_, position, block_.data(), static_cast<uint32_t>(total))) {
      *writeError = 2;
      return FailWithFileError();
    }
    cachedHeaderPosition_ = position;
    cachedLength_ = length;
    header_.endOfData = std::max(header_.endOfData, position + total);
    return true;
  }

  if (!grows) {
    if (!WriteRecordHeader(position, length, recordNumber)) {
      *writeError = 2;
      return false;
    }
    header_.endOfData = std::max(header_.endOfData, position + recordHeaderSize_);
  }
  uint32_t written = 0;
  // The seek is needed when the block grows, as no header write has placed the file yet.
  const bool wrote = dataLength == 0 || (file_->Seek(position + recordHeaderSize_) &&
                                         file_->Write(data, dataLength, &written));
  if (!wrote) {
    *writeError = written == 0 ? 3 : 4;
    return FailWithFileError();
  }
  if (length > dataLength) {
    const std::vector<uint8_t> zeros(length - dataLength, 0);
    if (!file_->Write(zeros.data(), static_cast<uint32_t>(zeros.size()))) {
      *writeError = 4;
      return FailWithFileError();
    }
  }
  if (grows && !WriteRecordHeader(position, length, recordNumber)) {
    // The header may have landed all the same: nothing may be appended where it could reach.
    header_.endOfData = std::max(header_.endOfData, position + total);
    *writeError = 2;
    return false;
  }
  header_.endOfData = std::max(header_.endOfData, position + total);
  return true;
}

// A position below kFirstBlock asks for a new block, which is handed back through the pointer; any
// other position is rewritten in place. The index is set only after the block is complete, so an
// entry never leads to a block that was not written.
bool VFileNG64::InternalWriteRecord(int64_t recordNumber, int64_t* position, const void* data,
                                    int32_t length, int32_t* writeError) {
  *writeError = 0;
  const int64_t endBefore = header_.endOfData;
  const bool allocated = *position < kFirstBlock;
  if (allocated) *position = GetFreeDataBlock(recordHeaderSize_ + int64_t{length});
  if (!IsValidFilePosition(*position, length)) {
    *writeError = 1;
    return Fail(kFileSeekError);
  }
  if (!WriteBlock(*position, length, data, length, writeError, recordNumber)) {
    // Only a block taken by this call is given back; one that was passed in still belongs to its
    // record.
    if (allocated) GiveBack(*position, recordHeaderSize_ + int64_t{length}, endBefore);
    return false;
  }
  if (recordNumber > 0 && !index_.SetFilePosition(recordNumber, *position)) {
    *writeError = 5;
    lastError_ = index_.GetLastError();
    if (allocated) {
      // The entry may have reached the file before the index header failed: a new record must
      // not be left pointing at the block that is given back.
      index_.DeleteRecord(recordNumber);
      GiveBack(*position, recordHeaderSize_ + int64_t{length}, endBefore);
    }
    return false;
  }
  header_.maxRecordLength = std::max<uint32_t>(header_.maxRecordLength, length);
  return true;
}

// Records.

bool VFileNG64::ReadRecord(int64_t recordNumber, void* buffer, int32_t bufferSize,
                           int32_t* length) {
  // Stays -1 until the block header has passed its checks, so a caller can tell a short buffer
  // from a damaged or missing record.
  if (length) *length = -1;
  if (!file_) return Fail(kFileNotOpen);
  if (!index_.IsValidRecordNumber(recordNumber)) return Fail(kFileSeekError);
  const int64_t position = index_.GetFilePosition(recordNumber);
  if (position < 1) {
    return Fail(index_.IsReservedRecordNumber(recordNumber) ? kFileFailed : index_.GetLastError());
  }
  if (!ReadRecordHeader(position)) return false;
  // Widened before abs, because the absolute value of INT32_MIN does not fit in 32 bits.
  const int64_t size = std::abs(int64_t{cachedLength_});
  if (size > header_.maxRecordLength && size > header_.endOfData) return Fail(kFileDamaged);
  // A negative length means that the entry leads to a freed block.
  if (cachedLength_ < 0) return Fail(kFileSeekError);
  if (position > header_.endOfData - recordHeaderSize_ - cachedLength_) return Fail(kFileDamaged);
  if (length) *length = cachedLength_;
  // length is already set, so a call with a null buffer fails but still tells the size that is
  // needed.
  if (!buffer || bufferSize < cachedLength_) return Fail(kFileFailed);
  if (cachedLength_ == 0) return true;
  uint32_t got = 0;
  if (!file_->Read(buffer, bufferSize, cachedLength_, &got)) return FailWithFileError();
  return got == static_cast<uint32_t>(cachedLength_) || Fail(kFileUnexpectedEnd);
}

// Returns 0 for an empty record and for a failure alike. The size of a freed block comes back
// positive.
int32_t VFileNG64::GetRecordLength(int64_t recordNumber) {
  if (!file_ || !index_.IsValidRecordNumber(recordNumber)) return 0;
  const int64_t position = index_.GetFilePosition(recordNumber);
  if (position < 1 || !ReadRecordHeader(position)) return 0;
  return cachedLength_ == INT32_MIN ? INT32_MAX : std::abs(cachedLength_);
}

bool VFileNG64::InsertRecord(const void* data, int32_t length, int64_t* recordNumber) {
  if (recordNumber) *recordNumber = -1;
  if (!RequireWritable()) return false;
  if (length < 0 || (!data && length > 0)) return Fail(kFileFailed);
  const int64_t next = index_.GetNextRecordNumber();
  if (next < 0) return false;
  int64_t position = 0;
  int32_t writeError = 0;
  if (!InternalWriteRecord(next, &position, data, length, &writeError)) return false;
  if (recordNumber) *recordNumber = next;
  // Block and index entry are in place by now, so the record exists even if the header write below
  // fails.
  SetLiveCount(LiveCount() + 1);
  return WriteHeader();
}

bool VFileNG64::InsertRecordWithId(int64_t recordNumber, const void* data, int32_t length) {
  if (!RequireWritable()) return false;
  if (recordNumber < 1) return Fail(kFileSeekError);
  const int64_t highest = IsBig() ? kBigObjectIdLimit : INT32_MAX;
  if (recordNumber > highest || length < 0 || (!data && length > 0)) return Fail(kFileFailed);
  if (index_.IsValidRecordNumber(recordNumber)) {
    // A reserved number may be filled and loses its reservation; a number with a live record is
    // refused, so nothing is overwritten.
    if (index_.IsReservedRecordNumber(recordNumber)) {
      index_.RemoveReservedRecordNumber(recordNumber);
    } else if (index_.IsLiveRecord(recordNumber)) {
      return Fail(kFileFailed);
    }
  }
  int64_t position = 0;
  int32_t writeError = 0;
  if (!InternalWriteRecord(recordNumber, &position, data, length, &writeError)) return false;
  SetLiveCount(LiveCount() + 1);
  return WriteHeader();
}

bool VFileNG64::UpdateRecord(int64_t recordNumber, const void* data, int32_t length) {
  if (!RequireWritable()) return false;
  if (length < 0 || (!data && length > 0)) return Fail(kFileFailed);
  if (!index_.IsLiveRecord(recordNumber)) return Fail(kFileFailed);
  // A reserved 32-bit number has no entry, so it is no record that could be updated.
  if (narrow_ && !index_.RecordExists(recordNumber)) return Fail(kFileFailed);
  if (index_.IsReservedRecordNumber(recordNumber)) {
    return InsertRecordWithId(recordNumber, data, length);
  }
  int64_t position = index_.GetFilePosition(recordNumber);
  const int32_t oldLength = GetRecordLength(recordNumber);
  if (!IsValidFilePosition(position) ||
      position > header_.endOfData - recordHeaderSize_ - oldLength) {
    return Fail(kFileDamaged);
  }
  const bool isLast = position + recordHeaderSize_ + oldLength == header_.endOfData;
  // A block is kept when the length is unchanged, when it is the last one, or when the part cut
  // off can hold a block header. With a 4-byte header and 100 old bytes, 96 stay in place, while
  // 97 to 99 or more than 100 move.
  const bool moves =
      oldLength != length && oldLength < recordHeaderSize_ + int64_t{length} && !isLast;

  if (moves) {
    const int64_t endBefore = header_.endOfData;
    const int64_t size = recordHeaderSize_ + int64_t{length};
    int64_t moved = GetFreeDataBlock(size);
    int32_t writeError = 0;
    if (!IsValidFilePosition(moved, length)) return Fail(kFileSeekError);
    // The new block is written, then the index is switched, then the old block is freed; until the
    // switch the old record stays whole.
    if (!WriteBlock(moved, length, data, length, &writeError, recordNumber)) {
      GiveBack(moved, size, endBefore);
      return false;
    }
    if (!index_.SetFilePosition(recordNumber, moved)) {
      Fail(index_.GetLastError());
      // The record is still whole in its old block, where its entry may have to point again.
      index_.SetFilePosition(recordNumber, position);
      GiveBack(moved, size, endBefore);
      return false;
    }
    header_.maxRecordLength = std::max<uint32_t>(header_.maxRecordLength, length);
    InternalDeleteRecord(position, recordHeaderSize_ + int64_t{oldLength});
    return WriteHeader();
  }

  int32_t writeError = 0;
  if (!InternalWriteRecord(recordNumber, &position, data, length, &writeError)) {
    // Part of the new data lies over the old, so neither version is whole and the record is
    // removed.
    if (writeError == 4) {
      // The header was left as it was, so the block is as long as before.
      InternalDeleteRecord(position, recordHeaderSize_ + int64_t{oldLength});
      index_.DeleteRecord(recordNumber);
      SetLiveCount(LiveCount() - 1);
      WriteHeader();
      return false;
    }
    // Code 5 comes from the index alone: the data is stored, and the position given to the index
    // was the one it already had, so the update goes on.
    if (writeError != 5) return false;
  }
  if (length < oldLength) {
    // Going from 100 to 60 bytes turns the last 40 into a free block of length -36.
    InternalDeleteRecord(position + recordHeaderSize_ + length, int64_t{oldLength} - length);
  }
  return WriteHeader();
}

bool VFileNG64::DeleteRecord(int64_t recordNumber) {
  if (!RequireWritable()) return false;
  if (!index_.IsValidRecordNumber(recordNumber)) return Fail(kFileSeekError);
  // A reservation has no block and is not in the live count, so only the index changes.
  if (index_.IsReservedRecordNumber(recordNumber)) {
    return index_.RemoveReservedRecordNumber(recordNumber);
  }
  const int64_t position = index_.GetFilePosition(recordNumber);
  // No block belongs to this number, which counts as already deleted.
  if (!IsValidFilePosition(position)) return true;
  const int32_t length = GetRecordLength(recordNumber);
  if (position > header_.endOfData - recordHeaderSize_ - length) return Fail(kFileDamaged);
  // The entry goes before the block is freed, so no entry points at space that may be handed out
  // again.
  if (!index_.DeleteRecord(recordNumber)) return Fail(index_.GetLastError());
  if (!InternalDeleteRecord(position, recordHeaderSize_ + int64_t{length})) return false;
  SetLiveCount(LiveCount() - 1);
  return WriteHeader();
}

bool VFileNG64::SetMaxRecordNumber(int64_t recordNumber) {
  // Opens the table for writing if need be, and leaves it open.
  if (!IsOpenForWrite() && !Open(kWrite, shareable_)) return false;
  return index_.SetMaxRecordNumber(recordNumber) || Fail(index_.GetLastError());
}

// The user header.

int32_t VFileNG64::GetUserHeaderLength() {
  // Position 0 means that there is no user header; a failed read gives 0 as well.
  if (!file_ || header_.userHeaderPosition == 0) return 0;
  if (!ReadRecordHeader(header_.userHeaderPosition)) return 0;
  return cachedLength_ == INT32_MIN ? INT32_MAX : std::abs(cachedLength_);
}

bool VFileNG64::ReadUserHeader(void* buffer, int32_t bufferSize) {
  if (!file_) return Fail(kFileNotOpen);
  const int32_t length = GetUserHeaderLength();
  if (length == 0 || !buffer || bufferSize < length) return Fail(kFileFailed);
  if (length > header_.endOfData) return Fail(kFileDamaged);
  // The block header is cached by now, so this only puts the file back at the start of the data.
  if (!ReadRecordHeader(header_.userHeaderPosition)) return false;
  uint32_t got = 0;
  if (!file_->Read(buffer, bufferSize, length, &got)) return FailWithFileError();
  return got == static_cast<uint32_t>(length) || Fail(kFileUnexpectedEnd);
}

bool VFileNG64::WriteUserHeader(const void* data, int32_t length) {
  if (!RequireWritable()) return false;
  if (length < 0 || (!data && length > 0)) return Fail(kFileFailed);
  const int64_t oldPosition = header_.userHeaderPosition;
  const int32_t oldLength = oldPosition > 0 ? GetUserHeaderLength() : 0;
  const bool endsAtEnd =
      oldPosition > 0 && oldPosition + recordHeaderSize_ + oldLength == header_.endOfData;

  // The old block is kept if the data fits or if the block is the last one and can grow past the
  // end of data.
  bool needsBlock = oldPosition <= 0 || (length > oldLength && !endsAtEnd);
  int32_t recorded = length;
  // A cut too small for a free block header keeps the old length and is filled with zeros: 98
  // bytes over 100 are stored as 100, and that is the length read back later.
  if (!needsBlock && length < oldLength && oldLength < recordHeaderSize_ + int64_t{length}) {
    recorded = oldLength;
  }
  const int64_t endBefore = header_.endOfData;
  const int64_t position =
      needsBlock ? GetFreeDataBlock(recordHeaderSize_ + int64_t{recorded}) : oldPosition;
  if (!IsValidFilePosition(position, recorded)) return Fail(kFileSeekError);
  int32_t writeError = 0;
  if (!WriteBlock(position, recorded, data, length, &writeError)) {
    if (needsBlock) GiveBack(position, recordHeaderSize_ + int64_t{recorded}, endBefore);
    return false;
  }
  header_.maxRecordLength = std::max<uint32_t>(header_.maxRecordLength, recorded);
  header_.userHeaderPosition = position;
  // The old block is freed only once the new one is written and the header in memory points at it.
  if (needsBlock && oldPosition >= kFirstBlock) {
    InternalDeleteRecord(oldPosition, recordHeaderSize_ + int64_t{oldLength});
  } else if (!needsBlock && recorded < oldLength) {
    InternalDeleteRecord(position + recordHeaderSize_ + recorded, int64_t{oldLength} - recorded);
  }
  return WriteHeader();
}

// Versions and the file set.

bool VFileNG64::UpgradeToBigObjectID() {
  if (IsBig()) return true;
  if (!RequireWritable()) return false;
  // Saved first because the two words swap roles: word4 = 12 records and word16 = 300 free bytes
  // become word16 = 12 and word4 = 1.
  const int64_t live = header_.word4;
  header_.word4 = header_.word16 > 0 ? 1 : 0;
  header_.word16 = live;
  header_.version = 4;
  SetFormat();
  const bool written = WriteHeader();
  if (!index_.UpgradeToBigObjectID()) return Fail(index_.GetLastError());
  return written;
}

bool VFileNG64::Truncate() {
  FreeList().Truncate();
  const bool wasClosed = !file_;
  if (wasClosed && !Open(kWrite, shareable_)) return false;
  if (!RequireWritable()) return false;
  if (!file_->SetLength(0)) return FailWithFileError();
  // A fresh header drops the counts, the end of data and the user header position together; only
  // the version and offset width carry over.
  header_ =
      FileHeader{.version = narrow_ ? 3u : header_.version, .offsetWidth = header_.offsetWidth};
  SetFormat();
  cachedHeaderPosition_ = 0;
  hasFreeSpace_ = false;
  bool result = WriteHeader();
  // The index is emptied even if the header write failed, and a table that was closed on entry is
  // closed again below.
  result = (index_.Truncate() || Fail(index_.GetLastError())) && result;
  if (wasClosed) Close(false);
  return result;
}

// A file that does not exist counts as deleted. After a failure the other files are still tried,
// and the first error is the one reported.
bool VFileNG64::DeleteFile() {
  Close(false);
  FileError failure = kFileOk;
  const auto remove = [&failure](TextView path) {
    if (FileSystemUtil::DeleteFileW(path)) return;
    const FileError error = FileSystemUtil::GetError();
    if (error == kFileNotFound || error == kFilePathNotFound) return;
    if (failure == kFileOk) failure = error == kFileAccessDenied ? kFileAccessDenied : kFileFailed;
  };
  remove(name_);
  remove(index_.GetName());
  remove(FreeList().GetPath());
  return failure == kFileOk || Fail(failure);
}

// Renames all files of the set or none: each failure undoes the earlier renames in reverse order.
// The free list may be absent. Only names on disk change, so the objects have to be updated by the
// caller.
bool VFileNG64::RenameSet(TextView from, TextView to) {
  if (!FileSystemUtil::RenameFile(from, to)) return false;
  if (!FileSystemUtil::RenameFile(MakeIndexFileName(from), MakeIndexFileName(to))) {
    FileSystemUtil::RenameFile(to, from);
    return false;
  }
  const String fromList = VFileNGFreeList::PathFor(from);
  if (FileSystemUtil::FileExists(fromList) &&
      !FileSystemUtil::RenameFile(fromList, VFileNGFreeList::PathFor(to))) {
    FileSystemUtil::RenameFile(MakeIndexFileName(to), MakeIndexFileName(from));
    FileSystemUtil::RenameFile(to, from);
    return false;
  }
  return true;
}

// The files must be closed to be renamed, and the free list object still holds the old path. If
// the rename fails, the table keeps its old name but stays closed.
bool VFileNG64::RenameFile(TextView newPath) {
  Close(false);
  freeList_.reset();
  if (!RenameSet(name_, newPath)) return Fail(kFileFailed);
  name_ = String(newPath);
  index_.UpdateName(newPath);
  return Open(mode_, shareable_);
}

bool VFileNG64::CopyFile(TextView targetPath) {
  if (FileSystemUtil::FileExists(targetPath) && !FileSystemUtil::DeleteFileW(targetPath)) {
    return Fail(FileSystemUtil::GetError());
  }
  if (!FileSystemUtil::CopyFileW(name_, targetPath, false) ||
      !FileSystemUtil::FileExists(targetPath)) {
    return Fail(kFileFailed);
  }
  // Only data and index are copied; the free list is a hint for reusing space, so no record is
  // lost without it.
  return index_.CopyFile(targetPath) || Fail(index_.GetLastError());
}

}  // namespace morvath
