#pragma once

#include <cmath>
#include <cstdint>

namespace morvath {

/// The value of a coordinate that is not there: the quiet NaN with the bits 0x7FF8000000000001.
inline constexpr double kEmptyCoordinate = __builtin_nan("1");

struct WKSPoint {
  double X = kEmptyCoordinate;
  double Y = kEmptyCoordinate;

  bool operator==(const WKSPoint&) const = default;
};

struct WKSPointZ {
  double X = kEmptyCoordinate;
  double Y = kEmptyCoordinate;
  double Z = kEmptyCoordinate;

  bool operator==(const WKSPointZ&) const = default;
};

/// A rectangle as a plain value. It starts empty.
struct WKSEnvelope {
  double XMin = kEmptyCoordinate;
  double YMin = kEmptyCoordinate;
  double XMax = kEmptyCoordinate;
  double YMax = kEmptyCoordinate;

  bool IsEmpty() const { return std::isnan(XMin); }
  void SetEmpty() { *this = {}; }

  /// Grows to hold the other rectangle too. Either may be empty.
  void Union(const WKSEnvelope& other) {
    *this = {std::fmin(XMin, other.XMin), std::fmin(YMin, other.YMin), std::fmax(XMax, other.XMax),
             std::fmax(YMax, other.YMax)};
  }

  /// Whether the two share a point, if only on their edges. False when either is empty.
  bool Intersects(const WKSEnvelope& other) const {
    return XMin <= other.XMax && other.XMin <= XMax && YMin <= other.YMax && other.YMin <= YMax;
  }

  bool operator==(const WKSEnvelope&) const = default;
};

/// A box as a plain value. It starts empty; its Z range alone may be empty too.
struct WKSEnvelopeZ {
  double XMin = kEmptyCoordinate;
  double YMin = kEmptyCoordinate;
  double ZMin = kEmptyCoordinate;
  double XMax = kEmptyCoordinate;
  double YMax = kEmptyCoordinate;
  double ZMax = kEmptyCoordinate;

  bool IsEmpty() const { return std::isnan(XMin); }
};

/// The precision of a spatial reference as a plain record. A coordinate is stored as the whole
/// number nearest to `(coordinate - false origin) * units`.
struct CoordRef {
  double falseX = 0;
  double falseY = 0;
  double xyUnits = 1;
  double falseZ = 0;
  double zUnits = 1;
  double falseM = 0;
  double mUnits = 1;
  int32_t isHighPrecision = 0;  ///< 0 or 1
  double xyTolerance = 0;
  double zTolerance = 0;
  double mTolerance = 0;
};

}  // namespace morvath
