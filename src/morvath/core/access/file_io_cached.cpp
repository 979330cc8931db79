/*
 * Serves small reads from one cached block and passes large reads and writes to the base file.
 * `position_` is the caller's position, while the base file's own stays where the last transfer
 * left it, so each transfer seeks first. What the inline `Read` can't serve goes to `ReadSlowly`,
 * which reads directly or through `ReadThroughCache`.
 */
#include "morvath/core/access/file_io_cached.h"

#include <algorithm>

namespace morvath {

bool FileIOCached::Seek(int64_t offset, MoveMethod method) {
  if (!IsOpen()) return false;

  if (method == kFromEnd) {
    if (!FileIO::Seek(offset, kFromEnd)) return Fail(FileIO::GetLastError());
    FileIO::Tell(&position_);
  } else if (method == kFromStart || method == kFromPosition) {
    const int64_t origin = method == kFromPosition ? position_ : 0;
    // `position_` is not negative, so neither bound overflows: from 100, an offset of -101 is
    // refused and -100 gives 0.
    if (offset < -origin || offset > INT64_MAX - origin) return Fail(kFileSeekError);
    position_ = origin + offset;
  }
  ownError_ = kFileOk;
  return true;
}

bool FileIOCached::Tell(int64_t* position) const {
  if (position) *position = position_;
  return position != nullptr;
}

bool FileIOCached::ReadSlowly(void* buffer, uint32_t bufferSize, uint32_t count,
                              uint32_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (count > bufferSize || (!buffer && count > 0)) return Fail(kFileFailed);
  if (!IsOpen()) return Fail(kFileNotOpen);
  // Cleared before the base class works, so that `GetLastError` passes on the base's error if it
  // fails.
  ownError_ = kFileOk;

  uint32_t moved = 0;
  const bool succeeded = UseDirectRead(position_, count)
                             ? FileIO::Seek(position_) && FileIO::Read(buffer, count, &moved)
                             : ReadThroughCache(static_cast<uint8_t*>(buffer), count, moved);
  if (!succeeded) return false;
  position_ += moved;
  if (bytesRead) *bytesRead = moved;
  return true;
}

bool FileIOCached::ReadThroughCache(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) {
  if (!IsInCache(position_) && !LoadBlock(CacheBase(position_))) return false;
  const auto offset = static_cast<uint32_t>(position_ - blockStart_);
  // Equal is allowed: a read that starts exactly at the end succeeds with 0 bytes.
  if (offset > byteCount_) return Fail(kFileSeekError);

  bytesRead = std::min(count, byteCount_ - offset);
  std::copy_n(block_.data() + offset, bytesRead, buffer);
  if (IsInCache(position_, count) || byteCount_ < kBlockSize) return true;

  // Loading overwrites `block_`, so the first part must be copied by now: of 20 bytes at 32760, 8
  // came from the first block and 12 come from this one.
  if (!LoadBlock(blockStart_ + kBlockSize)) return false;
  const uint32_t rest = std::min(count - bytesRead, byteCount_);
  std::copy_n(block_.data(), rest, buffer + bytesRead);
  bytesRead += rest;
  return true;
}

bool FileIOCached::LoadBlock(int64_t start) {
  // Dropped first, since a failed read may leave `block_` partly overwritten.
  InvalidateCache();
  if (!FileIO::Seek(start) || !FileIO::Read(block_.data(), kBlockSize, &byteCount_)) return false;
  blockStart_ = start;
  return true;
}

bool FileIOCached::Write(const void* buffer, uint32_t count, uint32_t* bytesWritten) {
  if (bytesWritten) *bytesWritten = 0;
  // Even a write that fails may have changed some bytes.
  InvalidateCache();
  if (!FileIO::Seek(position_) || !FileIO::Write(buffer, count, bytesWritten)) {
    return Fail(FileIO::GetLastError());
  }
  position_ += count;
  return true;
}

bool FileIOCached::SetLength(int64_t length) {
  if (!FileIO::SetLength(length)) return Fail(FileIO::GetLastError());

  // With a full block at 32768, a length of 40000 keeps 7232 bytes and 20000 drops the block. A
  // short block is dropped when the file grows past its bytes.
  const int64_t bytesInBlock = std::min<int64_t>(length - blockStart_, kBlockSize);
  if (bytesInBlock < 0 || bytesInBlock > byteCount_) {
    InvalidateCache();
  } else {
    byteCount_ = static_cast<uint32_t>(bytesInBlock);
  }
  FileIO::Tell(&position_);
  ownError_ = kFileOk;
  return true;
}

void FileIOCached::OnClosed() {
  InvalidateCache();
  position_ = 0;
  ownError_ = kFileOk;
}

bool FileIOCached::IsInCache(int64_t position, uint32_t count, int64_t blocks) const {
  return HasCache() && position >= blockStart_ &&
         position - blockStart_ < blocks * kBlockSize - count;
}

bool FileIOCached::UseDirectRead(int64_t position, uint32_t count) const {
  // `ReadThroughCache` can span two blocks at most.
  return count > kBlockSize && !IsInCache(position, count, 2);
}

bool FileIOCached::Fail(ErrorCode error) {
  ownError_ = error;
  return false;
}

}  // namespace morvath
