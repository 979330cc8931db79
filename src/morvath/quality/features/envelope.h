#pragma once

#include <limits>

#include "morvath/platform/frondel/geometry.h"

namespace morvath {

/// An axis-aligned rectangle with the distance within which two of its bounds count as the same.
/// NaN in all four bounds is the empty envelope, which equals nothing, itself included.
struct VettorEnvelope {
  /// 2√2, with which the data manager works out a staged feature's tolerance.
  static constexpr double kFactor = 2.8284271247461903;
  /// The tolerance of a new envelope, 2^-52.
  static constexpr double kDefaultTolerance = std::numeric_limits<double>::epsilon();

  VettorEnvelope() = default;
  VettorEnvelope(double xmin, double ymin, double xmax, double ymax)
      : xmin(xmin), ymin(ymin), xmax(xmax), ymax(ymax) {}
  explicit VettorEnvelope(const Frondel::Envelope& envelope) { *this = envelope; }

  /// Takes the bounds only; the tolerance stays.
  VettorEnvelope& operator=(const Frondel::Envelope& envelope);

  /// The four bounds, exactly; the tolerance plays no part.
  bool operator==(const VettorEnvelope& other) const {
    return xmin == other.xmin && ymin == other.ymin && xmax == other.xmax && ymax == other.ymax;
  }

  bool IsEmpty() const { return xmin != xmin; }
  double Area() const { return (xmax - xmin) * (ymax - ymin); }

  /// Whether one bound of this envelope lies within this envelope's tolerance of the same bound of
  /// the other, ends included.
  bool AnyBoundWithinTolerance(const VettorEnvelope& other) const;
  /// The area of the rectangle that spans both, less this envelope's own area.
  double Enlargement(const VettorEnvelope& other) const;
  /// Widens each bound that the other's passes. A NaN bound on either side leaves it as it was.
  void ExpandToInclude(const VettorEnvelope& other);

  double factor = kFactor;
  double tolerance = kDefaultTolerance;
  double xmin = std::numeric_limits<double>::quiet_NaN();
  double ymin = std::numeric_limits<double>::quiet_NaN();
  double xmax = std::numeric_limits<double>::quiet_NaN();
  double ymax = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace morvath
