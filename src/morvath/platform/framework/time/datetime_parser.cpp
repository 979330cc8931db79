// The readers of datetime_format.h.

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "morvath/platform/com/out_params.h"
#include "morvath/platform/framework/locale/locale_conventions.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/datetime_helper.h"

namespace morvath {
namespace {

/// Collects the pieces of a date and a time from left to right, then puts them together.
class DateParser {
 public:
  // Keeps a view of the text and a reference to the conventions, so both must outlive the parser.
  DateParser(TextView text, LCID locale) : rest_(Trim(text)), locale_(ConventionsOf(locale)) {}

  // Consumes the text piece by piece, each adding to the members, and judges the combination only
  // when nothing is left. "2020-11-13T12:34:56Z" gives three numbers with separators between them,
  // then the "T", the time and the offset.
  std::optional<ParsedDate> Parse() {
    while (!rest_.empty()) {
      if (!ReadPiece()) return std::nullopt;
      rest_ = TrimLeft(rest_);
    }
    // Without a time there must be a date, and no am or pm that would have nothing to refer to.
    if (!time_ && (DatePieces() == 0 || half_ != Half::kNone)) return std::nullopt;

    // A missing date means day 0 and a missing time means midnight, but a date that was begun must
    // be complete.
    const std::optional<int64_t> day = DatePieces() == 0 ? 0 : DayNumber();
    const std::optional<int64_t> time = time_ ? TimeOfDay() : 0;
    if (!day || !time) return std::nullopt;
    // A fraction that was rounded up to 1000 milliseconds carries over in this sum.
    result_.date = DateFromMilliseconds(*day * kMillisecondsPerDay + *time);
    return IsValidDate(result_.date) ? std::optional(result_) : std::nullopt;
  }

 private:
  enum class Half { kNone, kAm, kPm };

  struct Number {
    int32_t value = 0;
    size_t digits = 0;
  };

  struct Time {
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;  ///< 1000 when the fraction rounds up.
  };

  // Bounds a number to 9999, so the fields fit 16 bits later on. Dates written without separators,
  // such as "20201113", are refused by it.
  static constexpr size_t kMaxDigits = 4;

  // Stays at three or below: ReadDigits takes further numbers as times, and ReadWordOf takes no
  // further month. That keeps `numbers_` within its bounds.
  size_t DatePieces() const { return numberCount_ + (namedMonth_ != 0); }
  bool AtDigit(size_t ahead = 0) const {
    return ahead < rest_.size() && IsAsciiDigit(rest_[ahead]);
  }

  bool Consume(char16_t unit) {
    if (!rest_.starts_with(unit)) return false;
    rest_.remove_prefix(1);
    return true;
  }

  /// Steps over one of `marks` when a digit follows it.
  bool ConsumeBeforeDigit(TextView marks) {
    // The test for the digit comes first because it also proves that there is a first unit to look
    // at.
    return AtDigit(1) && Contains(marks, rest_.front()) && Consume(rest_.front());
  }

  bool ConsumeWord(TextView word) {
    if (word.empty() || !StartsWithNoCase(rest_, word)) return false;
    // The word must not go on with another letter, so "Mar" does not match the beginning of
    // "March".
    if (word.size() < rest_.size() && IsLetter(rest_[word.size()])) return false;
    rest_.remove_prefix(word.size());
    return true;
  }

  /// It has no digits when there are none, or too many.
  Number ReadNumber() {
    Number number;
    for (; AtDigit(); rest_.remove_prefix(1)) {
      // Part of the number is consumed by now, but its callers fail on zero digits and the parse
      // ends.
      if (++number.digits > kMaxDigits) return {};
      number.value = number.value * 10 + (rest_.front() - u'0');
    }
    return number;
  }

  bool ReadPiece() {
    // An offset must be the last piece.
    if (result_.hasOffset) return false;
    const char16_t unit = rest_.front();
    // A sign starts an offset only after a time, and with no date or a complete one. In "12:34
    // 13-11-2020" the first "-" comes after one date piece and is therefore a separator.
    if (time_ && (unit == u'+' || unit == u'-') && (DatePieces() == 0 || DatePieces() == 3)) {
      return ReadOffset();
    }
    // Refuses two separators in a row, even with blanks between them. As the flag starts out true,
    // one at the beginning is refused too.
    if (Contains(u"-/.,", unit)) return Consume(unit) && !std::exchange(afterSeparator_, true);
    afterSeparator_ = false;
    return IsAsciiDigit(unit) ? ReadDigits() : ReadWord();
  }

  bool ReadDigits() {
    const Number number = ReadNumber();
    if (number.digits == 0) return false;
    // A number before a colon is an hour, which lets the time come before the date; once the date
    // is complete, any number must be an hour.
    if (DatePieces() == 3 || rest_.starts_with(u':')) return ReadTime(number.value);
    numbers_[numberCount_++] = number;
    return true;
  }

  bool ReadTime(int32_t hour) {
    if (time_) return false;
    Time& time = time_.emplace(Time{.hour = hour});
    // A dot also separates hours from minutes where the locale's own time pattern has no colon.
    const TextView separators = Contains(locale_.timePattern, u':') ? u":" : u":.";
    if (!ConsumeBeforeDigit(separators)) {
      // An hour alone is accepted for now; TimeOfDay later requires an am or pm with it.
      bareHour_ = true;
      return true;
    }
    if (!ReadSixtieths(time.minute)) return false;
    // Without seconds there can be no fraction: "12:34.5" is refused where the dot is no
    // separator.
    if (!ConsumeBeforeDigit(separators)) return !AtDigit(1) || !Contains(u".,", rest_.front());
    if (!ReadSixtieths(time.second)) return false;
    if (ConsumeBeforeDigit(u".,")) time.millisecond = ReadFraction();
    return true;
  }

  bool ReadSixtieths(int32_t& value) {
    const Number number = ReadNumber();
    value = number.value;
    return number.digits >= 1 && number.digits <= 2 && value < 60;
  }

  /// In milliseconds, rounded.
  int32_t ReadFraction() {
    int32_t tenThousandths = 0;
    // The weight falls to 0 after four digits, so later ones are consumed without effect. ".7895"
    // gives 7895, rounded to 790; ".9996" gives 1000.
    for (int32_t weight = 1000; AtDigit(); weight /= 10, rest_.remove_prefix(1)) {
      tenThousandths += weight * (rest_.front() - u'0');
    }
    return (tenThousandths + 5) / 10;
  }

  /// "+02", "+0200" or "+02:00".
  bool ReadOffset() {
    const int32_t sign = rest_.front() == u'-' ? -1 : 1;
    rest_.remove_prefix(1);
    const Number number = ReadNumber();
    if (number.digits == 0) return false;
    // More than two digits hold hours and minutes together: "-0530" is split into 5 and 30 and
    // gives -330 minutes.
    const bool compact = number.digits > 2;
    const int32_t hours = compact ? number.value / 100 : number.value;
    int32_t minutes = compact ? number.value % 100 : 0;
    if (!compact && Consume(u':') && !ReadSixtieths(minutes)) return false;
    result_.hasOffset = true;
    result_.offsetMinutes = static_cast<int16_t>(sign * (hours * 60 + minutes));
    return hours < 24 && minutes < 60;
  }

  bool ReadWord() {
    // The "T" counts only between a complete date and the digits of a time; elsewhere it is read
    // as part of a word.
    if (DatePieces() == 3 && !time_ && ConsumeBeforeDigit(u"Tt")) return true;
    if (time_ && (ConsumeWord(u"Z") || ConsumeWord(u"UTC") || ConsumeWord(u"GMT"))) {
      result_.hasOffset = true;
      return true;
    }
    // The locale's own words are tried before the English ones, and single signs last.
    return ReadWordOf(locale_) || ReadWordOf(ConventionsOf(LOCALE_INVARIANT)) || SkipDecoration();
  }

  bool ReadWordOf(const LocaleConventions& words) {
    if (half_ == Half::kNone) {
      half_ = ConsumeWord(words.am) ? Half::kAm : ConsumeWord(words.pm) ? Half::kPm : Half::kNone;
      if (half_ != Half::kNone) return true;
    }
    if (namedMonth_ != 0 || DatePieces() == 3) return false;
    for (size_t month = 0; month < words.monthNames.size(); ++month) {
      if (ConsumeWord(words.monthNames[month]) || ConsumeWord(words.shortMonthNames[month])) {
        namedMonth_ = static_cast<int32_t>(month) + 1;
        return true;
      }
    }
    return false;
  }

  /// Steps over a sign that the locale writes with its dates, such as its word for "year".
  bool SkipDecoration() {
    const char16_t unit = rest_.front();
    // ASCII is left out because letters such as "y" in a pattern name fields and are not text that
    // a date would contain.
    return unit >= 0x80 &&
           (Contains(locale_.datePattern, unit) || Contains(locale_.timePattern, unit)) &&
           Consume(unit);
  }

  // Goes by the digits written, not the value: "49" is 2049 and "50" is 1950, but "0049" stays 49.
  static int32_t FullYear(Number year) {
    if (year.digits > 2) return year.value;
    return year.value + (year.value < 50 ? 2000 : 1900);
  }

  std::optional<int64_t> DayNumber() const {
    if (DatePieces() != 3) return std::nullopt;
    const TextView pattern = locale_.datePattern;
    const Number first = numbers_[0];
    const Number last = numbers_[numberCount_ - 1];
    // More than two digits mark the year at either end. When both ends are short, the locale's
    // pattern decides.
    const bool yearFirst =
        first.digits > 2 || (last.digits <= 2 && pattern.find(u'y') < pattern.find(u'd'));

    const int32_t year = FullYear(yearFirst ? first : last);
    int32_t month = namedMonth_;
    int32_t day = yearFirst ? last.value : first.value;
    if (month == 0) {
      month = numbers_[1].value;
      // Where only one order of day and month is possible, that one holds.
      const bool monthFirst = pattern.find(u'M') < pattern.find(u'd');
      // "11/13/2020" starts as day 11 of month 13 and is swapped in any locale, while "13/11/2020"
      // is never swapped. For "03/04/2020" the locale's order decides. After a leading year the
      // month comes first.
      if (!yearFirst && day <= 12 && (monthFirst || month > 12)) std::swap(day, month);
    }

    DATE date;
    const SYSTEMTIME fields{.wYear = static_cast<uint16_t>(year),
                            .wMonth = static_cast<uint16_t>(month),
                            .wDay = static_cast<uint16_t>(day)};
    if (!JoinDate(fields, &date)) return std::nullopt;
    // No time was set in the fields, so the date is a whole number and the cast loses nothing.
    return static_cast<int64_t>(date);
  }

  // Turns the hour into one of 24 by means of am and pm: 12 am is 0, 12 pm stays 12 and 1 pm is
  // 13. An hour above 12 is refused with am but kept as it is with pm.
  std::optional<int64_t> TimeOfDay() const {
    int32_t hour = time_->hour;
    if (hour >= 24 || (bareHour_ && half_ == Half::kNone)) return std::nullopt;
    if (half_ == Half::kAm && hour > 12) return std::nullopt;
    if (half_ == Half::kAm && hour == 12) hour = 0;
    if (half_ == Half::kPm && hour < 12) hour += 12;
    return hour * kMillisecondsPerHour + time_->minute * kMillisecondsPerMinute +
           time_->second * kMillisecondsPerSecond + time_->millisecond;
  }

  TextView rest_;
  const LocaleConventions& locale_;
  bool afterSeparator_ = true;

  std::array<Number, 3> numbers_;
  size_t numberCount_ = 0;
  int32_t namedMonth_ = 0;
  std::optional<Time> time_;
  bool bareHour_ = false;
  Half half_ = Half::kNone;
  ParsedDate result_;
};

}  // namespace

std::optional<ParsedDate> DatetimeFormat::DateStringToVariantDate(TextView text, LCID locale) {
  return DateParser(text, locale).Parse();
}

HRESULT VarDateFromStr(TextView text, LCID locale, uint32_t flags, DATE* date) {
  RETURN_IF_FAILED(ClearOut(date));
  const std::optional<ParsedDate> parsed = DatetimeFormat::DateStringToVariantDate(text, locale);
  // An offset of zero passes, so a text that ends in "Z" is accepted.
  if (!parsed || parsed->offsetMinutes != 0) return DISP_E_TYPEMISMATCH;

  using namespace DatetimeHelper;
  if (flags & VAR_DATEVALUEONLY) {
    return Answer(date, RoundOrTruncate(parsed->date, RoundOrTruncateType::kTruncateToDate));
  }
  return Answer(date, flags & VAR_TIMEVALUEONLY ? TimeOfDay(parsed->date, true) : parsed->date);
}

}  // namespace morvath
