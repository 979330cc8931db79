#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "morvath/formats/tablefile/data_file.h"
#include "morvath/platform/os/file_error.h"

namespace morvath {

/// Reads the 40-byte header of a table data file and checks it against the file: -1 for a version
/// above `newest` other than 9996; -2 for a short header, an offset width outside 1 to 7, an end of
/// data before the first block or beyond the file, or a user header outside the data. Versions
/// below 3 take the file's length as their end of data.
FileError ParseFileHeader(std::span<const uint8_t> bytes, int64_t fileLength, uint32_t newest,
                          VFileNG64::FileHeader* header);

std::array<uint8_t, VFileNG64::kHeaderSize> FileHeaderBytes(const VFileNG64::FileHeader& header);

/// The path with `suffix` behind its base name: the names of a table's files during compaction.
String WithBaseNameSuffix(TextView path, TextView suffix);

}  // namespace morvath
