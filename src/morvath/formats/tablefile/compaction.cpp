// Compaction of a table data file: the live records are copied into a fresh file set beside the
// old one, and the two swap names. One complete file set holds the data at every moment.

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "morvath/core/logging/operation_logger.h"
#include "morvath/formats/tablefile/data_file.h"
#include "morvath/formats/tablefile/file_header.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_system_path.h"

namespace morvath {
namespace {

// Progress messages and the check for a cancel share this step, so a cancel may take effect only
// after up to 1000 more records.
constexpr int64_t kProgressStep = 1000;

}  // namespace

// Without a logger there are no progress messages, and nothing can cancel the copy.
bool VFileNG64::CompactFile(bool renumber) { return CompactFile(nullptr, {}, renumber); }

bool VFileNG64::CompactFile(KivLogger* logger, TextView displayName, bool renumber) {
  if (!RequireWritable()) return false;
  // The two header words trade roles: a big table keeps a free-space flag in word4, while the
  // others keep a count of free bytes in word16.
  const bool recordsFreeSpace = IsBig() ? header_.word4 != 0 : header_.word16 != 0;
  const bool currentVersion = narrow_ ? header_.version == 3 : header_.version >= 3;
  // A table of an older version is rewritten even when it has no space to reclaim.
  if (!hasFreeSpace_ && currentVersion && !recordsFreeSpace) return true;
  if (logger) {
    logger->SetRange(0, static_cast<int32_t>(std::min<int64_t>(LiveCount(), INT32_MAX)),
                     kProgressStep);
  }

  const String original = name_;
  const String temporary = WithBaseNameSuffix(original, u"_compress");
  bool copied = false;
  {
    VFileNG64 compacted(temporary, narrow_ ? Numbers::kNarrow : Numbers::kWide);
    if (!compacted.Create(kWrite, false, static_cast<int32_t>(header_.offsetWidth), false,
                          IsBig())) {
      return Fail(kFileCannotMake);
    }
    // Each insert ends in WriteHeader, which does nothing while suspended, so the headers are
    // written once at the end instead of once per record.
    compacted.SuspendHeaderUpdates(true);
    copied = CopyRecordsInto(compacted, logger, displayName, renumber);
    // The calls stand to the left of && so that they run even after a failed copy.
    copied = compacted.SuspendHeaderUpdates(false) && copied;
    copied = compacted.Close(false) && copied;
    if (!copied) {
      // A cancel keeps its own code for the caller; other copy errors are reported as kFileFailed.
      const FileError reason = lastError_ == kFileCancelled ? kFileCancelled : kFileFailed;
      compacted.DeleteFile();
      return Fail(reason);
    }
  }
  VFileNG64 compacted(temporary, narrow_ ? Numbers::kNarrow : Numbers::kWide);
  if (!SwapWith(compacted, WithBaseNameSuffix(original, u"tmp"))) return false;
  lastError_ = kFileOk;
  return true;
}

bool VFileNG64::CopyRecordsInto(VFileNG64& target, KivLogger* logger, TextView displayName,
                                bool renumber) {
  // No record is longer than the data, whatever the header claims.
  const int64_t largest = std::min(
      std::max<int64_t>(GetUserHeaderLength(), header_.maxRecordLength), header_.endOfData);
  std::vector<uint8_t> buffer;
  try {
    // Rounds up to a multiple of 1024 and always adds at least one byte: 3000 gives 3072, and 2048
    // gives 3072 too.
    buffer.resize(largest + 1024 - largest % 1024);
  } catch (const std::bad_alloc&) {
    return Fail(kFileFailed);
  }

  const int32_t userHeaderLength = GetUserHeaderLength();
  if (userHeaderLength > 0 && !ReadUserHeader(buffer.data(), static_cast<int32_t>(buffer.size()))) {
    return false;
  }
  // Runs even for length 0, and before the records, so the user header takes the first block of
  // the target.
  if (!target.WriteUserHeader(buffer.data(), userHeaderLength)) return Fail(kFileFailed);

  const int64_t total = LiveCount();
  int64_t count = 0;
  // Entries are unsigned, so the live numbers are those with a record and the reserved ones.
  for (int64_t record = index_.GetNextLiveRecordNumber(0); record > 0;
       record = index_.GetNextLiveRecordNumber(record)) {
    if (!index_.RecordExists(record)) continue;
    if (logger && ++count % kProgressStep == 0) {
      const TextView pattern = narrow_ ? u"%s: %ld of %ld rows" : u"%s: %lld of %lld rows";
      logger->LogMessage(Format(pattern, displayName, count, total));
      if (logger->IsCanceled()) return Fail(kFileCancelled);
    }
    int32_t length = 0;
    if (!ReadRecord(record, buffer.data(), static_cast<int32_t>(buffer.size()), &length)) {
      // ReadRecord sets length before it rejects a short buffer, so a length above the buffer size
      // together with kFileFailed means "too small". A record of 5000 bytes then gets 6024 and a
      // second try.
      if (length <= static_cast<int32_t>(buffer.size()) || lastError_ != kFileFailed) return false;
      try {
        buffer.resize(int64_t{length} + 1024);
      } catch (const std::bad_alloc&) {
        return Fail(kFileFailed);
      }
      if (!ReadRecord(record, buffer.data(), static_cast<int32_t>(buffer.size()), &length)) {
        return false;
      }
    }
    int64_t stored = 0;
    // With renumber the target's index hands out the numbers; otherwise each record keeps its own.
    const bool inserted = renumber ? target.InsertRecord(buffer.data(), length, &stored)
                                   : target.InsertRecordWithId(record, buffer.data(), length);
    if (!inserted) return Fail(kFileFailed);
  }
  return true;
}

// Parks the old set under parkedName, moves the new set to the original name, and deletes the old
// set only after that has worked.
bool VFileNG64::SwapWith(VFileNG64& compacted, TextView parkedName) {
  const String original = name_;
  const Mode mode = mode_;
  const bool shareable = shareable_;
  const String temporary = compacted.GetName();

  if (!RenameFile(parkedName)) {
    compacted.DeleteFile();
    return false;
  }
  bool placed = RenameSet(temporary, original);
  if (!placed) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    placed = RenameSet(temporary, original);
  }
  if (!placed) {
    // The old set goes back to its original name, with up to four tries spread over about 11
    // seconds, since a file may be held open briefly elsewhere.
    const std::chrono::milliseconds waits[] = {
        std::chrono::milliseconds(0), std::chrono::milliseconds(100),
        std::chrono::milliseconds(1000), std::chrono::milliseconds(10000)};
    for (const auto wait : waits) {
      std::this_thread::sleep_for(wait);
      if (RenameFile(original)) break;
    }
    compacted.DeleteFile();
    return Fail(kFileFailed);
  }

  // name_ is still the parked name here, so this removes the old set; it must run before name_
  // returns to the original.
  DeleteFile();
  name_ = original;
  index_.UpdateName(original);
  freeList_ = std::make_unique<VFileNGFreeList>(original, header_.offsetWidth);
  freeList_->Delete();
  hasFreeSpace_ = false;
  return Open(mode, shareable) || Fail(kFileFailed);
}

}  // namespace morvath
