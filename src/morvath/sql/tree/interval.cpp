/*
 * Turns the quoted text of an INTERVAL literal into a number of days, and writes the literal back
 * as SQL. The table of forms says which units a type runs through; the text is cut up by it and
 * the pieces are added up as days. The same steps serve the value and, in a dialect without
 * INTERVAL, the plain number that is written instead. Negation changes the value and a flag, but
 * not the text.
 */
#include "morvath/sql/tree/interval.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "morvath/core/queries/sql_literals.h"
#include "morvath/platform/framework/text/delimited_list.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/sql/dialect/writer.h"
#include "morvath/sql/text/spelling.h"

namespace morvath {
namespace {

// Indexes kUnitsPerDay and runs from the largest unit down, so last - first + 1 is the number of
// pieces in a form.
enum Unit : size_t { kDay, kHour, kMinute, kSecond };
constexpr double kUnitsPerDay[] = {1, 24, 1440, 86400};

constexpr struct Form {
  IntervalType type;
  TextView words;
  Unit first;
  Unit last;
} kForms[] = {
    {eIntervalDay, u"DAY", kDay, kDay},
    {eIntervalHour, u"HOUR", kHour, kHour},
    {eIntervalMinute, u"MINUTE", kMinute, kMinute},
    {eIntervalSecond, u"SECOND", kSecond, kSecond},
    {eIntervalDayToHour, u"DAY TO HOUR", kDay, kHour},
    {eIntervalDayToMinute, u"DAY TO MINUTE", kDay, kMinute},
    {eIntervalDayToSecond, u"DAY TO SECOND", kDay, kSecond},
    {eIntervalHourToMinute, u"HOUR TO MINUTE", kHour, kMinute},
    {eIntervalHourToSecond, u"HOUR TO SECOND", kHour, kSecond},
    {eIntervalMinuteToSecond, u"MINUTE TO SECOND", kMinute, kSecond},
};

const Form* FormOf(IntervalType type) {
  const Form* form = std::ranges::find(kForms, type, &Form::type);
  return form == std::end(kForms) ? nullptr : form;
}

/// One piece for each unit of the form; none when the text has another shape.
std::vector<String> PiecesOf(TextView text, const Form& form) {
  const DelimitedList parts(text, u" ");
  // Only a form that goes on after the days has a space: for DAY TO MINUTE, "3 04:30" is cut into
  // "3" and "04:30", then into the three pieces 3, 04 and 30.
  const bool daysAndTime = form.first == kDay && form.last != kDay;
  if (parts.size() != (daysAndTime ? 2 : 1)) return {};

  std::vector<String> pieces = Split(parts.back(), u':');
  if (daysAndTime) pieces.insert(pieces.begin(), parts.front());
  if (pieces.size() != form.last - form.first + 1) pieces.clear();
  return pieces;
}

double SumOfDays(const std::vector<String>& pieces, const Form& form) {
  double days = 0;
  // The unit moves on with each piece: 3, 04 and 30 from DAY TO MINUTE give 3 + 4/24 + 30/1440 =
  // 3.1875.
  for (size_t unit = form.first; const String& piece : pieces) {
    days += LeadingDouble(piece) / kUnitsPerDay[unit++];
  }
  return days;
}

/// Nothing unless every piece is a number, since the result is written without quotes.
std::optional<String> AsNumberOfDays(TextView text, const Form& form) {
  const std::vector<String> pieces = PiecesOf(text, form);
  const auto isNumber = [](const String& piece) { return ParseDouble(piece).has_value(); };
  if (pieces.empty() || !std::ranges::all_of(pieces, isNumber)) return std::nullopt;
  // Plain days go out as they were typed, not rounded to ten decimals.
  if (form.type == eIntervalDay) return pieces.front();
  const double days = SumOfDays(pieces, form);
  if (!std::isfinite(days)) return std::nullopt;
  return Format(u"%.10lf", days);
}

}  // namespace

SqlNodeInterval::SqlNodeInterval(TextView text, double days, IntervalType type)
    : SqlNode(eNodeInterval, eDataNumeric, qeltFieldTypeDouble, 8), type(type), text(text) {
  value.SetNumber(days);
}

std::optional<IntervalType> SqlNodeInterval::TypeNamed(TextView units) {
  for (const Form& form : kForms) {
    if (EqualsNoCase(form.words, units)) return form.type;
  }
  return std::nullopt;
}

std::optional<double> SqlNodeInterval::DaysOf(TextView text, IntervalType type) {
  const Form* form = FormOf(type);
  if (!form) return std::nullopt;
  const std::vector<String> pieces = PiecesOf(text, *form);
  if (pieces.empty()) return std::nullopt;
  return SumOfDays(pieces, *form);
}

// The text keeps its sign as read; Write applies the flag, and a second call undoes the first.
void SqlNodeInterval::Negate() {
  value.number = -value.number;
  negated = !negated;
}

bool SqlNodeInterval::Write(String& out, bool qualify, SqlFormatHelper* helper) const {
  const Form* form = FormOf(type);
  std::optional<String> literal;
  if (DialectOf(helper).SupportsInterval()) {
    literal = Format(u"INTERVAL %s %s", StringLiteral(text), form ? form->words : u"");
  } else if (form) {
    literal = AsNumberOfDays(text, *form);
  }
  // Without INTERVAL in the dialect, a piece that is no number fails here, although DaysOf counted
  // it as 0.
  if (!literal) return false;
  return SqlWriter(out, qualify, helper)
      .Text(negated ? WithOppositeSign(*literal) : *literal)
      .Succeeded();
}

}  // namespace morvath
