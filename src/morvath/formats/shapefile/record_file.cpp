/*
 * Stores numbered records in a main file, with an index file beside it where records vary in
 * length and are reached at random. Open settles the layout and the number of records, and Locate
 * then turns a record number into a place for reading. A changed record is overwritten when its
 * size stays the same; otherwise a new copy is appended. Deleting just marks. CommitChanges, also
 * run by Close, stores the headers and rewrites the files without the marked records, which
 * renumbers those behind them.
 */
#include "morvath/formats/shapefile/record_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "morvath/formats/tablefile/index_file_name.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {
namespace {

// IsFileCode tests these four as one range, so they must stay consecutive.
constexpr int32_t kFixedSequential = 9991;
constexpr int32_t kVariableSequential = 9992;
constexpr int32_t kFixedRandom = 9993;
constexpr int32_t kVariableRandom = 9994;

// Stands in place of a length, or in the first bytes of a fixed-length record. It is negative as a
// signed number, so no real length equals it.
constexpr auto kDeletionMarker = static_cast<int32_t>(0x88CA6C01);

/// A record's header and an index entry are both two numbers: what comes first, and a length.
using Pair = std::array<int32_t, 2>;

constexpr int64_t kPrefixSize = 256;
constexpr int64_t kHeaderSize = 100;
constexpr int64_t kPairSize = sizeof(Pair);
constexpr int64_t kLengthInPair = sizeof(int32_t);
// The header is read and written as raw bytes, so its layout in memory must be that of the file.
static_assert(sizeof(VFile::HeaderRec) == kHeaderSize);

bool IsFileCode(int32_t code) { return code >= kFixedSequential && code <= kVariableRandom; }

/// The record length counts only in the files whose code says that records have one: in the others
/// those bytes are unused, and other writers may leave anything there.
bool HasFixedRecords(const VFile::HeaderRec& header) {
  return header.recordLength > 0 &&
         (header.fileCode == kFixedSequential || header.fileCode == kFixedRandom);
}

// Lengths and positions are stored in units of two bytes: the 100 bytes of a header become 50.
int32_t Words(int64_t bytes) { return static_cast<int32_t>(bytes / 2); }

template <class T>
std::span<const uint8_t> RawBytes(const T& value) {
  // A view, not a copy, and in the machine's byte order. Callers that write to a file's final
  // place pass the value through Ordered first.
  return {reinterpret_cast<const uint8_t*>(&value), sizeof value};
}

size_t UserHeaderBytes(int32_t wanted) {
  // A negative size copies nothing, and a large one stops at the end of the user header.
  return std::clamp<int32_t>(wanted, 0, sizeof VFile::HeaderRec::userHeader);
}

bool RemoveIfPresent(TextView path) {
  return !FileSystemUtil::FileExists(path) || FileSystemUtil::DeleteFileW(path);
}

}  // namespace

// ReadIndex doubles the stored length to get bytes, so the marker is doubled too. In 32 bits that
// would overflow.
bool VFile::IndexRec::IsMarkedDeleted() const { return length == int64_t{kDeletionMarker} * 2; }

// Opening and closing

bool VFile::Create(int32_t userType, Mode mode, bool temporary, AccessMethod method,
                   int32_t recordLength) {
  Close();
  const int32_t code = method == kRandom
                           ? (recordLength > 0 ? kFixedRandom : kVariableRandom)
                           : (recordLength > 0 ? kFixedSequential : kVariableSequential);
  // The files are opened for writing whatever the caller asked, because the header has to be
  // written. The requested mode takes over at the end.
  mode_ = kReadWrite;
  shared_ = false;
  fileType_ = kStandard;
  const bool created = OpenComponent(main_, path_, FileIO::kCreateAlways) &&
                       (code != kVariableRandom ||
                        OpenComponent(index_, MakeIndexFileName(path_), FileIO::kCreateAlways)) &&
                       WriteHeader({code, userType, recordLength});
  if (!created) {
    DropFiles();
    return false;
  }
  mode_ = mode;
  temporary_ = temporary;
  count_ = 0;
  return true;
}

bool VFile::Open(Mode mode, AccessMethod method, bool shared, bool /*ignored*/) {
  Close();
  mode_ = mode;
  shared_ = shared;
  // The file type must be known before the header is loaded: Prefix and Ordered both depend on it.
  bool opened =
      OpenComponent(main_, path_, FileIO::kOpenExisting) && DetectFileType() && LoadHeader(main_);
  if (opened && method == kRandom && !IsFixed()) {
    opened = OpenComponent(index_, IndexPath(), FileIO::kOpenExisting) && LoadHeader(index_);
  }
  if (!opened) {
    DropFiles();
    return false;
  }

  // A file of varying records opened for sequential use has no index here, and its count stays -1.
  if (index_.file) count_ = CountRecords(index_, kPairSize);
  if (IsFixed()) count_ = CountRecords(main_, GetRecordLength());
  MakeCurrent(0);
  return true;
}

/// Records of `size` bytes, as many as the file holds. The header's length should say the same,
/// but other writers leave 0, -1 or any number there.
int32_t VFile::CountRecords(Component& component, int64_t size) {
  const int64_t stated = int64_t{component.header.fileLength} * 2;
  // The length on disk decides. An index of 180 bytes holds (180 - 100) / 8 = 10 entries, and an
  // incomplete one at the end is dropped. A length of -1 becomes that of a bare header, and so no
  // records.
  const int64_t held = std::max<int64_t>(component.file->Length() - Prefix(), kHeaderSize);
  const auto count =
      static_cast<int32_t>(std::min<int64_t>((held - kHeaderSize) / size, INT32_MAX));
  if (stated != held) {
    EventLog::Write(EventLog::kWarning,
                    Format(u"%s says that it is %ld bytes long, and is %ld: %d records are read.",
                           component.file->GetFilePath(), stated, held, count));
  }
  return count;
}

String VFile::IndexPath() const {
  return indexPath_.empty() ? MakeIndexFileName(path_) : indexPath_;
}

bool VFile::OpenComponent(Component& component, TextView path, uint32_t disposition) {
  component.file = std::make_unique<DataFile>(path);
  // Fail returns false, so joining it with `||` notes the error and keeps the result. The same
  // form is used throughout.
  return component.file->Open(mode_ == kReadOnly ? FileIO::kRead : FileIO::kReadWrite,
                              shared_ ? FileIO::kShareReadWrite : FileIO::kShareRead,
                              disposition) ||
         Fail(*component.file);
}

bool VFile::DetectFileType() {
  for (const FileType type : {kStandard, kPrefixed}) {
    // Set before the test, because Prefix and Ordered work by it: first position 0 with reversed
    // bytes, then position 256 with the machine's order.
    fileType_ = type;
    int32_t code = 0;
    if (main_.file->ReadAt(Prefix(), &code, sizeof code) && IsFileCode(Ordered(code))) return true;
  }
  return Fail(kFileDamaged);
}

bool VFile::SetSharing(bool shared) {
  if (!IsOpen()) return false;

  const auto reopen = [this](bool share) {
    shared_ = share;
    return std::ranges::all_of(std::array{&main_, &index_}, [this](Component* component) {
      if (!component->file) return true;
      // Copied, because OpenComponent destroys the object that supplied it.
      const String path = component->file->GetFilePath();
      return OpenComponent(*component, path, FileIO::kOpenExisting);
    });
  };
  const bool before = shared_;
  if (reopen(shared)) return true;
  // If the former sharing can't be had again either, the file ends up closed.
  if (!reopen(before)) DropFiles();
  return false;
}

bool VFile::Flush() {
  if (!IsWritable()) return true;
  // The headers go first, so that the flush carries them to the disk.
  if (headerDirty_ && !StoreHeaders()) return false;
  return (main_.file->Flush() || Fail(*main_.file)) &&
         (!index_.file || index_.file->Flush() || Fail(*index_.file));
}

bool VFile::CommitChanges() {
  // CompactFile starts from these headers. If it gives up before touching the files, their stated
  // lengths are already right.
  if (IsWritable() && headerDirty_ && !StoreHeaders()) return false;
  if (IsWritable() && compactionPending_ && !CompactFile()) return false;
  currentDeleted_ = false;
  return true;
}

bool VFile::Close() {
  // A temporary file is about to be deleted, so its changes are not worth storing. For others a
  // failed commit shows in the result, but the file is closed all the same.
  const bool committed = temporary_ || CommitChanges();
  for (Component* component : {&main_, &index_}) {
    if (temporary_ && component->file) component->file->Delete();
  }
  DropFiles();
  return committed;
}

void VFile::DropFiles() {
  main_.file.reset();
  index_.file.reset();
  fileType_ = kNoFile;
  count_ = -1;
  temporary_ = headerDirty_ = compactionPending_ = false;
  // With -1 as the current record, a write to "the next one" goes to record 0.
  MakeCurrent(-1);
}

bool VFile::Fail(const DataFile& file) {
  // A file without an error of its own simply gave fewer bytes than were asked for.
  return Fail(file.GetLastError() == kFileOk ? kFileUnexpectedEnd : file.GetLastError());
}

bool VFile::Fail(FileError error) {
  lastError_ = error;
  return false;
}

// Headers

int64_t VFile::Prefix() const { return fileType_ == kPrefixed ? kPrefixSize : 0; }

int32_t VFile::Ordered(int32_t value) const {
  return fileType_ == kPrefixed ? value : SwapBytes(value);
}

VFile::HeaderRec VFile::Ordered(HeaderRec header) const {
  // The seven numbers are converted; the user header is left as it is, so its bytes must be
  // ordered by whoever fills or reads it.
  for (int32_t* field :
       {&header.fileCode, &header.userType, &header.recordLength, &header.reserved[0],
        &header.reserved[1], &header.reserved[2], &header.fileLength}) {
    *field = Ordered(*field);
  }
  return header;
}

bool VFile::LoadHeader(Component& component) {
  HeaderRec stored;
  if (!component.file->ReadAt(Prefix(), &stored, sizeof stored)) return Fail(*component.file);
  component.header = Ordered(stored);
  // Above this limit, doubling the record length in GetRecordLength would overflow 32 bits.
  return !HasFixedRecords(component.header) ||
         component.header.recordLength <= Words(kLongestShapefile) || Fail(kFileDamaged);
}

bool VFile::StoreHeader(Component& component) {
  // Files without an index pass through here successfully.
  if (!component.file) return true;
  const int64_t length = component.file->Length();
  if (length < 0) return Fail(*component.file);
  // The prefix is not counted, and the header is counted even before it is written: a new, empty
  // file states 50 units.
  component.header.fileLength = Words(std::max(length - Prefix(), kHeaderSize));
  return component.file->WriteAt(Prefix(), RawBytes(Ordered(component.header))) ||
         Fail(*component.file);
}

bool VFile::StoreHeaders() {
  // If either header fails, the flag stays set, and the next Flush or CommitChanges tries again.
  headerDirty_ = !(StoreHeader(main_) && StoreHeader(index_));
  return !headerDirty_;
}

bool VFile::WriteHeader(const HeaderRec& header) {
  if (!IsWritable()) return false;
  // Both files carry the same header; StoreHeader then gives each its own length.
  index_.header = main_.header = header;
  MakeCurrent(-1);
  return StoreHeaders();
}

void VFile::ReadUserHeader(void* buffer, int32_t size) const {
  if (buffer) std::memcpy(buffer, main_.header.userHeader.data(), UserHeaderBytes(size));
}

bool VFile::WriteUserHeader(const void* data, int32_t size) {
  if (!IsWritable() || !data) return false;
  std::memcpy(main_.header.userHeader.data(), data, UserHeaderBytes(size));
  std::memcpy(index_.header.userHeader.data(), data, UserHeaderBytes(size));
  MakeCurrent(-1);
  return StoreHeaders();
}

// Reading records

void VFile::MakeCurrent(int32_t record, bool deleted) {
  current_ = record;
  currentDeleted_ = deleted;
}

std::optional<VFile::IndexRec> VFile::ReadIndex(int32_t record) {
  const int64_t start = Prefix() + kHeaderSize;
  // Fixed-length records need no index: with 20 bytes each, record 3 starts at 100 + 3 * 20 = 160.
  if (IsFixed()) return IndexRec{start + int64_t{record} * GetRecordLength(), GetRecordLength()};
  if (!index_.file) return std::nullopt;

  Pair entry;
  if (!index_.file->ReadAt(start + record * kPairSize, &entry, sizeof entry)) {
    Fail(*index_.file);
    return std::nullopt;
  }
  // Stored positions don't count the prefix, so it is added here and taken off again in
  // WriteIndex. A stored 50 is the first byte after the header. The 64-bit type keeps the doubling
  // from overflowing.
  return IndexRec{Prefix() + int64_t{Ordered(entry[0])} * 2, int64_t{Ordered(entry[1])} * 2};
}

bool VFile::IsFixed() const { return HasFixedRecords(main_.header); }

int32_t VFile::GetRecordLength() const { return IsFixed() ? main_.header.recordLength * 2 : 0; }

/// Nothing, with the last error set, for a record that can't be read.
std::optional<VFile::Place> VFile::Locate(int32_t record) {
  const auto entry = HasRecord(record) ? ReadIndex(record) : std::nullopt;
  if (!entry) return std::nullopt;
  // A record can't start inside the header or beyond the greatest length of a file.
  if (entry->position < Prefix() + kHeaderSize || entry->position > kLongestShapefile) {
    Fail(kFileDamaged);
    return std::nullopt;
  }

  DataFile& file = *main_.file;
  const auto fits = [&file](int64_t position, int64_t length) {
    return length > 0 && length <= kLongestShapefile && file.Reaches(position + length);
  };
  if (IsFixed()) {
    // A record shorter than the marker can't be marked.
    int32_t first = 0;
    // The marker takes 4 bytes, so a record of 2 bytes is not tested for one.
    const bool canBeMarked = entry->length >= int64_t{sizeof first};
    if (!fits(entry->position, entry->length) ||
        (canBeMarked && !file.ReadAt(entry->position, &first, sizeof first))) {
      Fail(kFileDamaged);
      return std::nullopt;
    }
    return Place{entry->position, entry->length, canBeMarked && Ordered(first) == kDeletionMarker};
  }

  const int64_t content = entry->position + kPairSize;
  // The index marker settles it without a look at the main file.
  if (entry->IsMarkedDeleted()) return Place{content, 0, true};
  Pair header;
  if (!file.ReadAt(entry->position, &header, sizeof header)) {
    Fail(kFileDamaged);
    return std::nullopt;
  }
  const int32_t words = Ordered(header[1]);
  if (words == kDeletionMarker) return Place{content, 0, true};
  // The record's own header goes before the index, where it is within the file: other writers let
  // the two disagree. Its number is not asked, since they number records from 0 or from anywhere.
  if (fits(content, int64_t{words} * 2)) return Place{content, int64_t{words} * 2, false};
  // Reached when the record's own length is 0, negative or leads past the end of the file.
  if (fits(content, entry->length)) return Place{content, entry->length, false};
  Fail(kFileDamaged);
  return std::nullopt;
}

bool VFile::IsWholeRecord(int32_t record, int64_t size) {
  const auto place = Locate(record);
  // Tells WriteRecord whether new content of this size can go over the old. A deleted record never
  // qualifies.
  return place && !place->deleted && place->length == size;
}

int32_t VFile::GetRecordLength(int32_t record) {
  const auto place = Locate(record);
  return place && !place->deleted ? static_cast<int32_t>(place->length) : 0;
}

bool VFile::IsRecordDeleted(int32_t record) {
  // A number that HasRecord refuses counts as deleted, but one that Locate can't place does not.
  if (!HasRecord(record) || (record == current_ && currentDeleted_)) return true;
  const auto place = Locate(record);
  return place && place->deleted;
}

bool VFile::SkipCorrupt(int32_t record) {
  EventLog::Write(EventLog::kWarning,
                  Format(u"Skipping corrupt shape for record %ld in %s.", record, path_));
  return Fail(kFileDamaged);
}

std::optional<VFile::Place> VFile::Reach(int32_t record) {
  // Cleared so that a caller can tell the two failures apart: a deleted record leaves kFileOk, a
  // damaged one leaves an error.
  lastError_ = kFileOk;
  const auto place = Locate(record);
  if (!place) {
    SkipCorrupt(record);
    return std::nullopt;
  }
  // A deleted record becomes current too, which lets IsRecordDeleted and DeleteRecord answer
  // without reading the file again.
  MakeCurrent(record, place->deleted);
  return place->deleted ? std::nullopt : place;
}

bool VFile::ReadRecord(int32_t record, void* buffer, int32_t size) {
  if (!HasRecord(record) || !buffer || size < 0) return false;
  const auto place = Reach(record);
  // A record shorter than `size` still counts as read, and the rest of the buffer is left as it
  // was. GetRecordLength gives the true length.
  return place &&
         (main_.file->ReadAt(place->position, buffer, std::min<int64_t>(size, place->length)) ||
          Fail(*main_.file));
}

int32_t VFile::ReadRecord(int32_t record, std::vector<uint8_t>& buffer) {
  const auto place = HasRecord(record) ? Reach(record) : std::nullopt;
  if (!place) return 0;
  // The buffer grows but never shrinks, so it can be reused in a loop. The returned length, not
  // its size, says how much belongs to the record.
  if (std::ssize(buffer) < place->length) buffer.resize(place->length);
  const bool read =
      main_.file->ReadAt(place->position, buffer.data(), place->length) || Fail(*main_.file);
  return read ? static_cast<int32_t>(place->length) : 0;
}

// Changing records

bool VFile::WriteIndex(int32_t record, const IndexRec& entry) {
  if (!index_.file) return true;
  const Pair stored = {Ordered(Words(entry.position - Prefix())), Ordered(Words(entry.length))};
  return index_.file->WriteAt(Prefix() + kHeaderSize + record * kPairSize, RawBytes(stored)) ||
         Fail(*index_.file);
}

bool VFile::WriteContent(int32_t record, int64_t position, const void* data, int32_t size) {
  ByteWriter bytes;
  // Records of varying length carry their number, from 1, and their length. Fixed-length records
  // are bare content.
  if (!IsFixed()) bytes.Write<Pair>({Ordered(record + 1), Ordered(Words(size))});
  bytes.WriteBytes({static_cast<const uint8_t*>(data), static_cast<size_t>(size)});
  return main_.file->WriteAt(position, bytes.Bytes()) || Fail(*main_.file);
}

void VFile::ReportTooLong(int32_t record) const {
  EventLog::Write(EventLog::kError,
                  Format(u"Attempt to write past Shapefile 2GB VFile limit for record %ld in %s.",
                         record, path_));
}

/// Leaves both files as they were when it fails.
bool VFile::WriteAtEnd(int32_t record, const void* data, int32_t size) {
  const int64_t length = main_.file->Length();
  if (length < 0) return Fail(*main_.file);
  if (length > kLongestShapefile && record == count_) ReportTooLong(record);

  // Positions are stored in units of two bytes, so an odd end is rounded up: 1,001 becomes 1,002.
  // For fixed-length records ReadIndex calculates the place and can't come back empty.
  const int64_t position = IsFixed() ? ReadIndex(record)->position : length + length % 2;
  if (position + size + kPairSize > kLongestShapefile) return false;

  // Kept so that a failure can restore the entry. A new record has none, and undoing it cuts the
  // index back to count_ entries.
  const auto old = record < count_ ? ReadIndex(record) : std::nullopt;
  if (WriteContent(record, position, data, size) && WriteIndex(record, {position, size})) {
    return true;
  }

  // Saved because the undoing may itself fail and set another error.
  const FileError cause = lastError_;
  if (old) {
    WriteIndex(record, *old);
  } else if (index_.file) {
    index_.file->Truncate(Prefix() + kHeaderSize + count_ * kPairSize);
  }
  main_.file->Truncate(length);
  return Fail(cause);
}

bool VFile::WriteRecord(int32_t record, const void* data, int32_t size) {
  // -1 means the record after the current one.
  if (record == -1) record = current_ + 1;
  // A number equal to count_ appends. A higher one would leave a gap and is refused.
  if (!IsWritable() || record < 0 || record > count_) return false;
  // An odd size can't be expressed in the stored units of two bytes.
  const bool fits = IsFixed() ? size == GetRecordLength() : size >= 0 && size % 2 == 0;
  if (!fits || (!data && size > 0)) return Fail(kFileInvalidParameter);

  if (record == count_) {
    if (!WriteAtEnd(record, data, size)) return false;
    ++count_;
  } else if (const auto old = ReadIndex(record); !old) {
    return false;
  } else if (IsFixed() || IsWholeRecord(record, size)) {
    // A fixed-length record has one place, and a deleted one is written there again. An index
    // entry that gave another length than the record's own header is put right with it.
    if (!WriteContent(record, old->position, data, size)) return false;
    if (old->length != size && !WriteIndex(record, {old->position, size})) return false;
  } else {
    if (!WriteAtEnd(record, data, size)) return false;
    // If 40 bytes are replaced by 60, the new copy stands at the end and the index points to it.
    // The old 40 bytes stay in the file until CompactFile leaves them out.
    compactionPending_ = true;
    // The index no longer leads to the old copy, so the rewrite stands even without its marker.
    if (old->position >= Prefix() + kHeaderSize && main_.file->Reaches(old->position + kPairSize)) {
      WriteMarker(*main_.file, old->position + kLengthInPair);
    }
  }
  MakeCurrent(record);
  headerDirty_ = true;
  return true;
}

int32_t VFile::WriteNextRecord(const void* data, int32_t size) {
  // The test of count_ matters: -1, for a file whose records were not counted, would be taken by
  // WriteRecord as "the next one".
  return count_ >= 0 && WriteRecord(count_, data, size) ? current_ : -1;
}

bool VFile::WriteMarker(DataFile& file, int64_t position) {
  return file.WriteAt(position, RawBytes(Ordered(kDeletionMarker))) || Fail(file);
}

bool VFile::DeleteRecord(int32_t record) {
  if (!IsWritable() || !HasRecord(record)) return false;
  if (record == current_ && currentDeleted_) return true;
  const auto entry = ReadIndex(record);
  if (!entry) return false;

  // In a fixed-length record the marker overwrites the first 4 bytes of content; otherwise it
  // replaces the length in the record's header.
  const int64_t marker = entry->position + (IsFixed() ? 0 : kLengthInPair);
  // An index entry may lead outside the main file. Such a record can still be deleted, through the
  // marker in the index.
  const bool isInFile = entry->position >= Prefix() + kHeaderSize &&
                        main_.file->Reaches(marker + sizeof kDeletionMarker);
  if (isInFile && !WriteMarker(*main_.file, marker)) return false;
  // The count and the numbers hold until the next commit. If record 1 of 0 to 3 is deleted,
  // records 2 and 3 then become 1 and 2.
  compactionPending_ = headerDirty_ = true;
  MakeCurrent(-1);
  return IsFixed() ||
         WriteMarker(*index_.file, Prefix() + kHeaderSize + record * kPairSize + kLengthInPair);
}

// Compaction

bool VFile::CopyLiveRecords(ScratchFile& main, ScratchFile& index, int32_t& copied) {
  std::vector<uint8_t> content;
  for (int32_t record = 0; record < count_; ++record) {
    const auto place = Locate(record);
    // One record that can't be placed stops the compaction, rather than being dropped from the new
    // content.
    if (!place) return SkipCorrupt(record);
    if (place->deleted) continue;

    const auto length = static_cast<int32_t>(place->length);
    content.resize(length);
    if (!main_.file->ReadAt(place->position, content.data(), length)) return Fail(*main_.file);
    // Tested against the new size, with room for the record's header.
    if (main.Size() + length + kPairSize > kLongestShapefile) {
      ReportTooLong(copied);
      return false;
    }

    ++copied;
    if (!IsFixed()) {
      // The index entry comes first, because main.Size() is the record's position only until its
      // header is appended. The first record gets 50, right after the file header.
      index.Append(RawBytes(Pair{Ordered(Words(main.Size())), Ordered(Words(length))}));
      main.Append(RawBytes(Pair{Ordered(copied), Ordered(Words(length))}));
    }
    main.Append(content);
  }
  return true;
}

bool VFile::CompactFile() {
  ScratchFile main(u"VFL");
  ScratchFile index(u"VFL");
  // Holds the place of the header, whose length is not known yet; Finish writes the real one over
  // it.
  main.Append(RawBytes(main_.header));
  index.Append(RawBytes(main_.header));
  int32_t copied = 0;
  if (!CopyLiveRecords(main, index, copied)) return false;

  HeaderRec mainHeader = main_.header;
  HeaderRec indexHeader = main_.header;
  mainHeader.fileLength = Words(main.Size());
  indexHeader.fileLength = Words(index.Size());
  // Both contents must be complete on disk before either file is touched. Up to here a failure
  // leaves the originals as they were.
  if (!main.Finish(RawBytes(Ordered(mainHeader))) ||
      !index.Finish(RawBytes(Ordered(indexHeader)))) {
    return Fail(kFileFailed);
  }

  // Copying starts behind the prefix, so a prefixed file keeps its first 256 bytes.
  if (!main.CopyInto(*main_.file, Prefix()) ||
      (index_.file && !index.CopyInto(*index_.file, Prefix()))) {
    // The originals may now be part old and part new, so the scratch files are kept as the whole
    // copies. Closing without a commit keeps later calls from writing to the damaged files.
    main.Keep(path_);
    if (index_.file) index.Keep(index_.file->GetFilePath());
    DropFiles();
    return Fail(kFileFailed);
  }
  main_.header = mainHeader;
  index_.header = indexHeader;
  count_ = copied;
  compactionPending_ = false;
  MakeCurrent(-1);
  return true;
}

// Whole files

bool VFile::DeleteFile() {
  // Spares Close from rewriting files that are about to go.
  compactionPending_ = false;
  Close();
  FileError error = kFileOk;
  for (const String& path : {path_, IndexPath()}) {
    // Both files are tried even if the first fails, and the first error is the one reported.
    if (!RemoveIfPresent(path) && error == kFileOk) error = FileSystemUtil::GetError();
  }
  if (error == kFileOk) return true;
  return Fail(error == kFileNotFound || error == kFileAccessDenied ? error : kFileFailed);
}

bool VFile::RenameFile(TextView newPath) {
  // Closing commits pending changes and lets go of the files. They stay closed after the renaming.
  if (!Close()) return false;
  const String index = MakeIndexFileName(path_);
  if (!FileSystemUtil::RenameFile(path_, newPath)) return Fail(FileSystemUtil::GetError());
  if (FileSystemUtil::FileExists(index) &&
      !FileSystemUtil::RenameFile(index, MakeIndexFileName(newPath))) {
    // The error is noted before the main file gets its old name back, so that the second renaming
    // can't replace it. Undoing the first keeps the two files under matching names.
    Fail(FileSystemUtil::GetError());
    FileSystemUtil::RenameFile(newPath, path_);
    return false;
  }
  path_ = newPath;
  return true;
}

bool VFile::CopyFile(TextView newPath) {
  if (newPath == path_) return Fail(kFileInvalidParameter);
  // Stores the headers but doesn't compact, so records marked as deleted go into the copy as well.
  if (!Flush()) return false;

  // A copy replaces its target in one step, so a failure leaves the old target whole.
  const String index = MakeIndexFileName(path_);
  const String newIndex = MakeIndexFileName(newPath);
  // Without an index at the source, one left at the target would describe other records, so it is
  // removed.
  const bool copied =
      FileSystemUtil::CopyFileW(path_, newPath, true) &&
      (FileSystemUtil::FileExists(index) ? FileSystemUtil::CopyFileW(index, newIndex, true)
                                         : RemoveIfPresent(newIndex));
  return copied || Fail(FileSystemUtil::GetError());
}

}  // namespace morvath
