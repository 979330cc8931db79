/*
 * Wraps a numbered-record file so that its records are shapes, its user header holds a shape type,
 * an extent and Z and M ranges, and a sibling prj file holds the projection text. Setters and
 * record writes mostly change state in memory and raise a dirty flag. Close turns those flags into
 * writes: it recomputes the bounds from the records, stores the header, saves the projection and
 * then closes the record file. Reads go through one shared buffer, so a returned pointer lasts
 * only until the next such read.
 */
#include "morvath/formats/shapefile/shape_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

#include "morvath/formats/shapefile/shape_records.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {
namespace {

constexpr int32_t kVersion = 1000;
constexpr int32_t kNullShape = 0;
constexpr int32_t kPolygon = 5;
// A type in both lists, such as 11, has both ranges; 21 has only M and 5 has neither. Create and
// TakeBoundsOfRecords both choose by these lists.
constexpr int32_t kTypesWithZ[] = {9, 10, 11, 13, 15, 18, 19, 20, 31, 32};
constexpr int32_t kTypesWithM[] = {11, 13, 15, 18, 21, 23, 25, 28, 31};
constexpr uint32_t kLongestProjection = 1023;

// Shared by all objects, so opens run one at a time across the process.
std::mutex openMutex;

}  // namespace

bool ShpFile::Open(bool readOnly, bool shared, bool flag) {
  const std::lock_guard lock(openMutex);
  // Already open in the same mode: header and projection in memory stay as they are, unsaved
  // changes included. Any other mode goes through Close first, which saves them, and a failure
  // there stops the reopening.
  if (IsOpen() && readOnly == readOnly_ && shared == shared_) return true;
  if (!Close()) return false;

  readOnly_ = readOnly;
  shared_ = shared;
  const VFile::Mode mode = readOnly ? VFile::kReadOnly : VFile::kReadWrite;
  if (!records_.Open(mode, VFile::kRandom, shared, flag)) return false;

  records_.ReadUserHeader(&header_, sizeof header_);
  // The override counts only when the header names no shape type. It changes the copy in memory
  // without marking it dirty, so it reaches the disk only if something else causes the header to
  // be written.
  if (header_.shapeType == kNullShape && EqualsNoCase(shapeTypeOverride_, u"POLYGON")) {
    header_.shapeType = kPolygon;
  }
  // The result is ignored: a shapefile without a readable projection still opens, with empty text.
  OpenProjectionFile();
  return true;
}

bool ShpFile::Create(qeltShapeTypeEnum shapeType, const DOUBLERECT* extent) {
  Close();
  if (!records_.Create(0, VFile::kReadWrite, false, VFile::kRandom, 0)) return false;
  readOnly_ = shared_ = false;

  constexpr double kNoValue = std::numeric_limits<double>::lowest();
  const double z = std::ranges::count(kTypesWithZ, shapeType) ? kNoValue : 0;
  const double m = std::ranges::count(kTypesWithM, shapeType) ? kNoValue : 0;
  // Without an extent the box runs from 0 to -1, an inverted and so empty one. For type 21 the Z
  // range is 0 to 0 and both ends of the M range are the lowest double.
  header_ = {kVersion, shapeType, extent ? *extent : DOUBLERECT{0, 0, -1, -1}, {z, z}, {m, m}};
  return WriteHeader();
}

bool ShpFile::SetSharing(bool shared) {
  if (IsOpen() && shared == shared_) return true;
  const bool changed = records_.SetSharing(shared);
  // While closed, the choice is remembered whatever the record file answers. While open, it is
  // kept only if the change succeeded, so that shared_ matches the real state.
  if (changed || !IsOpen()) shared_ = shared;
  return changed;
}

bool ShpFile::SetShxPath(TextView path) {
  records_.SetShxPath(path);
  return true;
}

bool ShpFile::SetShapeTypeOverride(TextView shapeType) {
  shapeTypeOverride_ = shapeType;
  return true;
}

bool ShpFile::WriteHeader() {
  // A missing measure is stored as the format's no-data value, like those of the records.
  ShapeHeader stored = header_;
  for (double* m : {&stored.mRange.mmin, &stored.mRange.mmax}) {
    if (std::isnan(*m)) *m = ShapeRecords::kNoMeasure;
  }
  if (!records_.WriteUserHeader(&stored, sizeof stored)) return false;
  // Reached only after a successful write, so a failed one leaves a dirty header dirty.
  headerDirty_ = false;
  return true;
}

bool ShpFile::CommitChanges() {
  if (!IsOpen()) return true;
  const bool projectionSaved = SavePendingProjection();
  // The records are committed even when saving the projection failed; the result reports either
  // failure.
  return records_.CommitChanges() && projectionSaved;
}

bool ShpFile::Close() {
  if (!IsOpen()) return true;
  // Must come before the header is written, since it may change the header and mark it dirty.
  if (recordsChanged_ && !readOnly_) TakeBoundsOfRecords();
  recordsChanged_ = false;
  const bool headerSaved = !headerDirty_ || WriteHeader();
  const bool projectionSaved = SavePendingProjection();
  headerDirty_ = projectionDirty_ = false;
  // The record file's Close stands first in the condition so that it runs even when an earlier
  // save failed.
  return records_.Close() && headerSaved && projectionSaved;
}

bool ShpFile::DeleteFile() {
  Close();
  if (!records_.DeleteFile()) return false;
  // The companion files go only once the main files are gone, and failing to delete one does not
  // change the result.
  for (const TextView extension : {u"sbn", u"sbx", u"prj"}) {
    FileSystemUtil::DeleteFileW(path_.Sibling(extension));
  }
  return true;
}

// Without `writeNow` the value waits in memory for the next WriteHeader, at the latest the one in
// Close.
template <class Value>
bool ShpFile::SetInHeader(Value& field, const Value& value, bool writeNow) {
  if (readOnly_) return false;
  field = value;
  headerDirty_ = true;
  return !writeNow || WriteHeader();
}

// Close replaces this extent with that of the records if any were written or deleted since opening
// and at least one has bounds.
bool ShpFile::SetExtent(const DOUBLERECT& extent, bool writeNow) {
  return SetInHeader(header_.extent, extent, writeNow);
}

bool ShpFile::SetZExtent(const DOUBLEZLINE& range, bool writeNow) {
  return SetInHeader(header_.zRange, range, writeNow);
}

bool ShpFile::SetMExtent(const DOUBLEMLINE& range, bool writeNow) {
  return SetInHeader(header_.mRange, range, writeNow);
}

bool ShpFile::SetProjectionString(TextView text, bool writeNow) {
  projection_ = text;
  if (writeNow) return WriteProjectionString();
  projectionDirty_ = true;
  return true;
}

// Keeps the first line only, from at most 1023 bytes. The text is cleared first, so a failure
// leaves it empty rather than stale.
bool ShpFile::OpenProjectionFile() {
  projection_.clear();
  if (path_.IsEmpty()) return false;

  FileIO file(path_.Sibling(u"prj"));
  std::string text(kLongestProjection, '\0');
  uint32_t size = 0;
  if (!file.Open(FileIO::kRead, FileIO::kShareAll)) return false;
  if (!file.Read(text.data(), kLongestProjection, &size)) return false;

  text.resize(size);
  if (const size_t end = text.find('\n'); end != text.npos) text.resize(end + 1);
  // Drops the carriage return but keeps the newline: of the 5 bytes "ABC\r\n", the one at index 3
  // goes, leaving "ABC\n".
  if (text.ends_with("\r\n")) text.erase(text.size() - 2, 1);
  projection_ = FromUtf8(text);
  return true;
}

// The class id of the unknown coordinate system stands for having no projection, so it deletes the
// prj file instead of being written to it. Empty text touches nothing and returns false.
bool ShpFile::WriteProjectionString() {
  if (projection_.empty()) return false;
  const FileSystemPath file = path_.Sibling(u"prj");
  const bool written = IsUnknownCoordinateSystem(projection_)
                           ? FileSystemUtil::DeleteFileW(file)
                           : FileSystemUtil::WriteWholeFile(file, ToUtf8(projection_));
  if (written) projectionDirty_ = false;
  return written;
}

/// An unchanged projection is not written again: only the first line of its file was read.
bool ShpFile::SavePendingProjection() {
  if (!projectionDirty_ || projection_.empty() || WriteProjectionString()) return true;
  // A failed delete still counts as saved when no prj file is there, because that is the state
  // wanted.
  return IsUnknownCoordinateSystem(projection_) && !path_.Sibling(u"prj").Exists();
}

bool ShpFile::IsUnknownCoordinateSystem(TextView text) {
  return text == GuidToText(kUnknownCoordinateSystemClass);
}

const uint8_t* ShpFile::ReadRecord(int32_t record, int32_t* length) {
  if (!length) return nullptr;
  *length = records_.ReadRecord(record, buffer_);
  return *length > 0 ? buffer_.data() : nullptr;
}

// `buffer` must have room for the whole record, since its size is not passed; the record's length
// tells how much is needed.
bool ShpFile::ReadRecord(int32_t record, void* buffer) {
  const int32_t size = records_.GetRecordLength(record);
  return size > 0 && records_.ReadRecord(record, buffer, size);
}

bool ShpFile::WriteRecord(int32_t record, const void* data, int32_t length) {
  if (readOnly_) return false;
  // No data means a null shape: the record becomes just the 4-byte type 0.
  if (!data || length <= 0) {
    data = &kNullShape;
    length = sizeof kNullShape;
  }
  // Works on a copy, so the caller's bytes stay untouched when they are put into stored form.
  stored_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  ShapeRecords::MakeStoredForm(stored_, header_.shapeType);
  if (!records_.WriteRecord(record, stored_.data(), length)) return false;
  recordsChanged_ = true;
  return true;
}

bool ShpFile::DeleteRecord(int32_t record) {
  if (readOnly_ || !records_.DeleteRecord(record)) return false;
  // A deletion can shrink the extent, so it calls for new bounds just as a write does.
  recordsChanged_ = true;
  return true;
}

/// Makes the header's extent and ranges those of the records, as the format wants them: a file made
/// without an extent would otherwise keep the empty one whatever it holds.
void ShpFile::TakeBoundsOfRecords() {
  std::optional<ShapeRecords::Bounds> all;
  for (int32_t record = 0, length = 0; record < GetNumRecs(); ++record) {
    const uint8_t* bytes = ReadRecord(record, &length);
    const auto bounds =
        bytes ? ShapeRecords::BoundsOf({bytes, static_cast<size_t>(length)}) : std::nullopt;
    // Deleted, unreadable and boundless records are passed over; they must not pull the box
    // towards some default value.
    if (!bounds) continue;
    if (!all) {
      all = bounds;
      continue;
    }
    // X ranges of 0 to 10 and 5 to 20 become 0 to 20.
    all->xmin = std::min(all->xmin, bounds->xmin);
    all->ymin = std::min(all->ymin, bounds->ymin);
    all->xmax = std::max(all->xmax, bounds->xmax);
    all->ymax = std::max(all->ymax, bounds->ymax);
    for (const double z : {bounds->z.min, bounds->z.max}) all->z.merge(z);
    for (const double m : {bounds->m.min, bounds->m.max}) all->m.merge(m);
  }
  // With no bounds to go by, the header keeps the extent it was given.
  if (!all) return;

  ShapeHeader header = header_;
  header.extent = {all->xmin, all->ymin, all->xmax, all->ymax};
  // A range is replaced only if the file's type has it and some record supplied values; otherwise
  // the old one stays.
  if (std::ranges::count(kTypesWithZ, header.shapeType) && !all->z.is_empty()) {
    header.zRange = {all->z.min, all->z.max};
  }
  if (std::ranges::count(kTypesWithM, header.shapeType) && !all->m.is_empty()) {
    header.mRange = {all->m.min, all->m.max};
  }
  // Comparing bytes lets an unchanged NaN measure count as equal, which `==` would not, and spares
  // a needless header write.
  if (std::memcmp(&header, &header_, sizeof header) == 0) return;
  header_ = header;
  headerDirty_ = true;
}

// The record count is the number one past the last record, which the record file takes as a
// request to append.
bool ShpFile::InsertRecord(const void* data, int32_t length) {
  return WriteRecord(GetNumRecs(), data, length);
}

}  // namespace morvath
