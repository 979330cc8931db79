#pragma once

// What the writer and the reader of the compressed shape stream agree on.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/wks.h"

namespace morvath::stream_coding {

/// The layouts that a stream can have.
enum class Layout { kNone, kPoint, kMultipoint, kMultipart, kMultiPatch };

constexpr Layout LayoutOf(qeltGeometryType type) {
  switch (type) {
    case qeltGeometryPoint:
      return Layout::kPoint;
    case qeltGeometryMultipoint:
      return Layout::kMultipoint;
    case qeltGeometryPolyline:
    case qeltGeometryPolygon:
      return Layout::kMultipart;
    case qeltGeometryMultiPatch:
      return Layout::kMultiPatch;
    default:
      return Layout::kNone;
  }
}

/// The cell number that stands for NaN.
inline constexpr int64_t kMissing = -1;
/// The first difference of a block of Z or M that stands for a block of NaN.
inline constexpr int64_t kAllMissing = -2;
/// The steps in a unit, and the number that stands for 0, of a normal's component.
inline constexpr int32_t kNormalScale = 128;

/// The grid of one coordinate.
struct Axis {
  double origin;
  double scale;

  template <class Cell>
  double Decode(Cell cell) const {
    return static_cast<double>(cell) / scale + origin;
  }
};

struct Axes {
  explicit Axes(const CoordRef& grids)
      : x{grids.falseX, grids.xyUnits},
        y{grids.falseY, grids.xyUnits},
        z{grids.falseZ, grids.zUnits},
        m{grids.falseM, grids.mUnits} {}

  Axis x, y, z, m;
};

/// No multipatch expands to more than this, whatever its stream states.
constexpr uint64_t MostExpandedFrom(size_t streamSize) { return 256 + uint64_t{16} * streamSize; }

/// Bytes whose length the caller did not give.
template <class Byte>
std::span<Byte> Unbounded(Byte* bytes) {
  return {bytes, std::numeric_limits<int32_t>::max()};
}

}  // namespace morvath::stream_coding
