#pragma once

#include <cstdint>

#include "morvath/core/access/file_io_cached.h"
#include "morvath/platform/os/file_io.h"

namespace morvath {

// Reads and writes at a position, for the table files, which never rely on a held position.

/// Succeeds also with fewer bytes at the end of the file.
inline bool ReadAt(FileIOCached& file, int64_t position, void* buffer, uint32_t count,
                   uint32_t* bytesRead) {
  *bytesRead = 0;
  return file.Seek(position) && file.Read(buffer, count, count, bytesRead);
}

inline bool ReadExactlyAt(FileIOCached& file, int64_t position, void* buffer, uint32_t count) {
  return file.Seek(position) && file.ReadExactly(buffer, count);
}

inline bool WriteAt(FileIOCached& file, int64_t position, const void* buffer, uint32_t count) {
  return file.Seek(position) && file.Write(buffer, count);
}

inline bool ReadAt(FileIO& file, int64_t position, void* buffer, uint32_t count,
                   uint32_t* bytesRead) {
  *bytesRead = 0;
  return file.Seek(position) && file.Read(buffer, count, bytesRead);
}

inline bool WriteAt(FileIO& file, int64_t position, const void* buffer, uint32_t count) {
  return file.Seek(position) && file.Write(buffer, count);
}

/// The first position at which a block can no longer start or end, for an offset width; 0 for a
/// width at which nothing can be written.
constexpr int64_t OffsetLimit(int32_t width) {
  return width >= 4 && width <= 7 ? int64_t{1} << (8 * width) : 0;
}

}  // namespace morvath
