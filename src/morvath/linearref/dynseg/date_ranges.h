#pragma once

// The rule by which the stages of the dynamic segmentation compare periods. Dates are OLE dates;
// 0 is an open start or an open end.

namespace morvath::VettorLocationReferencing {

/// Whether (aFrom, aTo) and (bFrom, bTo) share time: the one that starts first has not ended when
/// the other starts. Periods that only touch do not overlap.
constexpr bool DateRangesOverlap(double aFrom, double aTo, double bFrom, double bTo) {
  return (aFrom <= bFrom && (bFrom < aTo || aTo == 0)) ||
         (bFrom <= aFrom && (aFrom < bTo || bTo == 0));
}

/// Whether a period can be used: it starts before it ends, or one of its ends is open. A period
/// whose dates are no numbers can't.
constexpr bool HasUsablePeriod(double from, double to) { return from < to || from == 0 || to == 0; }

/// The later of two from dates, an open one (0) being the earliest.
constexpr double LaterFromDate(double a, double b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return a > b ? a : b;
}

/// The earlier of two to dates, an open one (0) being the latest.
constexpr double EarlierToDate(double a, double b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return a < b ? a : b;
}

}  // namespace morvath::VettorLocationReferencing
