/*
 * Takes over the bounds of a Frondel envelope and compares, measures and widens rectangles by
 * plain arithmetic on those bounds.
 */
#include "morvath/quality/features/envelope.h"

#include <algorithm>

namespace morvath {
namespace {

// NaN on either side makes the comparisons false, so an empty envelope is near nothing.
bool Within(double bound, double other, double tolerance) {
  return other - tolerance <= bound && bound <= other + tolerance;
}

}  // namespace

VettorEnvelope& VettorEnvelope::operator=(const Frondel::Envelope& envelope) {
  const Frondel::Envelope_2D extent = envelope.get_extent();
  xmin = extent.xmin;
  ymin = extent.ymin;
  xmax = extent.xmax;
  ymax = extent.ymax;
  return *this;
}

bool VettorEnvelope::AnyBoundWithinTolerance(const VettorEnvelope& other) const {
  return Within(xmin, other.xmin, tolerance) || Within(xmax, other.xmax, tolerance) ||
         Within(ymin, other.ymin, tolerance) || Within(ymax, other.ymax, tolerance);
}

double VettorEnvelope::Enlargement(const VettorEnvelope& other) const {
  // For bounds 0, 0, 2, 2 and another of 1, 1, 3, 3 the span is 3 by 3, so the result is 9 - 4 =
  // 5; another that lies inside gives 0.
  const double spanned = (std::max(ymax, other.ymax) - std::min(ymin, other.ymin)) *
                         (std::max(xmax, other.xmax) - std::min(xmin, other.xmin));
  return spanned - Area();
}

void VettorEnvelope::ExpandToInclude(const VettorEnvelope& other) {
  if (xmin > other.xmin) xmin = other.xmin;
  if (other.xmax > xmax) xmax = other.xmax;
  if (ymin > other.ymin) ymin = other.ymin;
  if (other.ymax > ymax) ymax = other.ymax;
}

}  // namespace morvath
