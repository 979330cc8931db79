// Computing the value of a call.

#include <algorithm>
#include <cmath>
#include <optional>

#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/platform/os/process.h"
#include "morvath/sql/functions/cast.h"
#include "morvath/sql/functions/function.h"
#include "morvath/sql/parser/sql_parse.h"
#include "morvath/sql/tree/type_rules.h"
#include "morvath/sql/tree/value_list.h"

namespace morvath {
namespace {

/// Rounds or cuts at a decimal place, alike on both sides of zero.
double ToPlaces(double number, double places, double bias) {
  // Two places give a unit of 0.01, and -2 places a unit of 100. Rounding 1250 to -2 places scales
  // it to 12.5, adds 0.5, takes the floor 13 and returns 1300; -1250 goes through the ceiling to
  // -1300. With a bias of 0 the same steps only cut, so 1250 becomes 1200.
  const double unit = std::pow(10.0, -std::trunc(places));
  // Past the range of a double the unit is infinite or 0: no number has a digit so far to the left,
  // and none needs rounding so far to the right.
  if (std::isinf(unit)) return std::isfinite(number) ? 0 : number;
  const double scaled = number / unit;
  // Dividing by a tiny unit or by 0 can overflow or give NaN, and then the number stays as it is.
  if (!std::isfinite(scaled)) return number;
  return (number > 0 ? std::floor(scaled + bias) : std::ceil(scaled - bias)) * unit;
}

/// Null outside the range of 32 bits, and for a divisor of zero.
void SetRemainder(SqlValue& value, double dividend, double divisor) {
  // NaN fails both comparisons and so ends as null too. The range is checked before the conversion
  // to an integer, which is undefined for a number that doesn't fit.
  const auto fits = [](double number) { return number >= INT32_MIN && number <= INT32_MAX; };
  if (!fits(dividend) || !fits(divisor) || std::trunc(divisor) == 0) return value.SetNull();
  // Fractions are cut first and the sign follows the dividend: 7.9 and 3 give 1, -7 and 3 give -1.
  // In 64 bits INT32_MIN % -1 can't overflow.
  value.SetNumber(
      static_cast<double>(static_cast<int64_t>(dividend) % static_cast<int64_t>(divisor)));
}

/// Nothing for a function that is not one of these.
std::optional<double> ComputeNumber(qeltSQLFunctionName function, const SqlValue& a,
                                    const SqlValue& b) {
  const double x = a.number;
  // clang-format off
  switch (function) {
    case qeltSQL_ABS:         return std::abs(x);
    case qeltSQL_ACOS:        return std::acos(x);
    case qeltSQL_ASIN:        return std::asin(x);
    case qeltSQL_ATAN:        return std::atan(x);
    case qeltSQL_CEILING:     return std::ceil(x);
    case qeltSQL_COS:         return std::cos(x);
    case qeltSQL_COSH:        return std::cosh(x);
    case qeltSQL_FLOOR:       return std::floor(x);
    case qeltSQL_LOG:         return std::log(x);
    case qeltSQL_LOG10:       return std::log10(x);
    case qeltSQL_POWER:       return std::pow(x, b.number);
    case qeltSQL_ROUND:       return ToPlaces(x, b.number, 0.5);
    case qeltSQL_SIGN:        return (x > 0) - (x < 0);
    case qeltSQL_SIN:         return std::sin(x);
    case qeltSQL_SINH:        return std::sinh(x);
    case qeltSQL_TAN:         return std::tan(x);
    case qeltSQL_TANH:        return std::tanh(x);
    case qeltSQL_TRUNCATE:    return ToPlaces(x, b.number, 0);
    case qeltSQL_CHAR_LENGTH: return a.text.size();
    // The first argument is sought in the second: "b" in "abc" is found at index 1 and gives 2.
    case qeltSQL_POSITION:    return b.text.find(a.text) + 1;  // npos + 1 is 0
    default:                  return std::nullopt;
  }
  // clang-format on
}

/// A start below 1 counts as 1, and a negative length as all the rest.
TextView Substring(TextView text, double start, double length) {
  // Start 3 and length 2 take "cd" from "abcdef", from index 2 on. The index is held to the size
  // of the text because substr throws beyond it, so a start past the end gives an empty text.
  const auto first = static_cast<size_t>(std::max(SqlTruncate<int32_t>(start), 1) - 1);
  const auto count = SqlTruncate<int32_t>(length);
  return text.substr(std::min(first, text.size()), count < 0 ? text.npos : count);
}

/// Only the first of `characters` is trimmed.
TextView Trimmed(SqlTrimKind kind, TextView characters, TextView text) {
  // Without this, reading the first character below would go past the end of an empty view.
  if (characters.empty()) return text;
  while (kind != SqlTrimKind::kTrailing && text.starts_with(characters[0])) text.remove_prefix(1);
  while (kind != SqlTrimKind::kLeading && text.ends_with(characters[0])) text.remove_suffix(1);
  return text;
}

std::optional<double> Extract(SqlDatePart part, const SqlValue& date) {
  SYSTEMTIME fields;
  if (!SplitDate(date.LocalDate(), &fields)) return std::nullopt;
  // Relies on the two zone parts being last in SqlDatePart. Their offset needs the value's object,
  // and a date without one fails the evaluation instead of giving null.
  if (part >= SqlDatePart::kZoneHour && !date.object) return std::nullopt;
  // clang-format off
  switch (part) {
    case SqlDatePart::kYear:       return fields.wYear;
    case SqlDatePart::kMonth:      return fields.wMonth;
    case SqlDatePart::kDay:        return fields.wDay;
    case SqlDatePart::kHour:       return fields.wHour;
    case SqlDatePart::kMinute:     return fields.wMinute;
    // 30 seconds and 250 milliseconds give 30.25.
    case SqlDatePart::kSecond:     return fields.wSecond + fields.wMilliseconds / 1000.0;
    // An offset of -330 minutes gives -5 here and -30 for the minutes, so both parts carry the
    // sign.
    case SqlDatePart::kZoneHour:   return date.OffsetMinutes() / 60;
    case SqlDatePart::kZoneMinute: return date.OffsetMinutes() % 60;
  }
  // clang-format on
  return std::nullopt;
}

// The slot holds the place of a word in its list: 1 in the first slot of TRIM is LEADING.
template <class Choice>
Choice ChoiceIn(const SqlNode& slot) {
  return static_cast<Choice>(SqlTruncate<int32_t>(slot.value.number));
}

// Depends on the order of the enum. Accumulate treats an id in this range as MIN unless it is
// COUNT, SUM, AVG or MAX, so no other function may be placed between them.
bool IsRunning(qeltSQLFunctionName function) {
  return function >= qeltSQL_MIN && function <= qeltSQL_AVG;
}

}  // namespace

// Evaluates the arguments first, then picks the computation by id or by the result type in the
// table. False means that the call can't be computed; a null result is a success. The first null
// argument settles the result for functions that don't take nulls, and the arguments after it are
// not evaluated.
bool SqlNodeFunction::Evaluate(SqlSymbolTable& table) {
  if (LacksRequiredSlot()) return false;
  // The running sum keeps no record of what it has added, so it couldn't leave out a duplicate.
  // For MIN and MAX a duplicate changes nothing.
  if (distinct && (function.id == qeltSQL_SUM || function.id == qeltSQL_AVG)) return false;
  const qeltSQLFunctionName id = function.id;
  const bool takesNulls = id == qeltSQL_NULLIF || id == qeltSQL_COALESCE || IsRunning(id);
  for (const SqlNodePtr& argument : arguments) {
    if (!argument) continue;
    if (!argument->Evaluate(table)) return false;
    if (argument->value.isNull && !takesNulls) {
      value.SetNull();
      return true;
    }
  }

  // Has to come before the null flag is cleared, because the value still holds the result of the
  // earlier rows.
  if (IsRunning(id)) return Accumulate();
  // A null from an earlier evaluation must not stick to this one.
  value.isNull = false;
  switch (id) {
    case qeltSQL_NULLIF:
      return NullIf();
    case qeltSQL_COALESCE:
      return Coalesce();
    case qeltSQL_CAST:
      return CastSqlValue(*arguments[0], *this, text_);
    case qeltSQL_MOD:
      SetRemainder(value, arguments[0]->value.number, arguments[1]->value.number);
      return true;
    default:
      if (function.result.dataType == eDataString) return ComputeText();
      // Functions that have no computation here, such as RANK or STDDEV, end in ComputeNumeric as
      // well, where ComputeNumber finds no case and the evaluation fails.
      return function.result.dataType == eDataDatetime ? ReadClock() : ComputeNumeric();
  }
}

bool SqlNodeFunction::ComputeNumeric() {
  const SqlValue& a = arguments[0]->value;
  // A function of one argument sees it as both, which keeps the reference valid; ComputeNumber
  // reads the second only for functions that have two.
  const SqlValue& b = arguments[1] ? arguments[1]->value : a;
  const auto number = function.id == qeltSQL_EXTRACT
                          ? Extract(ChoiceIn<SqlDatePart>(*arguments[0]), b)
                          : ComputeNumber(function.id, a, b);
  if (number) value.SetNumber(*number);
  return number.has_value();
}

bool SqlNodeFunction::ComputeText() {
  const auto text = [this](size_t slot) { return arguments[slot]->value.text; };
  switch (function.id) {
    case qeltSQL_CONCAT:
      text_.assign(text(0)).append(text(1));
      break;
    case qeltSQL_CURRENT_USER:
      // Asked for once and then kept for later evaluations, unless the name came back empty.
      if (text_.empty()) text_ = GetUserNameW();
      break;
    case qeltSQL_LOWER:
      text_ = ToLowerFull(text(0));
      break;
    case qeltSQL_UPPER:
      text_ = ToUpperFull(text(0));
      break;
    case qeltSQL_SUBSTRING:
      text_.assign(Substring(text(0), arguments[1]->value.number, arguments[2]->value.number));
      break;
    case qeltSQL_TRIM:
      text_.assign(Trimmed(ChoiceIn<SqlTrimKind>(*arguments[0]), text(1), text(2)));
      break;
    default:
      return false;
  }
  // The text is kept in the node so that it outlasts this call; the next evaluation overwrites it.
  value.SetText(text_);
  return true;
}

bool SqlNodeFunction::ReadClock() {
  const DATE now = LocalNow();
  // Days are whole numbers and the time is the fraction: 45000.25 gives the date 45000 and the
  // time 0.25, which is six in the morning. The clock is read anew at each evaluation.
  const DATE today = std::floor(now);
  if (function.id == qeltSQL_CURRENT_TIMESTAMP) {
    value.SetNumber(now);
  } else {
    value.SetNumber(function.id == qeltSQL_CURRENT_DATE ? today : now - today);
  }
  return true;
}

// Takes in one row per call. Over 5, null and 7, COUNT ends at 2, SUM at 12 and MAX at 7. Nothing
// in the class clears hasRunningValue_, so a node serves a single pass over the rows.
bool SqlNodeFunction::Accumulate() {
  const SqlNode& argument = *arguments[0];
  const SqlValue& next = argument.value;
  if (function.id == qeltSQL_COUNT) {
    value.SetNumber(value.number + (next.isNull ? 0 : 1));
    return true;
  }
  if (next.isNull) {
    // The result is null until the first value arrives; after that a null row leaves it alone.
    if (!hasRunningValue_) value.SetNull();
    return true;
  }

  const bool isFirst = !std::exchange(hasRunningValue_, true);
  if (function.id == qeltSQL_SUM || function.id == qeltSQL_AVG) {
    // Adds to the number already there, which therefore has to be 0 before the first value.
    value.SetNumber(value.number + next.number);
    return true;
  }

  // Without a semantic check the call has no types yet, and the comparison needs them.
  if (dataType == eDataUnknown) CopyTypes(argument);
  const std::partial_ordering order = dataType == eDataString
                                          ? SqlParse::lstrcmp_pad(next.text, text_) <=> 0
                                          : next.number <=> value.number;
  // The first value is taken whatever the comparison says. Later ones must be strictly better, so
  // a tie keeps the earlier value, and NaN, which is unordered, replaces nothing.
  if (!isFirst && !(function.id == qeltSQL_MAX ? order > 0 : order < 0)) return true;
  if (dataType != eDataString) return TakeValue(argument);
  text_.assign(next.text);  // The row that the text belongs to may be gone by the next one.
  value.SetText(text_);
  return true;
}

bool SqlNodeFunction::NullIf() {
  const SqlValue& a = arguments[0]->value;
  const SqlValue& b = arguments[1]->value;
  const bool equal = dataType == eDataString ? a.text.compare(b.text) == 0 : a.number == b.number;
  // A null second argument never counts as equal, whatever number or text it still holds.
  // NULLIF(5, 5) is null, and NULLIF(5, null) is 5.
  if (b.isNull || !equal) return TakeValue(*arguments[0]);
  value.SetNull();
  return true;
}

bool SqlNodeFunction::Coalesce() {
  // The elements were evaluated along with the argument in Evaluate, so this only picks one: null,
  // 4, 7 gives 4.
  for (const SqlNodePtr& element : static_cast<SqlNodeValues&>(*arguments[0]).elements) {
    if (!element->value.isNull) return TakeValue(*element);
  }
  value.SetNull();
  return true;
}

}  // namespace morvath
