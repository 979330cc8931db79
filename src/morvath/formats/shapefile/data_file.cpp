/*
 * Reads and writes whole pieces of a file, and builds a file's next content in a temporary one.
 * ScratchFile gathers appended bytes into blocks; Finish then overwrites the first bytes with the
 * final header, and CopyInto puts the result into the target. A failed write stays recorded in ok_
 * until Finish reports it.
 */
#include "morvath/formats/shapefile/data_file.h"

#include <algorithm>

#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/folders.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {
namespace {

constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

bool DataFile::ReadAt(int64_t position, void* buffer, size_t size) {
  const auto count = static_cast<uint32_t>(size);
  uint32_t read = 0;
  return Seek(position, kFromStart) && Read(buffer, count, count, &read) && read == size;
}

bool DataFile::WriteAt(int64_t position, const void* data, size_t size) {
  uint32_t written = 0;
  return Seek(position, kFromStart) && Write(data, static_cast<uint32_t>(size), &written) &&
         written == size;
}

int64_t DataFile::Length() {
  if (!GetLength(&knownLength_)) knownLength_ = -1;
  return knownLength_;
}

// Growth needs no update of the remembered length: a request beyond it asks the file again.
bool DataFile::Reaches(int64_t length) { return length <= knownLength_ || length <= Length(); }

bool DataFile::Truncate(int64_t length) {
  // After a cut the remembered length could be too large, so it is forgotten.
  knownLength_ = 0;
  return SetLength(length);
}

ScratchFile::ScratchFile(TextView prefix)
    : file_(QeltOSDir::GetTempFileNameW(prefix)), ok_(file_.Create()) {}

ScratchFile::~ScratchFile() {
  if (!kept_) file_.Delete();
}

void ScratchFile::Append(std::span<const uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  if (pending_.size() >= kBlockSize) WritePending();
}

void ScratchFile::WritePending() {
  ok_ = ok_ && file_.WriteAt(written_, pending_);
  // Must come before the clearing, since Size includes the pending bytes. It advances even after a
  // failed write, so positions taken from Size stay consistent.
  written_ = Size();
  pending_.clear();
}

bool ScratchFile::Finish(std::span<const uint8_t> header) {
  WritePending();
  return ok_ && file_.WriteAt(0, header) && file_.Flush();
}

bool ScratchFile::CopyInto(DataFile& target, int64_t offset) {
  std::vector<uint8_t> block;
  // Copies 150,000 bytes as 65,536, 65,536 and 18,928. Bytes still pending are not included, so
  // Finish has to come first.
  for (int64_t done = 0; done < written_; done += std::ssize(block)) {
    block.resize(std::min<int64_t>(kBlockSize, written_ - done));
    if (!file_.ReadAt(done, block.data(), block.size())) return false;
    if (!target.WriteAt(offset + done, block)) return false;
  }
  // The old tail is cut off once the new content is in place.
  return target.Truncate(offset + written_) && target.Flush();
}

void ScratchFile::Keep(TextView original) {
  // Keeps the destructor from deleting the file.
  kept_ = true;
  EventLog::Write(EventLog::kError, Format(u"%s could not be rewritten. Its data is kept in %s.",
                                           original, file_.GetFilePath()));
}

}  // namespace morvath
