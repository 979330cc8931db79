// Adding and dropping columns, and compaction: everything that writes the table anew.

#include <algorithm>
#include <limits>

#include "morvath/core/names/name_maps.h"
#include "morvath/formats/dbase/dbase_table.h"

namespace morvath {
namespace {

/// Adjusts what the type decides, and tells whether the rest is allowed.
bool CheckLengthAndScale(DBase::qeltDataType type, int32_t& width, int32_t& decimals) {
  switch (type) {
    case DBase::kText:
      if (width < 1 || width > 255) return false;
      // A width of 255 is accepted but stored as 254, so the column can be one byte narrower than
      // asked.
      width = std::min(width, 254);
      decimals = 0;
      return true;
    case DBase::kDate:
    case DBase::kLogical:
      width = type == DBase::kDate ? 8 : 1;
      decimals = 0;
      return true;
    case DBase::kFloat:
    case DBase::kNumeric:
      // Two places are kept for a digit and the decimal point: width 10 allows up to 8 decimals,
      // and widths 1 and 2 allow none.
      return width >= 1 && width <= 19 && decimals >= 0 && decimals <= std::max(width - 2, 0);
    default:
      return false;
  }
}

}  // namespace

bool DBase::AddColumn(TextView name, qeltDataType type, int32_t width, int32_t decimals) {
  const String names[] = {name};
  return AddColumns(names, {&type, 1}, {&width, 1}, {&decimals, 1});
}

bool DBase::AddColumns(std::span<const String> names, std::span<const qeltDataType> types,
                       std::span<const int32_t> widths, std::span<const int32_t> decimals) {
  if (names.empty()) return true;
  // The lists run in parallel, and a shorter one would be read past its end. Surplus entries are
  // ignored.
  if (std::min({types.size(), widths.size(), decimals.size()}) < names.size()) {
    return Fail(kBadType);
  }
  std::vector<Field> columns;
  for (size_t i = 0; i < names.size(); ++i) {
    columns.push_back({names[i].Left(kLongestName), types[i], widths[i], decimals[i]});
  }

  const bool wasOpen = IsOpen();
  const bool wasReadOnly = readOnly_;
  const uint32_t formerShare = shared_ ? FileIO::kShareReadWrite : FileIO::kShareRead;
  if (!Close()) return false;

  // Close has stored the pending edits; the table is now loaded afresh without sharing, so that
  // nobody else has it open during the rewrite.
  const bool loaded = Load(false, FileIO::kShareNone, nullptr);
  const bool hadRecords = GetRecordCount() > 0;
  const bool added = loaded && AddColumnsToFile(columns);
  if (loaded && !IsOpen()) return false;  // torn: only the scratch file is whole
  // Only the handle is replaced, as the fields and header in memory already match the new file. A
  // table that had records stays open for writing and shared, whatever its mode was before.
  if (added && hadRecords) return OpenFile(false, FileIO::kShareReadWrite);

  // Loading again overwrites error_, so the outcome is set aside and put back afterwards.
  const qeltErrorCode outcome = added ? kSuccess : error_;
  DropFile();
  if (wasOpen && !Load(wasReadOnly, formerShare, nullptr) && added) return false;
  error_ = outcome;
  return added;
}

bool DBase::AddColumnsToFile(const std::vector<Field>& columns) {
  // Works on a copy, so that a refused column leaves the table's own list of fields alone.
  std::vector<Field> fields = fields_;
  NameSet names;
  // A name that is shown repaired is still the one in the file, and another of it would be a
  // duplicate there.
  for (const Field& field : fields) {
    names.insert(field.name);
    names.insert(DecodeName(SetFieldRecord(field)));
  }

  for (Field column : columns) {
    column.name = DecodeName(SetFieldRecord(column));  // as it will be read back
    // Columns accepted earlier in this call are in the set too, so a list that holds the same name
    // twice is refused.
    if (!names.insert(column.name).second) return Fail(kDuplicateField);
    if (!CheckLengthAndScale(column.type, column.width, column.decimals)) return Fail(kBadType);
    if (column.type == kFloat && header_.recordCount == 0) header_.version = 3;
    fields.push_back(std::move(column));
  }
  return Rewrite(std::move(fields));
}

bool DBase::DropColumn(TextView name) {
  if (!Close() || !Load(false, FileIO::kShareReadWrite, nullptr)) return false;

  // The fields that remain keep their present offsets, by which Rewrite finds their values in the
  // old records.
  std::vector<Field> fields = fields_;
  const auto dropped = std::ranges::find_if(
      fields, [&](const Field& field) { return EqualsNoCase(field.name, name); });
  if (dropped == fields.end()) return Fail(kBadField);
  fields.erase(dropped);
  return Rewrite(std::move(fields));
}

// Writes each live record in its new shape: the mark byte, then every field's bytes from its old
// offset. With fields of width 5 at offset 1 and width 3 at offset 6, dropping the first leaves
// records of 4 bytes, the mark and the old bytes 6 to 8.
bool DBase::CopyLiveRecords(const std::vector<Field>& fields, ScratchFile& scratch,
                            int32_t& copied) {
  std::vector<uint8_t> reshaped;
  for (int32_t record = 0; record < header_.recordCount; ++record) {
    if (!MoveTo(record) || !ReadCurrentRecord()) return false;
    if (record_[0] == kDeletedMark) continue;

    reshaped.assign(1, record_[0]);
    for (const Field& field : fields) {
      const auto start = record_.begin() + field.offset;
      // The deletion mark sits at offset 0, so no field read from the file has that offset; it
      // denotes a new column, which starts as zero bytes.
      if (field.offset == 0) {
        reshaped.insert(reshaped.end(), field.width, 0);
      } else {
        reshaped.insert(reshaped.end(), start, start + field.width);
      }
    }
    // The extra byte is the end-of-file mark that Rewrite appends.
    if (scratch.Size() + std::ssize(reshaped) + 1 > kLongestShapefile) return Fail(kTooLarge);
    scratch.Append(reshaped);
    ++copied;
  }
  return true;
}

/// Gives the table these fields, each with the values at its present offset, and no deleted record.
bool DBase::Rewrite(std::vector<Field> fields) {
  const size_t headerLength = sizeof(Header) + fields.size() * sizeof(FieldRecord) + 1;
  size_t recordLength = 1;
  for (const Field& field : fields) recordLength += field.width;
  // Adding fields is held to 32767 bytes for header and record. Other rewrites may use the full
  // 65535 of the 16-bit header fields, so a wider table can still lose a column.
  const size_t limit = fields.size() > fields_.size() ? std::numeric_limits<int16_t>::max()
                                                      : std::numeric_limits<uint16_t>::max();
  if (std::max(headerLength, recordLength) > limit) return Fail(kBadType);

  Header header = header_;
  header.headerLength = static_cast<uint16_t>(headerLength);
  header.recordLength = static_cast<uint16_t>(recordLength);
  // The scratch file begins with a header that counts no records. CopyLiveRecords counts up
  // through a reference, and Finish gets the header with the final number.
  header.recordCount = 0;

  ScratchFile scratch(u"DBF");
  scratch.Append(HeaderBytes(header, fields));
  scratch.Append({&kEndOfDescriptors, 1});
  if (!CopyLiveRecords(fields, scratch, header.recordCount)) return false;
  scratch.Append({&kEndOfFile, 1});
  if (!StampHeader(header) || !scratch.Finish(HeaderBytes(header, {}))) return Fail(kWriteFailed);

  // Up to here a failure leaves the table in its old shape. This copy overwrites it, so if it
  // breaks off, only the scratch file holds everything and has to be kept.
  if (!scratch.CopyInto(*file_, 0)) {
    scratch.Keep(path_);
    DropFile();
    return Fail(kWriteFailed);
  }

  int32_t offset = 1;
  // Each field takes the running offset, which then moves on by its width: widths 10 and 5 give
  // offsets 1 and 11.
  for (Field& field : fields) field.offset = std::exchange(offset, offset + field.width);
  fields_ = std::move(fields);
  header_ = header;
  record_.assign(recordLength, ' ');
  // The buffer belongs to no record now, because leaving out deleted records may have renumbered
  // the rest.
  loaded_ = -1;
  current_ = header.recordCount > 0 ? 0 : -1;
  headerDirty_ = compactionPending_ = false;
  error_ = kSuccess;
  return true;
}

}  // namespace morvath
