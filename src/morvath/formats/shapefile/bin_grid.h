#pragma once

// What the writer and the reader of a spatial bin index agree on.
//
// Envelopes are scaled to a grid of 256 by 256. Bin 1 is the whole grid; bin n is halved into 2n
// (the upper half) and 2n + 1, across x and y in turn. A feature lies in the smallest bin that
// holds it. Record 0 of the file maps each bin to its records, which list its features.

#include <algorithm>
#include <array>
#include <cstdint>

#include "morvath/model/geometry/wks.h"

namespace morvath {

struct GridBox {
  uint8_t x0, y0, x1, y1;
};

struct BinEntry {
  GridBox box;
  int32_t feature;  ///< from 1, in the file's byte order
};

struct Bin {
  int32_t firstRecord = -1;  ///< from 1
  int32_t count = 0;
};

/// The part of the grid that a bin covers, by axis.
struct GridCell {
  std::array<int, 2> min = {0, 0};
  std::array<int, 2> max = {256, 256};

  int Middle(int axis) const { return (min[axis] + max[axis]) / 2; }

  /// The cell of the child bin `child`.
  GridCell Half(int axis, int64_t child) const {
    GridCell half = *this;
    (child % 2 == 0 ? half.min : half.max)[axis] = Middle(axis);
    return half;
  }
};

class BinGrid {
 public:
  explicit BinGrid(const WKSEnvelope& extent = {0, 0, 0, 0})
      : extent_(extent),
        xScale_(ScaleFor(extent.XMax - extent.XMin)),
        yScale_(ScaleFor(extent.YMax - extent.YMin)) {}

  const WKSEnvelope& Extent() const { return extent_; }

  /// A box that holds `envelope`. What lies outside the extent is moved to its edge.
  GridBox BoxOf(const WKSEnvelope& envelope) const {
    return {ToGrid((envelope.XMin - extent_.XMin) * xScale_),
            ToGrid((envelope.YMin - extent_.YMin) * yScale_),
            ToGrid((envelope.XMax - extent_.XMin) * xScale_ + 1),
            ToGrid((envelope.YMax - extent_.YMin) * yScale_ + 1)};
  }

 private:
  static double ScaleFor(double size) { return size == 0 ? 255 : 255 / size; }
  static uint8_t ToGrid(double at) {
    return at >= 1 ? static_cast<uint8_t>(std::min(at, 255.)) : 0;
  }

  WKSEnvelope extent_;
  double xScale_;
  double yScale_;
};

}  // namespace morvath
