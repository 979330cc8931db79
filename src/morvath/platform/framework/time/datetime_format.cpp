/*
 * Writes dates as text by splitting them into calendar fields and walking a pattern, either a
 * fixed ISO one or that of a locale. The public functions differ in which halves they write and in
 * what they answer for a date that can't be split. An offset from UTC is only written behind the
 * text and does not move the date.
 */
#include "morvath/platform/framework/time/datetime_format.h"

#include <algorithm>
#include <cstdlib>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/locale/locale_conventions.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath {
namespace {

// Fills the buffer from its end, where ten places hold the largest 32-bit number. `number` must
// not be negative. `digits` is a minimum: 7 with two digits gives "07", while 789 is not cut. The
// loop runs at least once, so zero gives a digit.
void AppendPadded(String& text, int32_t number, size_t digits) {
  char16_t buffer[10];
  char16_t* first = std::end(buffer);
  do {
    *--first = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number > 0);
  const auto length = static_cast<size_t>(std::end(buffer) - first);
  text.append(std::max(digits, length) - length, u'0').append(first, length);
}

void AppendField(String& text, char16_t letter, size_t width, const SYSTEMTIME& fields,
                 const LocaleConventions& conventions) {
  switch (letter) {
    case u'y':
      // The year has at least four digits whatever the width, so a single "y" is enough in a
      // pattern.
      return AppendPadded(text, fields.wYear, 4);
    case u'M':
      return AppendPadded(text, fields.wMonth, width);
    case u'd':
      return AppendPadded(text, fields.wDay, width);
    case u'H':
    case u'k':
      return AppendPadded(text, fields.wHour, width);
    case u'h':
    case u'K':
      // Maps the hour to 1 to 12: 0 gives 12, 12 stays 12 and 13 gives 1.
      return AppendPadded(text, (fields.wHour + 11) % 12 + 1, width);
    case u'm':
      return AppendPadded(text, fields.wMinute, width);
    case u's':
      return AppendPadded(text, fields.wSecond, width);
    case u'a':
    case u'B':
      text += fields.wHour < 12 ? conventions.am : conventions.pm;
  }
}

// Reads a run of the same letter as one field whose width is the run's length. Other units are
// copied, and so are letters between apostrophes, as the "T" in the ISO pattern is; the
// apostrophes themselves are not written.
void AppendByPattern(String& text, TextView pattern, const SYSTEMTIME& fields,
                     const LocaleConventions& conventions) {
  bool quoted = false;
  while (!pattern.empty()) {
    const char16_t unit = pattern.front();
    size_t length = 1;
    if (unit == u'\'') {
      quoted = !quoted;
    } else if (quoted || !IsAsciiLetter(unit)) {
      text += unit;
    } else {
      // A run that reaches the end of the pattern gives npos, which is cut to the units that
      // remain.
      length = std::min(pattern.find_first_not_of(unit), pattern.size());
      AppendField(text, unit, length, fields, conventions);
    }
    pattern.remove_prefix(length);
  }
}

String LocaleText(const SYSTEMTIME& fields, LCID locale, bool withDate, bool withTime) {
  const LocaleConventions& conventions = ConventionsOf(locale);
  String text;
  if (withDate) AppendByPattern(text, conventions.datePattern, fields, conventions);
  if (withDate && withTime) text += u' ';
  if (withTime) AppendByPattern(text, conventions.timePattern, fields, conventions);
  return text;
}

// Ignores milliseconds, which the locale's text can't show anyway.
bool IsMidnight(const SYSTEMTIME& fields) {
  return fields.wHour == 0 && fields.wMinute == 0 && fields.wSecond == 0;
}

// Adds the parts before taking the sign, so that it is written once: -5 hours and -30 minutes make
// -330, written as "-05:30". The sum is made in 64 bits, where the multiplication can't overflow.
void AppendOffset(String& text, int32_t hours, int32_t minutes) {
  const int64_t offset = int64_t{hours} * 60 + minutes;
  AppendFormat(text, u"%c%02d:%02d", offset < 0 ? u'-' : u'+', std::abs(offset) / 60,
               std::abs(offset) % 60);
}

}  // namespace

namespace DatetimeFormat {

String VariantDateToDateStringISO(DATE date, bool dateOnly, bool timeOnly) {
  SYSTEMTIME fields;
  if (!SplitDate(date, &fields)) return {};

  // `dateOnly` wins when both flags are set.
  const TextView pattern = dateOnly ? u"y-MM-dd" : timeOnly ? u"HH:mm:ss" : u"y-MM-dd'T'HH:mm:ss";
  String text;
  // Room for the longest usual form, including an offset that a caller may append.
  text.reserve(sizeof "2020-11-13T12:34:56.789+02:00");
  AppendByPattern(text, pattern, fields, ConventionsOf(LOCALE_INVARIANT));
  if (!dateOnly && fields.wMilliseconds != 0) {
    text += u'.';
    // Padded to three digits because it is a fraction: 5 milliseconds must read ".005", not ".5".
    AppendPadded(text, fields.wMilliseconds, 3);
  }
  return text;
}

String VariantTimestampOffsetToDateStringISO(DATE date, int32_t offsetHours,
                                             int32_t offsetMinutes) {
  String text = VariantDateToDateStringISO(date);
  // An empty text means that the date was invalid, and must not turn into a lone offset.
  if (!text.empty()) AppendOffset(text, offsetHours, offsetMinutes);
  return text;
}

String ISODateStringToDateString(TextView isoText) {
  String text = isoText;
  text.Replace(u'T', u' ');
  return text;
}

String VariantDateToDateString(DATE date, LCID locale) {
  SYSTEMTIME fields;
  return SplitDate(date, &fields) ? LocaleText(fields, locale, true, false) : String();
}

String VariantDateToTimeString(DATE date, LCID locale) {
  SYSTEMTIME fields;
  return VariantTimeToSystemTime(date, &fields) ? LocaleText(fields, locale, false, true)
                                                : String();
}

String VariantTimestampOffsetToDateString(DATE date, int32_t offsetHours, int32_t offsetMinutes,
                                          LCID locale) {
  SYSTEMTIME fields;
  if (!VariantTimeToSystemTime(date, &fields)) return {};
  String text = LocaleText(fields, locale, true, true) + u' ';
  AppendOffset(text, offsetHours, offsetMinutes);
  return text;
}

String VariantDateToDisplayString(DATE date, LCID locale) {
  SYSTEMTIME fields;
  if (!VariantTimeToSystemTime(date, &fields)) return u"<?>";
  return LocaleText(fields, locale, true, !IsMidnight(fields));
}

}  // namespace DatetimeFormat

// VAR_DATEVALUEONLY is looked at first and so wins over VAR_TIMEVALUEONLY.
HRESULT VarBstrFromDate(DATE date, LCID locale, uint32_t flags, BSTR* text) {
  RETURN_IF_FAILED(ClearOut(text));
  SYSTEMTIME fields;
  if (!VariantTimeToSystemTime(date, &fields)) return E_INVALIDARG;
  if (flags & VAR_DATEVALUEONLY) return Answer(text, LocaleText(fields, locale, true, false));

  const bool timeOnly =
      (flags & VAR_TIMEVALUEONLY) || DayNumberOf(fields.wYear, fields.wMonth, fields.wDay) == 0;
  // The time is written when it stands alone, even at midnight; otherwise date 0 would give an
  // empty text.
  return Answer(text, LocaleText(fields, locale, !timeOnly, timeOnly || !IsMidnight(fields)));
}

}  // namespace morvath
