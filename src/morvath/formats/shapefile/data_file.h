#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "morvath/core/access/file_io_cached.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// No file of the shapefile family may be longer.
inline constexpr int64_t kLongestShapefile = 0x7FFFFFFF;

/// A cached file that is read and written in whole pieces at given positions.
class DataFile : public FileIOCached {
 public:
  using FileIOCached::FileIOCached;

  /// False unless all the bytes are there.
  bool ReadAt(int64_t position, void* buffer, size_t size);
  bool WriteAt(int64_t position, const void* data, size_t size);
  bool WriteAt(int64_t position, std::span<const uint8_t> bytes) {
    return WriteAt(position, bytes.data(), bytes.size());
  }

  /// -1 when it can't be read.
  int64_t Length();

  /// Whether the file is at least `length` bytes long. Mostly answered from memory.
  bool Reaches(int64_t length);

  bool Truncate(int64_t length);

 private:
  int64_t knownLength_ = 0;
};

/// The next content of a file, built whole in the temporary folder before the file is touched. The
/// file is overwritten in place rather than replaced, because others may have it open.
class ScratchFile {
 public:
  explicit ScratchFile(TextView prefix);
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile();

  // A failed write shows in `Finish`.
  void Append(std::span<const uint8_t> bytes);
  int64_t Size() const { return written_ + static_cast<int64_t>(pending_.size()); }

  /// Puts `header` over the first bytes. True when the whole content is safely on the disk.
  bool Finish(std::span<const uint8_t> header);

  /// Makes the content that of `target` from `offset` on.
  bool CopyInto(DataFile& target, int64_t offset);

  /// Leaves the scratch file behind as the whole copy of `original`, and logs where it is.
  void Keep(TextView original);

 private:
  void WritePending();

  DataFile file_;
  bool ok_;
  bool kept_ = false;
  int64_t written_ = 0;
  std::vector<uint8_t> pending_;
};

}  // namespace morvath
