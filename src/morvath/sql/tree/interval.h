#pragma once

#include <cstdint>
#include <optional>

#include "morvath/sql/tree/node.h"

namespace morvath {

enum IntervalType : int32_t {
  eIntervalDay = 2,
  eIntervalHour = 3,
  eIntervalMinute = 4,
  eIntervalSecond = 5,
  eIntervalDayToHour = 7,
  eIntervalDayToMinute = 8,
  eIntervalDayToSecond = 9,
  eIntervalHourToMinute = 10,
  eIntervalHourToSecond = 11,
  eIntervalMinuteToSecond = 12,
};

/// An INTERVAL literal. Its value is a number of days.
class SqlNodeInterval final : public SqlNode {
 public:
  SqlNodeInterval(TextView text, double days, IntervalType type);

  /// The type for unit words such as "DAY TO HOUR".
  static std::optional<IntervalType> TypeNamed(TextView units);
  /// Nothing when the text has not the shape of the type. A piece that is no number counts as 0.
  static std::optional<double> DaysOf(TextView text, IntervalType type);

  bool Write(String& out, bool qualify, SqlFormatHelper* helper) const override;

  void Negate();

  IntervalType type;
  String text;           ///< What stood between the quotes.
  bool negated = false;  ///< A minus stood before the literal.
};

}  // namespace morvath
