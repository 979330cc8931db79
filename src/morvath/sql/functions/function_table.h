#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "morvath/model/enums/sql_syntax.h"
#include "morvath/sql/tree/node.h"

namespace morvath {

/// One place for an argument. A slot of type eDataNone holds a clause, and one of eDataUnknown
/// takes any type.
struct SqlFunctionSlot {
  DataType dataType = eDataUnknown;
  /// What stands before it: ",", a word for which "," may be written too, or nothing.
  const char16_t* separator = nullptr;
  bool required = true;
};

/// A function of the language.
struct SqlFunction {
  /// eDataUnknown where the arguments decide.
  struct Result {
    DataType dataType;
    qeltFieldType fieldType;
    int32_t length;
  };
  static constexpr size_t kMaxSlots = 3;

  TextView name;
  qeltSQLFunctionName id;
  Result result;
  size_t slotCount = 0;
  std::array<SqlFunctionSlot, kMaxSlots> slots = {};

  bool IsSetFunction() const;
  bool IsWindowFunction() const;
  bool IsSpatialFunction() const;
  bool IsPercentile() const {
    return id == qeltSQL_PERCENTILE_CONT || id == qeltSQL_PERCENTILE_DISC;
  }
  /// Set and window functions hold their OVER clause in their last slot.
  bool IsOverSlot(size_t slot) const {
    return slot + 1 == slotCount && slots[slot].dataType == eDataNone;
  }
};

std::span<const SqlFunction> SqlFunctions();
// Null when there is no such function. Case doesn't matter.
const SqlFunction* FindSqlFunction(TextView name);
const SqlFunction* FindSqlFunction(qeltSQLFunctionName id);

// The first slot of TRIM and of EXTRACT holds a number: the place of its word in these lists.
enum class SqlTrimKind { kBoth, kLeading, kTrailing };
inline constexpr const char16_t* kSqlTrimKinds[] = {u"BOTH", u"LEADING", u"TRAILING"};

enum class SqlDatePart { kYear, kMonth, kDay, kHour, kMinute, kSecond, kZoneHour, kZoneMinute };
inline constexpr const char16_t* kSqlDateParts[] = {
    u"YEAR", u"MONTH", u"DAY", u"HOUR", u"MINUTE", u"SECOND", u"TIMEZONE_HOUR", u"TIMEZONE_MINUTE"};

// What stands in a slot for which nothing was written.
inline constexpr double kSqlRestOfText = -1;  ///< The length of SUBSTRING.
inline constexpr double kSqlAdjacentRow = 1;  ///< The offset of LEAD and LAG.
inline constexpr double kSqlEveryRow = 1;     ///< The "*" of COUNT.
/// The second slot of COUNT; otherwise it holds 0.
inline constexpr double kSqlCountDistinct = 1;

}  // namespace morvath
