// The file, its header and its records.

#include "morvath/formats/dbase/dbase_table.h"

#include <algorithm>
#include <filesystem>

#include "morvath/formats/dbase/field_names.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/os/file_system_util.h"
#include "morvath/platform/services/event_log.h"

namespace morvath {
namespace {

constexpr uint32_t kLongestCodePageName = 31;

uint32_t ShareMode(bool shared) { return shared ? FileIO::kShareReadWrite : FileIO::kShareRead; }

// Gives the first line, read from at most 31 bytes, and an empty text when the file is missing or
// cannot be read.
String ReadCodePageName(TextView path) {
  FileIO file(path);
  char bytes[kLongestCodePageName];
  uint32_t size = 0;
  if (!file.Open(FileIO::kRead, FileIO::kShareAll) || !file.Read(bytes, sizeof bytes, &size)) {
    return {};
  }
  const std::string_view text(bytes, size);
  return FromUtf8(text.substr(0, text.find('\n')));
}

}  // namespace

// The constant false lets a caller record the error and give its result in one expression, as in
// "return Fail(x)" or "ok || Fail(x)".
bool DBase::Fail(qeltErrorCode error) {
  error_ = error;
  return false;
}

bool DBase::FailAsFile(FileError error) {
  switch (error) {
    case kFileFailed:
    case kFileOutOfMemory:
      return Fail(kOutOfMemory);
    case kFileNotFound:
      return Fail(kNotFound);
    case kFileCannotMake:
      return Fail(kCannotCreate);
    case kFileAccessDenied:
    case kFileSharingViolation:
      return Fail(kAccessDenied);
    case kFileExists:
      return Fail(kAlreadyExists);
    case kFileDiskFull:
      return Fail(kDiskFull);
    case kFileSeekError:
    case kFileDamaged:
      return Fail(kDamaged);
    default:
      return Fail(kFileError);
  }
}

bool DBase::CheckWritable() {
  if (!IsOpen()) return Fail(kNotOpen);
  return !readOnly_ || Fail(kAccessDenied);
}

// Opening and closing

bool DBase::Create(CodePage::qeltCodePageEnum codePage) {
  Close();
  if (!WriteEmptyTable(codePage)) return false;
  return Open(false, false, codePage);
}

bool DBase::WriteEmptyTable(CodePage::qeltCodePageEnum codePage) {
  FileIO file(path_);
  if (!file.Create(FileIO::kReadWrite, FileIO::kShareRead, FileIO::kCreateNew)) {
    return FailAsFile(file.GetLastError());
  }

  // Both come before StampHeader, which stores this code page and would leave the driver byte
  // alone if the flag of a former table were still set.
  codePage_.SetCodePage(codePage);
  hasUnknownDriver_ = false;
  // A table without fields has records of one byte, the deletion mark. The 1 added to the header
  // length is the mark that ends the descriptors.
  Header header{.headerLength = sizeof(Header) + 1, .recordLength = 1};
  const bool stamped = StampHeader(header);
  std::vector<uint8_t> bytes = HeaderBytes(header, {});
  bytes.insert(bytes.end(), {kEndOfDescriptors, kEndOfFile});
  if (!stamped || !file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    // A half-written file would make the next Create fail, because kCreateNew wants a path that is
    // free.
    file.Delete();
    return Fail(kWriteFailed);
  }
  return true;
}

bool DBase::Open(bool readOnly, bool shared, CodePage::qeltCodePageEnum defaultCodePage) {
  return Close() && Load(readOnly, ShareMode(shared), &defaultCodePage);
}

bool DBase::OpenFile(bool readOnly, uint32_t share) {
  // The old handle goes first, since its share mode could refuse the new one. Fields, header and
  // position stay, which lets SetFileMode change the access to a loaded table.
  file_.reset();
  auto file = std::make_unique<DataFile>(path_);
  if (!file->Open(readOnly ? FileIO::kRead : FileIO::kReadWrite, share)) {
    DropFile();
    return FailAsFile(file->GetLastError());
  }
  file_ = std::move(file);
  readOnly_ = readOnly;
  shared_ = share & FileIO::kShareWrite;
  return true;
}

/// Without a default, a table that names no code page keeps the one in use.
bool DBase::Load(bool readOnly, uint32_t share, const CodePage::qeltCodePageEnum* defaultCodePage) {
  DropFile();
  if (!OpenFile(readOnly, share)) return false;

  // The length is checked before ReadFields subtracts the header's size from it; a smaller one
  // would wrap around to a huge number of descriptors.
  const bool hasHeader = file_->ReadAt(0, &header_, sizeof header_) &&
                         header_.headerLength >= sizeof header_ &&
                         file_->Reaches(header_.headerLength);
  // The code page must be settled before ReadFields, which decodes the field names with it.
  if (hasHeader && !ReadCodePage() && defaultCodePage) codePage_.SetCodePage(*defaultCodePage);
  if (!hasHeader || !ReadFields()) {
    DropFile();
    return Fail(kDamaged);
  }
  BoundRecordCount();

  record_.assign(header_.recordLength, ' ');
  current_ = header_.recordCount > 0 ? 0 : -1;
  // An empty table loads with success and still leaves kPastLastRecord, so judge by the result and
  // not by error_.
  error_ = header_.recordCount > 0 ? kSuccess : kPastLastRecord;
  return true;
}

/// False when the table names none.
bool DBase::ReadCodePage() {
  // A driver byte that the map lacks is remembered, so that StampHeader leaves it in place. The
  // .cpg file is asked only when the byte is 0 or unknown.
  hasUnknownDriver_ = header_.languageDriver != 0 && !codePage_.SetCodePage(header_.languageDriver);
  if (header_.languageDriver != 0 && !hasUnknownDriver_) return true;
  return codePage_.SetCodePage(ReadCodePageName(path_.Sibling(u"cpg")));
}

bool DBase::ReadFields() {
  // The division drops the end mark: a header of 97 bytes gives (97 - 32) / 32 = 2 descriptors.
  std::vector<FieldRecord> descriptors((header_.headerLength - sizeof header_) / 32);
  const size_t size = descriptors.size() * sizeof(FieldRecord);
  if (size > 0 && !file_->ReadAt(sizeof header_, descriptors.data(), size)) return false;

  FieldNameRepairer names;
  int32_t offset = 1;
  for (const FieldRecord& descriptor : descriptors) {
    // The mark may come before the header's length is used up, and what follows it is not a field.
    if (descriptor.name[0] == kEndOfDescriptors) break;
    // The raw bytes of the name are kept beside the repaired one, so that SetFieldRecord can write
    // back what the file had.
    fields_.push_back({names.Claim(DecodeName(descriptor)), descriptor.type, descriptor.width,
                       descriptor.decimals, offset,
                       std::string(descriptor.name.begin(), descriptor.name.end())});
    offset += descriptor.width;
  }
  // The offset is now 1 plus all widths. If it exceeded the record length, fields would reach past
  // the record buffer; a longer record is accepted.
  return offset <= header_.recordLength;
}

/// Other writers' counts are not always true: no more records are read than the file holds, and a
/// last one that is cut short is among them, so that it reads as damaged.
/// The count is unsigned in the file, and one beyond the largest that we keep is bound the same
/// way.
void DBase::BoundRecordCount() {
  const int64_t bytes = std::max<int64_t>(file_->Length() - header_.headerLength, 0);
  const int64_t whole = header_.recordLength == 0 ? 0 : bytes / header_.recordLength;
  // With a header of 97 bytes, records of 16 and a file of 130, 33 bytes remain: two records and a
  // single byte, which is not counted because it may be the end-of-file mark. From two spare bytes
  // on, a third, cut-off record counts.
  const int64_t held =
      std::min<int64_t>(whole + (bytes - whole * header_.recordLength > 1 ? 1 : 0), INT32_MAX);
  const int64_t stated = static_cast<uint32_t>(header_.recordCount);
  if (stated <= held) return;
  EventLog::Write(EventLog::kWarning,
                  Format(u"%s counts %ld records, and holds %ld.", path_, stated, held));
  // Only the count in memory changes. The header is not marked dirty, so merely opening a table
  // does not write to it.
  header_.recordCount = static_cast<int32_t>(held);
}

bool DBase::SetFileMode(bool writable, bool /*ignored*/) {
  if (!IsOpen()) return Fail(kNotOpen);
  // Compaction needs write access, so it must be done before the file is reopened for reading
  // only. On the way to writable it can wait.
  return (writable ? Flush() : CommitChanges()) && OpenFile(!writable, FileIO::kShareRead);
}

// The record goes first, because writing it marks the header dirty and a failed append takes the
// count back.
bool DBase::Flush() { return WriteRecord() && WriteHeader(); }

bool DBase::CommitChanges() {
  if (!Flush() || (compactionPending_ && !CompactFile())) return false;
  error_ = kSuccess;
  return true;
}

// The file is let go even when the commit fails; the result tells whether everything was stored.
bool DBase::Close() {
  const bool committed = CommitChanges();
  if (!committed && IsOpen()) WriteHeader();  // the records written before must still be counted
  DropFile();
  return committed;
}

// Forgets the table without writing anything, so edits that are not yet committed are lost. error_
// is left alone, and a failure can still be reported afterwards.
void DBase::DropFile() {
  file_.reset();
  fields_.clear();
  current_ = loaded_ = -1;
  headerDirty_ = recordDirty_ = recordAppended_ = compactionPending_ = false;
}

bool DBase::DeleteFile() {
  // The handle is released first, as an open file may refuse deletion. A file that is not there is
  // no error.
  DropFile();
  for (const FileSystemPath& path : {path_, path_.Sibling(u"cpg")}) {
    if (path.Exists() && !FileSystemUtil::DeleteFileW(path)) {
      return FailAsFile(FileSystemUtil::GetError());
    }
  }
  return true;
}

bool DBase::Exists() const {
  return StartsWithNoCase(path_, u"/vsi") || FileSystemUtil::FileExists(path_);
}

// The header

/// Gives the header today's date and our code page, which may have to go into the .cpg file.
bool DBase::StampHeader(Header& header) {
  const SYSTEMTIME today = GetLocalTime();
  // The year is kept in one byte, counted from 1900, so 2024 is stored as 124.
  header.lastUpdate = {static_cast<uint8_t>(today.wYear - 1900), static_cast<uint8_t>(today.wMonth),
                       static_cast<uint8_t>(today.wDay)};
  if (hasUnknownDriver_) return true;  // others may know what it means
  if (NamesCodePageInUse(header)) return true;

  // When no byte stands for the code page this gives 0, and the name goes into the .cpg file,
  // which is written only if it says something else.
  header.languageDriver = codePage_.GetDBaseLDId();
  if (header.languageDriver != 0) return true;
  const FileSystemPath sideFile = path_.Sibling(u"cpg");
  const String name = codePage_.GetCodePageName();
  return ReadCodePageName(sideFile) == name ||
         FileSystemUtil::WriteWholeFile(sideFile, ToUtf8(name));
}

/// Whether the table's driver byte, or else its .cpg file, names the code page in use. A table
/// keeps the name that another writer gave it, which may be one that we would not write.
bool DBase::NamesCodePageInUse(const Header& header) const {
  if (header.languageDriver != 0) {
    return CodePage::NumberOfDriver(header.languageDriver) == codePage_.Number();
  }
  const String name = ReadCodePageName(path_.Sibling(u"cpg"));
  return !name.empty() && CodePage::FindCodePageId(name) == codePage_.Number();
}

DBase::FieldRecord DBase::SetFieldRecord(const Field& field) {
  FieldRecord descriptor{.type = field.type,
                         .width = static_cast<uint8_t>(field.width),
                         .decimals = static_cast<uint8_t>(field.decimals)};
  // A field read from a file gets its own bytes back; only a new name is encoded, cut to the
  // descriptor's length at a whole character.
  const std::string name = field.stored.empty()
                               ? codePage_.Native2Source(field.name, descriptor.name.size())
                               : field.stored;
  std::ranges::copy(name.substr(0, descriptor.name.size()), descriptor.name.begin());
  return descriptor;
}

String DBase::DecodeName(const FieldRecord& descriptor) {
  String name;
  codePage_.Source2Native({descriptor.name.data(), descriptor.name.size()}, name);
  return name.Trim();
}

// The mark that ends the descriptors is not included. Code that builds a whole file appends it,
// while WriteHeader leaves the one in the file untouched.
std::vector<uint8_t> DBase::HeaderBytes(const Header& header, const std::vector<Field>& fields) {
  ByteWriter bytes;
  bytes.Write<Header>(header);
  for (const Field& field : fields) bytes.Write<FieldRecord>(SetFieldRecord(field));
  return bytes.TakeBytes();
}

bool DBase::WriteHeader() {
  if (!headerDirty_) return true;
  if (!StampHeader(header_)) return Fail(kWriteFailed);
  if (!file_->WriteAt(0, HeaderBytes(header_, fields_))) return Fail(kDamaged);
  // Cleared only after the write succeeded, so that a later flush or Close tries again.
  headerDirty_ = false;
  return true;
}

// Fields

const DBase::Field& DBase::FieldOrBlank(int32_t field) const {
  // Static, because the reference handed out for a field number out of range must outlive the
  // call.
  static const Field kBlank;
  return field >= 0 && field < GetFieldCount() ? fields_[field] : kBlank;
}

int32_t DBase::GetFieldNumber(TextView name) const {
  const auto found = std::ranges::find_if(fields_, [&](const Field& field) {
    // AddColumns cuts names to the same length, so a caller who asks with the full, longer name
    // still finds the column.
    return EqualsNoCase(field.name, name.substr(0, kLongestName));
  });
  return found == fields_.end() ? -1 : static_cast<int32_t>(found - fields_.begin());
}

bool DBase::IndexExists(int32_t field, String* indexPath, bool* upToDate) const {
  if (!indexPath || !upToDate) return false;
  // For a table "roads" and a field "NAME" this is roads.NAME.atx. The path is filled in even when
  // no such index exists.
  const String name = Format(u"%s.%s.atx", path_.GetBaseName(), GetFieldName(field));
  *indexPath = (FileSystemPath(path_.GetPath()) / name).GetPathName();

  std::error_code noIndex;
  std::error_code noTable;
  const auto indexTime = std::filesystem::last_write_time(ToUtf8(*indexPath), noIndex);
  const auto tableTime = std::filesystem::last_write_time(ToUtf8(path_), noTable);
  const bool exists = !noIndex && !noTable;
  *upToDate = exists && indexTime >= tableTime;
  return exists;
}

// Records

int64_t DBase::PositionOf(int32_t record) const {
  // The product is taken in 64 bits, since large tables pass 2 GB. With a header of 97 bytes and
  // records of 16, record 2 starts at 129.
  return header_.headerLength + int64_t{record} * header_.recordLength;
}

bool DBase::CheckRecordNumber(int32_t record) {
  if (!IsOpen()) return Fail(kNotOpen);
  if (record < 0) return Fail(kBeforeFirstRecord);
  return record < header_.recordCount || Fail(kPastLastRecord);
}

// Stores an edited record before leaving it, as there is one buffer for all records. The new
// record's bytes are not read until ReadCurrentRecord.
bool DBase::MoveTo(int32_t record) {
  if (!CheckRecordNumber(record) || !WriteRecord()) return false;
  current_ = record;
  return true;
}

bool DBase::ReadCurrentRecord() {
  if (current_ < 0) return Fail(kNoRecord);
  if (loaded_ == current_) return true;

  // current_ is where the table stands, and loaded_ is the record whose bytes are in the buffer.
  // It is cleared first, since a failed read may leave the buffer half filled.
  loaded_ = -1;
  if (!file_->ReadAt(PositionOf(current_), record_.data(), record_.size())) return Fail(kDamaged);
  if (record_[0] == kEndOfFile) record_[0] = ' ';
  loaded_ = current_;
  return true;
}

bool DBase::WriteRecord() {
  if (!recordDirty_) return true;

  const bool appended = std::exchange(recordAppended_, false);
  // An appended record overwrites the old end-of-file mark, so a new mark goes out in the same
  // write and is then taken off the buffer again.
  if (appended) record_.push_back(kEndOfFile);
  const bool written = file_->WriteAt(PositionOf(loaded_), record_.data(), record_.size());
  if (appended) record_.pop_back();
  // Cleared even when the write failed: the edit is given up and not tried again.
  recordDirty_ = false;
  headerDirty_ = true;
  if (written) return true;

  // AddRecord has already raised the count, which must not cover a record that never reached the
  // file.
  if (appended) --header_.recordCount;
  current_ = loaded_ = -1;
  return Fail(kWriteFailed);
}

bool DBase::AddRecord() {
  if (!CheckWritable() || !WriteRecord()) return false;
  // The extra byte leaves room for the end-of-file mark.
  if (PositionOf(header_.recordCount) + header_.recordLength + 1 > kLongestShapefile) {
    return Fail(kTooLarge);
  }
  std::ranges::fill(record_, ' ');
  headerDirty_ = recordDirty_ = recordAppended_ = true;
  // The record exists only in the buffer and the count for now; the next move or flush writes it.
  current_ = loaded_ = header_.recordCount++;
  return true;
}

bool DBase::DeleteRecord(int32_t record) {
  if (!CheckWritable() || !MoveTo(record) || !ReadCurrentRecord()) return false;
  if (record_[0] != kDeletedMark) {
    record_[0] = kDeletedMark;
    // The record is only marked here and keeps its number; it is taken out when the changes are
    // committed.
    recordDirty_ = compactionPending_ = true;
  }
  return true;
}

bool DBase::IsRecordDeleted(int32_t record) {
  // A record that cannot be reached or read counts as deleted, with the reason in error_. Asking
  // also makes the record the current one.
  return !MoveTo(record) || !ReadCurrentRecord() || record_[0] == kDeletedMark;
}

bool DBase::CopyRecordBuffer(int32_t from, int32_t to) {
  if (!CheckWritable() || !CheckRecordNumber(to) || !MoveTo(from) || !ReadCurrentRecord()) {
    return false;
  }
  // The copy is live even if the source was marked as deleted.
  record_[0] = ' ';
  // Relabelling the buffer makes WriteRecord put the source's bytes at the target's place; the
  // source in the file is not touched.
  current_ = loaded_ = to;
  recordDirty_ = true;
  return WriteRecord() && (file_->Flush() || Fail(kWriteFailed));
}

}  // namespace morvath
