#pragma once

#include <cstdint>
#include <vector>

#include "morvath/formats/shapefile/bin_grid.h"
#include "morvath/formats/shapefile/record_file.h"

namespace morvath {

struct IEnvelope;
class RecNumSet;

/// Searches the spatial bin index (.sbn and .sbx) of a shapefile.
class BinIndex {
 public:
  explicit BinIndex(TextView path);

  static bool IndexExists(TextView path);
  static bool DeleteIndex(TextView path);

  /// Adds to `candidates` the numbers, from 1, of the features that may meet `query`, and tells how
  /// many they are. -1 when the index is missing or damaged.
  int32_t Search(IEnvelope* query, RecNumSet& candidates);

 private:
  struct Query {
    GridBox box;
    RecNumSet& candidates;
    int32_t matches = 0;
  };

  template <class T>
  T Ordered(T value) const;
  bool ReadHeader();
  bool ReadCellMap();
  bool IsDisjoint(IEnvelope& query) const;
  bool SearchCell(int64_t bin, int axis, const GridCell& cell, Query& query);
  bool ReadCellMapRecord(const Bin& bin, Query& query);

  VFile file_;
  int32_t featureCount_ = 0;
  BinGrid grid_;
  std::vector<Bin> bins_;  ///< from bin 1
  std::vector<BinEntry> entries_;
};

}  // namespace morvath
