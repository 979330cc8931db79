#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/formats/shapefile/bin_grid.h"
#include "morvath/formats/shapefile/record_file.h"
#include "morvath/platform/framework/containers/external_sort.h"

namespace morvath {

struct IEnvelope;
struct ITrackCancel;

/// Writes the spatial bin index of a shapefile: `Create`, `AddFeature` for each feature, `Finish`.
/// A build that fails, is cancelled or is never finished leaves no file.
class BinIndexBuilder {
 public:
  BinIndexBuilder() = default;
  ~BinIndexBuilder() { Discard(); }

  bool Create(TextView path, int32_t featureCount, IEnvelope* extent);
  /// Features are numbered from 1. One with an empty envelope is left out.
  bool AddFeature(int32_t featureNumber, IEnvelope* envelope);
  bool Finish() { return FinishWithCancel(nullptr); }
  bool FinishWithCancel(ITrackCancel* tracker);

 private:
  struct SortedFeature {
    GridBox box;
    int32_t number;
    int32_t bin;
  };

  static int Compare(const ExternalSort::Element& a, const ExternalSort::Element& b);
  int32_t FindBin(const GridBox& box) const;
  void CollapseBins();
  bool FinishImpl(ITrackCancel* tracker);
  bool WriteHeaderAndCellMap();
  bool WriteFeatures(ITrackCancel* tracker);
  bool WriteBinsBefore(int32_t bin);
  bool WritePendingRecord(int32_t entryCount);
  bool AddToWrittenBin(int32_t bin, const BinEntry& entry);
  void Discard();

  int32_t featureCount_ = 0;
  BinGrid grid_;
  int depth_ = 0;
  std::vector<Bin> bins_;  ///< by number; 0 is not used
  int32_t highestBin_ = 0;
  std::unique_ptr<VFile> file_;
  std::unique_ptr<ExternalSort> sort_;

  // While the features are written: the bin reached, and its entries that are in no record yet.
  int32_t openBin_ = 0;
  std::vector<BinEntry> pending_;
};

}  // namespace morvath
