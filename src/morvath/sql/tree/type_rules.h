#pragma once

// Rules about types and numbers that several kinds of node share.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "morvath/sql/tree/node.h"

namespace morvath {

/// Half a millisecond, in days.
inline constexpr double kSqlDateEpsilon = 0.5 / 86'400'000;

constexpr double SqlEpsilonOf(qeltFieldType type) {
  switch (type) {
    case qeltFieldTypeSingle:
      return std::numeric_limits<float>::epsilon();
    case qeltFieldTypeDouble:
      return std::numeric_limits<double>::epsilon();
    case qeltFieldTypeDate:
    case qeltFieldTypeDateOnly:
    case qeltFieldTypeTimeOnly:
    case qeltFieldTypeTimestampOffset:
      return kSqlDateEpsilon;
    default:
      return 0;
  }
}

/// Within a relative tolerance. An infinity is near nothing but itself.
inline bool SqlNearlyEqual(double a, double b, double epsilon) {
  const double distance = std::abs(a - b);
  return a == b ||
         (distance <= std::max(std::abs(a), std::abs(b)) * epsilon && std::isfinite(distance));
}

/// Truncated toward zero and held to the type's range. What is not a number gives 0.
template <class Integer>
Integer SqlTruncate(double number) {
  using Limits = std::numeric_limits<Integer>;
  if (number >= static_cast<double>(Limits::max())) return Limits::max();
  if (number <= static_cast<double>(Limits::min())) return Limits::min();
  return std::isnan(number) ? 0 : static_cast<Integer>(number);
}

/// The field types whose values are compared without their fractions.
constexpr bool IsSqlIntegerType(qeltFieldType type) {
  return type == qeltFieldTypeSmallInteger || type == qeltFieldTypeInteger ||
         type == qeltFieldTypeBigInteger;
}

constexpr bool IsScalar(DataType type) {
  return type == eDataNumeric || type == eDataDatetime || type == eDataString;
}

/// Whether one is a date without a time and the other a time without a date.
constexpr bool AreDateAndTime(qeltFieldType a, qeltFieldType b) {
  return (a == qeltFieldTypeDateOnly && b == qeltFieldTypeTimeOnly) ||
         (a == qeltFieldTypeTimeOnly && b == qeltFieldTypeDateOnly);
}

/// The length of two texts together.
constexpr int32_t SqlJoinedLength(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

/// Widens the integer field type of `node`, so that it loses nothing of a value of `other`.
void WidenToHold(SqlNode& node, const SqlNode& other);

}  // namespace morvath
