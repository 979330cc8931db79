#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "morvath/platform/os/file_io.h"

namespace morvath {

/// A file whose small reads are served from one cached block, and whose position is only a number
/// until data moves. Writes go straight to the file.
///
/// It is opened, flushed and closed as a `FileIO`, but its data must not be read or written through
/// a reference to that base. The block lies inside the object, so make it on the heap.
class FileIOCached : public FileIO {
 public:
  static constexpr uint32_t kBlockSize = 32768;

  explicit FileIOCached(TextView path) : FileIO(path) {}

  bool Seek(int64_t offset, MoveMethod method = kFromStart);
  bool Tell(int64_t* position) const;

  /// Succeeds with fewer bytes, or none, at the end of the file. A read that starts beyond the end
  /// may fail with `kFileSeekError`.
  bool Read(void* buffer, uint32_t bufferSize, uint32_t count, uint32_t* bytesRead) {
    const int64_t offset = HasCache() ? position_ - blockStart_ : -1;
    const bool isHit = offset >= 0 && offset < int64_t{byteCount_} - count;
    if (!isHit || count > bufferSize || !buffer || !bytesRead) {
      return ReadSlowly(buffer, bufferSize, count, bytesRead);
    }
    std::memcpy(buffer, block_.data() + offset, count);
    position_ += count;
    *bytesRead = count;
    ownError_ = kFileOk;
    return true;
  }

  /// Fails with `kFileUnexpectedEnd` when fewer than `count` bytes remain.
  bool ReadExactly(void* buffer, uint32_t count) {
    uint32_t bytesRead = 0;
    return Read(buffer, count, count, &bytesRead) &&
           (bytesRead == count || Fail(kFileUnexpectedEnd));
  }

  bool Write(const void* buffer, uint32_t count, uint32_t* bytesWritten = nullptr);

  /// Moves the position to the new end.
  bool SetLength(int64_t length);

  /// For when another holder of the file may have changed it.
  void InvalidateCache() { blockStart_ = kNoBlock; }

  ErrorCode GetLastError() const { return ownError_ ? ownError_ : FileIO::GetLastError(); }

 private:
  static constexpr int64_t kNoBlock = -1;

  void OnClosed() override;

  bool HasCache() const { return blockStart_ != kNoBlock; }
  static int64_t CacheBase(int64_t position) { return position - position % kBlockSize; }
  /// Whether a read starts in the cached block and ends before the end of `blocks` blocks.
  bool IsInCache(int64_t position, uint32_t count = 0, int64_t blocks = 1) const;
  bool UseDirectRead(int64_t position, uint32_t count) const;

  bool ReadSlowly(void* buffer, uint32_t bufferSize, uint32_t count, uint32_t* bytesRead);
  bool ReadThroughCache(uint8_t* buffer, uint32_t count, uint32_t& bytesRead);
  bool LoadBlock(int64_t start);
  bool Fail(ErrorCode error);

  int64_t blockStart_ = kNoBlock;
  uint32_t byteCount_ = 0;  ///< below the block size only for the file's last block
  int64_t position_ = 0;
  ErrorCode ownError_ = kFileOk;
  std::array<uint8_t, kBlockSize> block_;
};

}  // namespace morvath
