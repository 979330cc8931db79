#include "morvath/formats/tablefile/inline_index.h"

#include <algorithm>
#include <cstring>

#include "morvath/formats/tablefile/positioned_io.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"

namespace morvath {
namespace {

constexpr int64_t kPositionBits = int64_t{1} << 40;

}  // namespace

bool VFileNGIndexInline::Fail(FileError error) {
  lastError_ = error;
  return false;
}

void VFileNGIndexInline::WriteHeader() {
  ByteWriter out;
  out.Write<uint32_t>(version_);
  out.Write<uint32_t>(blockCount_);
  out.Write<int32_t>(static_cast<int32_t>(maxRecord_));
  out.Write<uint32_t>(static_cast<uint32_t>(width_));
  out.Write<uint32_t>(carried_);
  if (bytes_.size() < kHeaderSize) bytes_.resize(kHeaderSize);
  std::copy(out.Bytes().begin(), out.Bytes().end(), bytes_.begin());
}

bool VFileNGIndexInline::CreateInMemory(int32_t mode, int32_t width, int32_t recordNumberHint) {
  mode_ = mode;
  version_ = 3;
  blockCount_ = 0;
  maxRecord_ = 0;
  width_ = width;
  carried_ = 131072;
  entrySize_ = width + 3;
  limit_ = OffsetLimit(width);
  bytes_.clear();
  WriteHeader();
  for (int64_t record = 1; record <= recordNumberHint; ++record) {
    if (!WriteIndex(record, 0, 0)) return false;
    maxRecord_ = record;
  }
  WriteHeader();
  return true;
}

bool VFileNGIndexInline::Open(std::span<const uint8_t> bytes) {
  bytes_.assign(bytes.begin(), bytes.end());
  std::array<uint8_t, kHeaderSize> header{};
  ByteWriter defaults;
  defaults.WriteArray(std::array<uint32_t, 5>{3, 0, 0, 5, 131072});
  std::copy(defaults.Bytes().begin(), defaults.Bytes().end(), header.begin());
  std::copy_n(bytes.begin(), std::min<size_t>(bytes.size(), kHeaderSize), header.begin());
  ByteReader in(header.data(), header.size());
  version_ = in.Read<uint32_t>();
  blockCount_ = in.Read<uint32_t>();
  maxRecord_ = std::max(0, in.Read<int32_t>());
  const auto width = in.Read<uint32_t>();
  carried_ = in.Read<uint32_t>();
  width_ = 5;
  entrySize_ = width_ + 3;
  limit_ = OffsetLimit(width_);
  // The entry layout is that of width 5; any other is a damaged index. Every number up to the
  // maximum has its entry, so a higher maximum is damage too, which would only make the next
  // record number call for an index of gigabytes. A refused index is left empty.
  if (width != 5 || maxRecord_ > StoredEntries()) {
    bytes_.clear();
    maxRecord_ = 0;
    return Fail(kFileDamaged);
  }
  lastError_ = kFileOk;
  return true;
}

void VFileNGIndexInline::Close() { bytes_.clear(); }

bool VFileNGIndexInline::ReadIndex(int64_t record, int64_t* position, int64_t* length) {
  *position = -1;
  *length = 0;
  if (record < 1) return Fail(kFileSeekError);
  const int64_t place = EntryPlace(record);
  if (place + entrySize_ > static_cast<int64_t>(bytes_.size())) return Fail(kFileUnexpectedEnd);
  uint64_t value = 0;
  std::memcpy(&value, &bytes_[place], entrySize_);
  *position = static_cast<int64_t>(value % kPositionBits) - 4;
  *length = static_cast<int64_t>(value / kPositionBits);
  return true;
}

bool VFileNGIndexInline::WriteIndex(int64_t record, int64_t position, int64_t length) {
  if (length < 0 || length > kLongestRecord) return Fail(kFileFailed);
  const int64_t place = EntryPlace(record);
  if (place + entrySize_ > static_cast<int64_t>(bytes_.size())) bytes_.resize(place + entrySize_);
  const uint64_t value = static_cast<uint64_t>(position + 4) +
                         static_cast<uint64_t>(length) * static_cast<uint64_t>(kPositionBits);
  std::memcpy(&bytes_[place], &value, entrySize_);
  return true;
}

bool VFileNGIndexInline::SetFilePosition(int64_t record, int64_t position, int64_t length) {
  if (record < 1 || record > INT32_MAX || position < 0 || position >= limit_) {
    return Fail(kFileSeekError);
  }
  if (!WriteIndex(record, position, length)) return false;
  maxRecord_ = std::max(maxRecord_, record);
  WriteHeader();
  return true;
}

int64_t VFileNGIndexInline::GetFilePosition(int64_t record) {
  if (!IsValidRecordNumber(record) || IsReservedRecordNumber(record)) return -1;
  int64_t position = 0, length = 0;
  return ReadIndex(record, &position, &length) ? position : 0;
}

int64_t VFileNGIndexInline::GetRecordSize(int64_t record) {
  if (!IsValidRecordNumber(record) || IsReservedRecordNumber(record)) return -1;
  int64_t position = 0, length = 0;
  return ReadIndex(record, &position, &length) ? length : 0;
}

bool VFileNGIndexInline::DeleteRecord(int64_t record) {
  int64_t position = 0, length = 0;
  if (!IsValidRecordNumber(record) || !ReadIndex(record, &position, &length)) return true;
  return WriteIndex(record, -1, length);
}

bool VFileNGIndexInline::RecordExists(int64_t record) {
  int64_t position = 0, length = 0;
  return IsValidRecordNumber(record) && ReadIndex(record, &position, &length) && position >= 0;
}

bool VFileNGIndexInline::IsLiveRecord(int64_t record) {
  if (IsReservedRecordNumber(record)) return true;
  int64_t position = 0, length = 0;
  return IsValidRecordNumber(record) && ReadIndex(record, &position, &length) && position > 0;
}

int64_t VFileNGIndexInline::StoredEntries() const {
  return bytes_.size() < kHeaderSize ? 0 : (bytes_.size() - kHeaderSize) / entrySize_;
}

int64_t VFileNGIndexInline::GetMinRecordNumber() {
  const int64_t last = std::min(maxRecord_, StoredEntries());
  for (int64_t record = 1; record <= last; ++record) {
    if (RecordExists(record)) return record;
  }
  return -1;
}

int64_t VFileNGIndexInline::GetMaxRecordNumber(bool trim) {
  if (maxReserved_ > maxRecord_) return maxReserved_;
  if (!trim) return maxRecord_;
  int64_t record = std::min(maxRecord_, StoredEntries());
  while (record > 0 && !RecordExists(record)) --record;
  if (record < maxRecord_ && mode_ == 1) {
    maxRecord_ = record;
    WriteHeader();
  }
  return record;
}

int64_t VFileNGIndexInline::GetNextRecordNumber() const {
  const int64_t highest = std::max(maxRecord_, maxReserved_);
  return highest >= INT32_MAX ? -1 : highest + 1;
}

int64_t VFileNGIndexInline::GetNextLiveRecordNumber(int64_t after) {
  if (after < 0) return -1;
  // Beyond the stored entries only reserved numbers can be live.
  const int64_t last = std::min(maxRecord_, StoredEntries());
  for (int64_t record = after + 1; record <= last; ++record) {
    if (IsLiveRecord(record)) return record;
  }
  const int64_t reserved = reserved_ ? reserved_->Members().GetNextSet(after) : -1;
  return reserved > 0 && IsValidRecordNumber(reserved) ? reserved : -1;
}

int64_t VFileNGIndexInline::InsertReservedRecordNumber() {
  const int64_t record = std::max(maxRecord_, maxReserved_) + 1;
  if (!reserved_) reserved_ = MakeObject<FIDSet>();
  if (!reserved_ || FAILED(reserved_->Add(record))) return -1;
  maxReserved_ = record;
  return record;
}

bool VFileNGIndexInline::RemoveReservedRecordNumber(int64_t record) {
  if (!IsReservedRecordNumber(record) || FAILED(reserved_->Delete(record))) return false;
  if (GetReservedRecordCount() == 0) ReleaseReservedRecordNumbers();
  return true;
}

void VFileNGIndexInline::ReleaseReservedRecordNumbers() {
  reserved_ = nullptr;
  maxReserved_ = 0;
}

}  // namespace morvath
