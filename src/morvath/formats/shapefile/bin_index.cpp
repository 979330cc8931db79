/*
 * Answers envelope queries from a bin index by walking its tree of bins. The constructor reads the
 * extent and feature count from the header and the table of bins from record 0; if that fails it
 * closes the file, and Search then returns -1. Search scales the query to the grid, descends from
 * bin 1 through the cells that the query touches, and tests the box of each entry stored there.
 */
#include "morvath/formats/shapefile/bin_index.h"

#include <mutex>

#include "morvath/core/idsets/rec_num_set.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/os/file_system_util.h"

namespace morvath {
namespace {

/// The smallest record of a shapefile takes 12 bytes, so a larger number is forged.
constexpr int32_t kMostFeatures = kLongestShapefile / 12;

// Shared by all indexes of the process. It is not recursive: SearchCell calls ReadCellMapRecord
// without holding it, and the recursion goes on after the lock is released.
std::mutex fileMutex;

bool IsOver(const GridBox& query, int x0, int y0, int x1, int y1) {
  // Touching edges count as overlap. A query at x 128 therefore visits both halves of the whole
  // grid, 0 to 128 and 128 to 256.
  return query.x0 <= x1 && x0 <= query.x1 && query.y0 <= y1 && y0 <= query.y1;
}

bool Contains(const WKSEnvelope& outer, const WKSEnvelope& inner) {
  return outer.XMin <= inner.XMin && outer.YMin <= inner.YMin && outer.XMax >= inner.XMax &&
         outer.YMax >= inner.YMax;
}

}  // namespace

BinIndex::BinIndex(TextView path) : file_(path) {
  const std::lock_guard lock(fileMutex);
  if (!file_.Open(VFile::kReadOnly, VFile::kRandom, false) || !ReadHeader() || !ReadCellMap()) {
    file_.Close();
  }
}

bool BinIndex::IndexExists(TextView path) { return FileSystemUtil::FileExists(path); }

bool BinIndex::DeleteIndex(TextView path) { return VFile(path).DeleteFile(); }

template <class T>
T BinIndex::Ordered(T value) const {
  // Prefixed files keep numbers in the machine's order; in the others the bytes are reversed. The
  // file type is known once Open has succeeded.
  return file_.GetFileType() == VFile::kPrefixed ? value : SwapBytes(value);
}

bool BinIndex::ReadHeader() {
  VFile::HeaderRec header;
  file_.ReadHeader(header);
  ByteReader in(header.userHeader);
  const auto coordinate = [&]() -> double {
    // A negative user type means that the bounds are doubles, as BinIndexBuilder writes them.
    return header.userType < 0 ? Ordered(in.Read<double>()) : Ordered(in.Read<float>());
  };
  featureCount_ = Ordered(in.Read<int32_t>());
  // A braced list is evaluated from left to right, so the four reads follow the order in the file.
  // Function arguments would not promise that.
  grid_ = BinGrid({coordinate(), coordinate(), coordinate(), coordinate()});
  return featureCount_ <= kMostFeatures;
}

bool BinIndex::ReadCellMap() {
  // A bin takes 8 bytes, so a record of 24 bytes gives bins 1 to 3.
  bins_.resize(file_.GetRecordLength(0) / sizeof(Bin));
  const auto size = static_cast<int32_t>(bins_.size() * sizeof(Bin));
  if (bins_.empty() || !file_.ReadRecord(0, bins_.data(), size)) return false;
  for (Bin& bin : bins_) bin = {Ordered(bin.firstRecord), Ordered(bin.count)};
  return true;
}

int32_t BinIndex::Search(IEnvelope* query, RecNumSet& candidates) {
  if (!file_.IsOpen() || !query) return -1;
  WKSEnvelope bounds;
  if (FAILED(query->QueryWKSCoords(&bounds))) return -1;
  if (featureCount_ < 1 || bounds.IsEmpty()) return 0;

  // No bin is read here, so the range can include features that the builder left out because their
  // envelope is empty.
  if (Contains(bounds, grid_.Extent())) {
    candidates.AddRange(1, featureCount_);
    return featureCount_;
  }
  // A query kept by its tolerance lies outside the extent; BoxOf then moves it to the edge of the
  // grid.
  if (!bounds.Intersects(grid_.Extent()) && IsDisjoint(*query)) return 0;

  Query search{grid_.BoxOf(bounds), candidates};
  return SearchCell(1, 0, GridCell(), search) ? search.matches : -1;
}

/// The query's tolerance may bridge a gap between the two.
bool BinIndex::IsDisjoint(IEnvelope& query) const {
  const auto extent = CreateObject<IEnvelope>(kEnvelopeClass);
  const IRelationalOperatorPtr relation(&query);
  VARIANT_BOOL disjoint = VARIANT_TRUE;
  return !extent || !relation || FAILED(extent->PutWKSCoords(grid_.Extent())) ||
         FAILED(relation->Disjoint(extent, &disjoint)) || disjoint;
}

/// `axis` is the one across which the bin's children divide its cell.
bool BinIndex::SearchCell(int64_t bin, int axis, const GridCell& cell, Query& query) {
  // The table stops at the highest bin in use, perhaps within a level, so a child beyond it is
  // simply empty. This also ends the recursion.
  if (bin > std::ssize(bins_)) return true;
  if (!IsOver(query.box, cell.min[0], cell.min[1], cell.max[0], cell.max[1])) return true;

  return ReadCellMapRecord(bins_[bin - 1], query) &&
         SearchCell(2 * bin, 1 - axis, cell.Half(axis, 2 * bin), query) &&
         SearchCell(2 * bin + 1, 1 - axis, cell.Half(axis, 2 * bin + 1), query);
}

bool BinIndex::ReadCellMapRecord(const Bin& bin, Query& query) {
  if (bin.count <= 0) return true;
  // Counted from 1, record 1 is the table itself, so entries start at 2 or later.
  if (bin.firstRecord < 2) return false;

  const std::lock_guard lock(fileMutex);
  int32_t record = bin.firstRecord - 1;
  for (size_t left = bin.count; left > 0; left -= entries_.size(), ++record) {
    // A bin of 250 entries in records of 100 is read as 100, 100 and 50. The minimum keeps a
    // longer record from yielding more than the bin's count.
    entries_.resize(std::min(file_.GetRecordLength(record) / sizeof(BinEntry), left));
    const auto size = static_cast<int32_t>(entries_.size() * sizeof(BinEntry));
    // An empty record fails here; otherwise `left` would never shrink.
    if (entries_.empty() || !file_.ReadRecord(record, entries_.data(), size)) return false;

    for (const auto& [box, stored] : entries_) {
      const int32_t feature = Ordered(stored);
      if (feature > kMostFeatures || query.matches == kMostFeatures) return false;
      if (IsOver(query.box, box.x0, box.y0, box.x1, box.y1) && query.candidates.Add(feature)) {
        ++query.matches;
      }
    }
  }
  return true;
}

}  // namespace morvath
