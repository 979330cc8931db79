/*
 * Stores byte images as numbered records in a data file, with an index file that says where each
 * one lies. Operations on an existing record first go through `ReadEntry`, which checks the number
 * and remembers the entry last read or written. Deleting only negates a length in the index; the
 * bytes stay until `Compact` copies the live records to a new pair or `Truncate` empties both
 * files. The count and the two end positions live only in memory, so they have to move in step
 * with what is written.
 */
#include "morvath/inmemory/class/swap_file.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "morvath/platform/os/file_io.h"
#include "morvath/platform/os/folders.h"

namespace morvath {
namespace {

constexpr size_t kWorkBufferSize = 10240;

// A short write counts as a failure even when the call itself succeeds.
bool WriteAll(FileIO& file, const void* data, uint32_t size) {
  uint32_t written = 0;
  return file.Write(data, size, &written) && written == size;
}

/// The allocated size of a record of `size` bytes: the odd rounding keeps the layout that the
/// files have always had.
uint32_t Allocated(uint32_t size) { return size + size % 4; }

}  // namespace

SwapFile::SwapFile(TextView dataPath) : dataPath_(dataPath), indexPath_(dataPath) {
  if (!indexPath_.empty()) indexPath_.back() = u'x';
}

SwapFile::~SwapFile() { Close(); }

std::unique_ptr<SwapFile> SwapFile::CreateTemporary(TextView prefix, double slack) {
  FileSystemPath path = QeltOSDir::GetTempFileNameW(prefix);
  if (path.IsEmpty()) return nullptr;
  auto file = std::make_unique<SwapFile>(path);
  if (!file->Open(slack)) return nullptr;
  return file;
}

void SwapFile::Close() {
  // A file that isn't open is skipped, so this may run before `Open`, after a failed one, or
  // twice.
  for (auto* file : {&data_, &index_}) {
    if (!*file) continue;
    (*file)->Close();
    (*file)->Delete();
    file->reset();
  }
  count_ = 0;
  cachedNumber_ = 0;
  hasHoles_ = false;
  indexEnd_ = dataEnd_ = 0;
}

bool SwapFile::Open(double slack) {
  Close();
  // A NaN fails both comparisons and so becomes 1.0 as well.
  slack_ = slack >= 1.0 && slack <= 10.0 ? slack : 1.0;
  auto data = std::make_unique<FileIO>(dataPath_);
  auto index = std::make_unique<FileIO>(indexPath_);
  if (!data->Create(FileIO::kReadWrite, FileIO::kShareNone)) return false;
  if (!index->Create(FileIO::kReadWrite, FileIO::kShareNone)) {
    // The data file exists on disk by now but isn't in `data_` yet, so `Close` would not find it;
    // it has to be deleted here.
    data->Close();
    data->Delete();
    return false;
  }
  data_ = std::move(data);
  index_ = std::move(index);
  return true;
}

bool SwapFile::ReadEntry(int64_t number, Entry& entry) {
  if (!index_ || number < 1 || number > count_) return false;
  // Numbers start at 1, so a `cachedNumber_` of 0 matches none and means that nothing is cached.
  if (number == cachedNumber_) {
    entry = cached_;
    return true;
  }
  uint8_t bytes[12];
  // Entry 3 starts at byte 32. Only the first 12 of its 16 bytes carry data: 8 of offset, then 4
  // of length.
  if (!index_->Seek((number - 1) * kEntrySize) || !index_->ReadExactly(bytes, sizeof bytes)) {
    return false;
  }
  std::memcpy(&entry.offset, bytes, 8);
  std::memcpy(&entry.length, bytes + 8, 4);
  cachedNumber_ = number;
  cached_ = entry;
  return true;
}

bool SwapFile::WriteEntry(int64_t number, const Entry& entry) {
  uint8_t bytes[kEntrySize] = {};
  std::memcpy(bytes, &entry.offset, 8);
  std::memcpy(bytes + 8, &entry.length, 4);
  // The cache is dropped before the write, so that a write that fails partway can't leave a cached
  // entry that the file no longer matches.
  cachedNumber_ = 0;
  if (!index_->Seek((number - 1) * kEntrySize) || !WriteAll(*index_, bytes, sizeof bytes)) {
    return false;
  }
  cachedNumber_ = number;
  cached_ = entry;
  return true;
}

bool SwapFile::WriteAtEnd(const uint8_t* data, int32_t length, uint32_t allocated) {
  static const uint8_t kZeros[256] = {};
  if (!data_->Seek(dataEnd_) || !WriteAll(*data_, &allocated, sizeof allocated) ||
      !WriteAll(*data_, data, static_cast<uint32_t>(length))) {
    return false;
  }
  for (uint32_t left = allocated - static_cast<uint32_t>(length); left > 0;) {
    // The padding goes out in pieces of at most 256 bytes: 600 bytes are written as 256, 256 and
    // 88.
    uint32_t step = std::min<uint32_t>(left, sizeof kZeros);
    if (!WriteAll(*data_, kZeros, step)) return false;
    left -= step;
  }
  // The end moves only after every byte is written, so the remains of a failed write are
  // overwritten by the next one. The 4 added bytes are the size word: a room of 18 moves the end
  // by 22.
  dataEnd_ += int64_t{allocated} + 4;
  return true;
}

int64_t SwapFile::AppendRecord(const uint8_t* data, int32_t length) {
  if (!data_ || !data || length < 1) return 0;
  const int64_t number = indexEnd_ / kEntrySize + 1;
  const Entry entry{dataEnd_, length};
  // The index entry is written first, but `indexEnd_` and `count_` move only after the data is in
  // place. If the data fails, the number stays out of reach of `ReadEntry` and the next append
  // takes it again.
  if (!WriteEntry(number, entry)) return 0;
  // With a length of 10 and a slack of 1.5 the room is 15, which `Allocated` turns into 15 + 3 =
  // 18.
  const auto room = static_cast<uint32_t>(std::ceil(length * slack_));
  if (!WriteAtEnd(data, length, Allocated(room))) return 0;
  indexEnd_ += kEntrySize;
  count_ = number;
  return number;
}

int32_t SwapFile::GetRecordSize(int64_t number) {
  Entry entry;
  if (!ReadEntry(number, entry)) return 0;
  return entry.length < 0 ? -entry.length : entry.length;
}

bool SwapFile::ReadRecord(int64_t number, uint8_t* buffer, int32_t capacity) {
  Entry entry;
  if (!buffer || !ReadEntry(number, entry) || entry.length < 0 || entry.length > capacity) {
    return false;
  }
  return data_->Seek(entry.offset + 4) &&
         data_->ReadExactly(buffer, static_cast<uint32_t>(entry.length));
}

bool SwapFile::DeleteRecord(int64_t number) {
  Entry entry;
  if (!ReadEntry(number, entry)) return false;
  // Negating the length of a deleted record again would bring it back to life.
  if (entry.length <= 0) return true;
  entry.length = -entry.length;
  if (!WriteEntry(number, entry)) return false;
  hasHoles_ = true;
  return true;
}

bool SwapFile::UndeleteRecord(int64_t number) {
  Entry entry;
  if (!ReadEntry(number, entry)) return false;
  if (entry.length >= 0) return true;
  // Deletion left the offset and the bytes alone, so the sign is all there is to restore.
  // `hasHoles_` stays set, even if this was the only hole.
  entry.length = -entry.length;
  return WriteEntry(number, entry);
}

bool SwapFile::RewriteRecord(int64_t number, const uint8_t* data, int32_t length) {
  if (!data || length < 1) return false;
  // Makes `ReadEntry` take the entry from the index file rather than from memory.
  cachedNumber_ = 0;
  Entry entry;
  if (!ReadEntry(number, entry) || entry.length < 0) return false;
  uint32_t allocated = 0;
  if (!data_->Seek(entry.offset) || !data_->ReadExactly(&allocated, sizeof allocated)) {
    return false;
  }
  // The room is judged by the size word, not by the present length: a record of 10 bytes with a
  // room of 18 can grow to 18 in place. A moved record gets only the rounding and no slack. Its
  // entry is written last, so until then the number still leads to the old bytes.
  if (static_cast<uint32_t>(length) > allocated) {
    const int64_t offset = dataEnd_;
    if (!WriteAtEnd(data, length, Allocated(static_cast<uint32_t>(length)))) return false;
    hasHoles_ = true;
    return WriteEntry(number, {offset, length});
  }
  if (!data_->Seek(entry.offset + 4) || !WriteAll(*data_, data, static_cast<uint32_t>(length))) {
    return false;
  }
  return WriteEntry(number, {entry.offset, length});
}

bool SwapFile::Compact() {
  if (!data_) return false;
  FileSystemPath workPath = QeltOSDir::GetTempFileNameW(u"VFL");
  if (workPath.IsEmpty()) return false;
  SwapFile work(workPath);
  if (!work.Open(1.0)) return false;
  std::vector<uint8_t> buffer(kWorkBufferSize);

  const int64_t entries = indexEnd_ / kEntrySize;
  count_ = entries;  // so that every entry can be read
  for (int64_t number = 1; number <= entries; ++number) {
    Entry entry;
    if (!ReadEntry(number, entry)) return false;
    // Skipped records shift the later numbers: when 2 of 3 is deleted, the old 3 becomes 2.
    // Whoever holds record numbers has to renumber them in the same way.
    if (entry.length < 1) continue;
    if (static_cast<size_t>(entry.length) > buffer.size()) {
      // The extra room saves another allocation when the next record is only slightly longer.
      buffer.resize(static_cast<size_t>(entry.length) + kWorkBufferSize);
    }
    if (!data_->Seek(entry.offset + 4) ||
        !data_->ReadExactly(buffer.data(), static_cast<uint32_t>(entry.length)) ||
        work.AppendRecord(buffer.data(), entry.length) == 0) {
      return false;
    }
  }
  if (!work.Flush()) return false;
  // The copy takes the place of these files only once it is whole, so that a failure on the way
  // leaves them as they were; the old files go with `work`.
  std::swap(dataPath_, work.dataPath_);
  std::swap(indexPath_, work.indexPath_);
  std::swap(data_, work.data_);
  std::swap(index_, work.index_);
  // The ends are copied, not exchanged, as `work` has nothing left to do but close and delete the
  // old files. `slack_` isn't taken over, so later appends keep the slack this file was opened
  // with, not the 1.0 of the copy.
  count_ = work.count_;
  indexEnd_ = work.indexEnd_;
  dataEnd_ = work.dataEnd_;
  cachedNumber_ = 0;
  hasHoles_ = false;
  return true;
}

bool SwapFile::Truncate() {
  if (!data_) return false;
  // The numbers are forgotten before the files are cut, so the old records are out of reach even
  // if `SetLength` fails.
  count_ = 0;
  cachedNumber_ = 0;
  hasHoles_ = false;
  indexEnd_ = dataEnd_ = 0;
  return data_->SetLength(0) && index_->SetLength(0);
}

bool SwapFile::Flush() { return data_ && data_->Flush() && index_->Flush(); }

}  // namespace morvath
