#pragma once

#include <cmath>
#include <cstdint>

namespace morvath {

// Comparisons of numbers by their true value, whatever their types: 5 is below 5.5, and 65541 is
// not 5, where converting one side to the other's type would make them equal.

/// -1, 0 or 1 as `a` is below, equal to or above `b`. A NaN lies above every number.
constexpr int32_t CompareByValue(int64_t a, double b) {
  if (std::isnan(b)) return -1;
  // 2^63 is exact as a double; every double below it and at or above -2^63 fits in 64 bits.
  if (b >= 9223372036854775808.0) return -1;
  if (b < -9223372036854775808.0) return 1;
  const auto whole = static_cast<int64_t>(b);  // toward zero
  if (a != whole) return a < whole ? -1 : 1;
  const double fraction = b - static_cast<double>(whole);
  return fraction > 0 ? -1 : fraction < 0 ? 1 : 0;
}

constexpr int32_t CompareByValue(double a, int64_t b) { return -CompareByValue(b, a); }

constexpr int32_t CompareByValue(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

/// NaNs are equal to each other and lie above every number.
constexpr int32_t CompareByValue(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) - std::isnan(b);
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace morvath
