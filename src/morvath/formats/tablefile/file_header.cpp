/*
 * Turns the 40 header bytes of a table data file into a `FileHeader` and back, and builds the
 * sibling names that compaction needs. Parsing checks the values against the real file length, so
 * a header that passes has an offset width of 1 to 7 and an end of data inside the file. Writing
 * checks nothing and stores the fields as they are.
 */
#include "morvath/formats/tablefile/file_header.h"

#include <algorithm>

#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {
namespace {

constexpr uint32_t kOddVersion = 9996;

}  // namespace

FileError ParseFileHeader(std::span<const uint8_t> bytes, int64_t fileLength, uint32_t newest,
                          VFileNG64::FileHeader* header) {
  ByteReader in(bytes.subspan(0, std::min<size_t>(bytes.size(), VFileNG64::kHeaderSize)));
  // The fields are gathered in a local, so a refused header leaves the caller's `*header` as it
  // was.
  VFileNG64::FileHeader read;
  read.version = in.Read<uint32_t>();
  read.word4 = in.Read<uint32_t>();
  read.maxRecordLength = in.Read<uint32_t>();
  read.offsetWidth = in.Read<uint32_t>();
  read.word16 = in.Read<int64_t>();
  read.endOfData = in.Read<int64_t>();
  read.userHeaderPosition = in.Read<int64_t>();
  if (!in.Ok()) return kFileDamaged;
  if (read.version > newest && read.version != kOddVersion) return kFileFailed;
  if (read.offsetWidth < 1 || read.offsetWidth > 7) return kFileDamaged;
  if (read.version < 3) read.endOfData = fileLength;
  // Data never ends beyond the file, so such an end would only make the next block land far off.
  if (read.endOfData < VFileNG64::kFirstBlock || read.endOfData > fileLength) return kFileDamaged;
  // 0 stands for no user header. Another position must lie inside the data, from 40 up to but not
  // including its end.
  if (read.userHeaderPosition != 0 && (read.userHeaderPosition < VFileNG64::kFirstBlock ||
                                       read.userHeaderPosition >= read.endOfData)) {
    return kFileDamaged;
  }
  *header = read;
  return kFileOk;
}

// The order must match the reads in `ParseFileHeader`. Four 32-bit and three 64-bit fields fill
// the array exactly, 16 + 24 = 40; a further field would make the copy run past its end.
std::array<uint8_t, VFileNG64::kHeaderSize> FileHeaderBytes(const VFileNG64::FileHeader& header) {
  ByteWriter out;
  out.Write<uint32_t>(header.version);
  out.Write<uint32_t>(header.word4);
  out.Write<uint32_t>(header.maxRecordLength);
  out.Write<uint32_t>(header.offsetWidth);
  out.Write<int64_t>(header.word16);
  out.Write<int64_t>(header.endOfData);
  out.Write<int64_t>(header.userHeaderPosition);
  std::array<uint8_t, VFileNG64::kHeaderSize> bytes;
  std::copy(out.Bytes().begin(), out.Bytes().end(), bytes.begin());
  return bytes;
}

String WithBaseNameSuffix(TextView path, TextView suffix) {
  FileSystemPath changed(path);
  changed.SetBaseName(changed.GetBaseName() + String(suffix));
  return changed.GetPathName();
}

}  // namespace morvath
