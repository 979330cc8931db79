/*
 * Builds the tree of bins that BinIndex searches. AddFeature finds the smallest bin for a feature,
 * counts it and hands the feature to an external sort. Finishing merges small bins in the counts,
 * then writes the header and the bin table from those counts alone, before a feature is written.
 * The features must then arrive in order of bin, so that their records get the numbers the table
 * has promised. Until the finish has succeeded, Discard deletes the file.
 */
#include "morvath/formats/shapefile/bin_index_builder.h"

#include <algorithm>
#include <tuple>

#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/values/progress.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/byte_writer.h"

namespace morvath {
namespace {

// Negative, so that BinIndex reads the extent as doubles.
constexpr int32_t kUserType = -400;
constexpr int kLeastDepth = 2;
constexpr int kGreatestDepth = 19;
constexpr int32_t kFeaturesPerBin = 8;
constexpr int32_t kEntriesPerRecord = 100;
constexpr size_t kSortMemory = 0x400000;
constexpr int64_t kFeaturesPerCancelCheck = 256;

int32_t SizeOfEntries(size_t count) { return static_cast<int32_t>(count * sizeof(BinEntry)); }

}  // namespace

bool BinIndexBuilder::Create(TextView path, int32_t featureCount, IEnvelope* extent) {
  // Ends a build still under way on this object and deletes its file.
  Discard();
  WKSEnvelope bounds;
  if (!extent || FAILED(extent->QueryWKSCoords(&bounds))) return false;
  grid_ = BinGrid(bounds);
  featureCount_ = featureCount;

  // Deepens the tree until eight features a bin would suffice: for 100 features, depth 3 offers 7
  // bins and 56 places, depth 4 offers 15 bins and 120, so it stops at 4. At the greatest depth
  // the bins just grow fuller.
  depth_ = kLeastDepth;
  while (depth_ < kGreatestDepth && kFeaturesPerBin * ((1 << depth_) - 1) < featureCount) ++depth_;
  // Bins run from 1 to 2^depth - 1; the extra element is the unused number 0.
  bins_.assign(1 << depth_, Bin());
  highestBin_ = 0;

  sort_ = std::make_unique<ExternalSort>();
  if (FAILED(sort_->Init(Compare, kSortMemory, 1024))) return false;
  auto file = std::make_unique<VFile>(path);
  if (!file->Create(kUserType, VFile::kReadWrite, false, VFile::kRandom, 0)) return false;
  // Set last, because a file here is the sign of a build under way: AddFeature and
  // FinishWithCancel refuse without one.
  file_ = std::move(file);
  return true;
}

bool BinIndexBuilder::AddFeature(int32_t featureNumber, IEnvelope* envelope) {
  WKSEnvelope bounds;
  if (!file_ || featureNumber < 1 || !envelope || FAILED(envelope->QueryWKSCoords(&bounds))) {
    return false;
  }
  if (bounds.IsEmpty()) return true;

  const GridBox box = grid_.BoxOf(bounds);
  const SortedFeature feature{box, featureNumber, FindBin(box)};
  if (FAILED(sort_->Add(sizeof feature, &feature))) return false;
  // Counted once the sort has taken the feature. WriteFeatures relies on the counts and the sorted
  // features agreeing.
  highestBin_ = std::max(highestBin_, feature.bin);
  ++bins_[feature.bin].count;
  return true;
}

int BinIndexBuilder::Compare(const ExternalSort::Element& a, const ExternalSort::Element& b) {
  const auto first = a.As<SortedFeature>();
  const auto second = b.As<SortedFeature>();
  // The bin must lead, since records are written bin by bin. The number makes the order within a
  // bin definite.
  const auto order = std::tie(first.bin, first.number) <=> std::tie(second.bin, second.number);
  return (order > 0) - (order < 0);
}

int32_t BinIndexBuilder::FindBin(const GridBox& box) const {
  const int low[] = {box.x0, box.y0};
  const int high[] = {box.x1, box.y1};
  GridCell cell;
  int32_t bin = 1;
  // With x from 10 to 100 and y from 130 to 200, the first step goes to the lower x half, bin 3,
  // and the second to the upper y half, bin 6. At the next level x crosses the middle, 64, so the
  // box stays in bin 6.
  for (int level = 2, axis = 0; level <= depth_; ++level, axis = 1 - axis) {
    const int middle = cell.Middle(axis);
    // A box that crosses the middle fits neither child. One that ends exactly on it belongs to the
    // lower half.
    if (low[axis] <= middle && high[axis] > middle) break;
    bin = 2 * bin + (low[axis] > middle ? 0 : 1);
    cell = cell.Half(axis, bin);
  }
  return bin;
}

/// Lets each bin take over its two children where that leaves it small.
void BinIndexBuilder::CollapseBins() {
  const auto isEmptyPair = [this](int32_t first) {
    // The deepest parents have no grandchildren in the table. Their numbers lie above highestBin_,
    // so this first test keeps bins_ from being read past its end.
    return first + 1 >= highestBin_ || bins_[first].count + bins_[first + 1].count == 0;
  };
  // From the deepest parents upwards, so a bin that has absorbed its children can itself be
  // absorbed one level higher. Bin 1 absorbs nothing, as the loop stops at level 1.
  for (int level = depth_ - 2; level >= 1; --level) {
    for (int32_t parent = 1 << level; parent < 2 << level; ++parent) {
      const int32_t total =
          bins_[parent].count + bins_[2 * parent].count + bins_[2 * parent + 1].count;
      if (total > kFeaturesPerBin || !isEmptyPair(4 * parent) || !isEmptyPair(4 * parent + 2)) {
        continue;
      }
      // With 3 features in bin 6, 2 in bin 12 and 1 in bin 13, bin 6 now counts 6 and the others
      // 0. The sorted features keep their old bin numbers, and WriteFeatures finds the new holder.
      bins_[parent].count = total;
      bins_[2 * parent].count = bins_[2 * parent + 1].count = 0;
    }
  }
  while (highestBin_ > 0 && bins_[highestBin_].count == 0) --highestBin_;
}

bool BinIndexBuilder::FinishWithCancel(ITrackCancel* tracker) {
  const bool finished = file_ && FinishImpl(tracker);
  // Letting go of the file first keeps Discard from deleting a finished index.
  if (finished) file_.reset();
  Discard();
  return finished;
}

bool BinIndexBuilder::FinishImpl(ITrackCancel* tracker) {
  CollapseBins();
  // Close counts towards success, since it may still have to store the file's headers.
  return WriteHeaderAndCellMap() && SUCCEEDED(sort_->Sort()) && WriteFeatures(tracker) &&
         file_->Close();
}

bool BinIndexBuilder::WriteHeaderAndCellMap() {
  const WKSEnvelope& extent = grid_.Extent();
  ByteWriter header;
  header.WriteBigEndian<int32_t>(featureCount_);
  for (const double bound : {extent.XMin, extent.YMin, extent.XMax, extent.YMax}) {
    header.WriteBigEndian<double>(bound);
  }

  ByteWriter map;
  // Numbers here start at 1 and the table takes record 1. If bin 1 has 250 entries it gets records
  // 2 to 4, and the next bin in use starts at 5. Empty bins keep -1.
  int32_t nextRecord = 2;
  for (Bin& bin : std::span(bins_).subspan(1, highestBin_)) {
    if (bin.count > 0) bin.firstRecord = nextRecord;
    nextRecord += (bin.count + kEntriesPerRecord - 1) / kEntriesPerRecord;
    map.WriteBigEndian<int32_t>(bin.firstRecord);
    map.WriteBigEndian<int32_t>(bin.count);
  }
  return file_->WriteUserHeader(header.Bytes().data(), static_cast<int32_t>(header.Size())) &&
         file_->WriteRecord(0, map.Bytes().data(), static_cast<int32_t>(map.Size()));
}

bool BinIndexBuilder::WriteFeatures(ITrackCancel* tracker) {
  openBin_ = 1;
  pending_.clear();
  ExternalSort::Element element;
  HRESULT next;
  for (int64_t taken = 0; (next = sort_->Next(&element)) == S_OK; ++taken) {
    const bool isCheckDue = tracker && taken % kFeaturesPerCancelCheck == 0;
    if (isCheckDue && !FlagOf(tracker, &ITrackCancel::Continue)) return false;

    const auto feature = element.As<SortedFeature>();
    const BinEntry entry{feature.box, SwapBytes(feature.number)};
    if (!WriteBinsBefore(feature.bin)) return false;

    // A count of 0 means the bin was absorbed, and halving the number leads to its parent: 13
    // gives 6. The holder has a lower number, so WriteBinsBefore has already written its record.
    int32_t holder = feature.bin;
    while (bins_[holder].count == 0) holder /= 2;
    if (holder != feature.bin) {
      if (!AddToWrittenBin(holder, entry)) return false;
      continue;
    }
    pending_.push_back(entry);
    // Full records go out at once, so WriteBinsBefore has just the remainder left: nothing for 200
    // entries, 50 for 250.
    if (pending_.size() == kEntriesPerRecord && !WritePendingRecord(kEntriesPerRecord))
      return false;
  }
  return SUCCEEDED(next) && WriteBinsBefore(highestBin_ + 1);
}

/// Writes the last record of each bin passed, with room for the features of absorbed children.
bool BinIndexBuilder::WriteBinsBefore(int32_t bin) {
  for (; openBin_ < bin; ++openBin_) {
    const int32_t rest = bins_[openBin_].count % kEntriesPerRecord;
    if (rest > 0 && !WritePendingRecord(rest)) return false;
  }
  return true;
}

bool BinIndexBuilder::WritePendingRecord(int32_t entryCount) {
  // Where the bin absorbed others, its own entries are fewer than its count. Resizing fills up
  // with entries of feature 0, which AddToWrittenBin takes as free places.
  pending_.resize(entryCount);
  const bool written = file_->WriteNextRecord(pending_.data(), SizeOfEntries(entryCount)) >= 0;
  pending_.clear();
  return written;
}

/// A bin that absorbed others is small, and so has a single record.
bool BinIndexBuilder::AddToWrittenBin(int32_t bin, const BinEntry& entry) {
  std::vector<BinEntry> entries(bins_[bin].count);
  const int32_t record = bins_[bin].firstRecord - 1;
  if (!file_->ReadRecord(record, entries.data(), SizeOfEntries(entries.size()))) return false;

  const auto room = std::ranges::find(entries, 0, &BinEntry::feature);
  if (room == entries.end()) return false;
  *room = entry;
  // The length is unchanged, so VFile overwrites the record in place.
  return file_->WriteRecord(record, entries.data(), SizeOfEntries(entries.size()));
}

void BinIndexBuilder::Discard() {
  if (file_) file_->DeleteFile();
  file_.reset();
  sort_.reset();
}

}  // namespace morvath
