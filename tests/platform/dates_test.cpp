/*
 * Checks dates held as a double, in which the whole part counts days from 1899-12-30 and the
 * fraction is the time of day. Conversions to calendar fields, milliseconds since 1970 and ISO
 * text are compared with gmtime_r and with each other, and rounding is compared with splitting a
 * date and joining it again. The text tests then cover parsing, refusal and output by locale. Much
 * of the care goes to negative dates, whose fraction still runs forward in time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "morvath/platform/framework/time/datetime_helper.h"
#include "morvath/platform/framework/time/ole_date.h"

namespace morvath {
namespace {

using namespace DatetimeFormat;
using namespace DatetimeHelper;

constexpr LCID kGerman = 0x0407;
constexpr LCID kBritish = 0x0809;

String Iso(DATE date) { return VariantDateToDateStringISO(date); }

TEST(OleDate, CountsDaysFromDayZeroWithTheTimeAlwaysForward) {
  // In a negative date the size of the fraction is added to the day: -1.25 is day -1, 1899-12-29,
  // at 06:00. Thus -2.9999999999 is 1899-12-28 just before midnight and rounds to the 29th. The
  // day -657434 is the first in range, so -657434.75 is valid and -657435 is not. At the other end
  // 2958465.9999999995 stays at 23:59:59.999, as the next midnight is out of range.
  const struct {
    DATE date;
    const char16_t* iso;
  } cases[] = {
      {0, u"1899-12-30T00:00:00"},
      {2.25, u"1900-01-01T06:00:00"},
      {61, u"1900-03-01T00:00:00"},
      {-1.25, u"1899-12-29T06:00:00"},
      {-0.5, u"1899-12-30T12:00:00"},
      {-109205, u"1601-01-01T00:00:00"},
      {-657434.75, u"0100-01-01T18:00:00"},
      {2958465.9999999995, u"9999-12-31T23:59:59.999"},
      {-2.9999999999, u"1899-12-29T00:00:00"},
      {-657435, u""},
      {2958466, u""},
      {NAN, u""},
  };
  for (const auto& [date, iso] : cases) EXPECT_EQ(Iso(date), String(iso)) << date;
}

TEST(OleDate, AgreesWithTheSystemCalendarAndRoundTrips) {
  // Milliseconds from 1970 to the start of the year 100 and to the last millisecond of 9999, the
  // two ends of the date range.
  constexpr int64_t kFirst = -59'011'459'200'000;
  constexpr int64_t kLast = 253'402'300'799'999;
  // A step is about 429.7 days, so the time of day shifts along with the date over some 8,400
  // samples.
  for (int64_t moment = kFirst; moment <= kLast; moment += 37'123'456'789) {
    // The remainder of a negative number is negative in C++, so it is brought into 0 to 999. For
    // -1 this gives 999, and the seconds become (-1 - 999) / 1000 = -1, rounded down as gmtime_r
    // needs.
    const int64_t milliseconds = (moment % 1000 + 1000) % 1000;
    const std::time_t seconds = (moment - milliseconds) / 1000;
    std::tm expected;
    gmtime_r(&seconds, &expected);

    const DATE date = ConvertFromJStime(moment);
    const SYSTEMTIME fields = FromOADate(date);
    ASSERT_EQ(
        std::tuple(fields.wYear, fields.wMonth, fields.wDay, fields.wDayOfWeek, fields.wHour,
                   fields.wMinute, fields.wSecond, fields.wMilliseconds),
        std::tuple(expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday, expected.tm_wday,
                   expected.tm_hour, expected.tm_min, expected.tm_sec, milliseconds));
    ASSERT_EQ(ConvertToJStime(date), moment);
    ASSERT_EQ(DateStringToVariantDate(Iso(date)).value().date, date) << Iso(date);
  }
}

TEST(OleDate, RoundsAndCarries) {
  const DATE late = ToOADate(2023, 12, 31, 23, 59, 59, 500);
  EXPECT_EQ(Iso(RoundOrTruncate(late, RoundOrTruncateType::kRoundToSecond)),
            u"2024-01-01T00:00:00");
  EXPECT_EQ(Iso(RoundOrTruncate(late, RoundOrTruncateType::kTruncateToDate)),
            u"2023-12-31T00:00:00");
  // 1e-9 of a day is about 0.09 ms, less than half a millisecond, so it is dropped.
  EXPECT_EQ(RoundOrTruncate(late + 1e-9, RoundOrTruncateType::kKeepMilliseconds), late);
  EXPECT_EQ(TimeOfDay(late, false), 0);
  EXPECT_EQ(TimeOfDay(-3.75, true), 0.75);
  // Month 14 of 2023 is February 2024, which has a 29th; hour 24 carries into 1 March and second
  // 60 into the next minute.
  EXPECT_EQ(Iso(ToOADate(2023, 14, 29, 24, 0, 60, 0)), u"2024-03-01T00:01:00");
  // Twelve hours before 06:00 on day 0 is 18:00 on day -1, written -1.75. Plain subtraction would
  // give -0.25, which is 06:00 on day 0.
  EXPECT_EQ(OffsetTimestamp(0.25, -12 * 60), -1.75);
  EXPECT_EQ(MillisecondsSinceDay111000(ToOADate(1000, 1, 1, 0, 0, 1, 5)), 1005);
  // -1.25 is 06:00 and -1.5 is noon of the same day, so the greater number is the earlier moment.
  EXPECT_LT(MillisecondsSinceDay111000(-1.25), MillisecondsSinceDay111000(-1.5));
}

/// What joining the fields that `split` gives for the date makes of it.
DATE JoinedAgain(DATE date, bool (*split)(DATE, SYSTEMTIME*)) {
  SYSTEMTIME fields;
  EXPECT_TRUE(split(date, &fields)) << date;
  DATE joined = 0;
  EXPECT_TRUE(JoinDate(fields, &joined)) << date;
  return joined;
}

// RoundToMillisecond must give the very same double as SplitDate followed by JoinDate, hence the
// exact comparisons.
TEST(OleDate, RoundsToTheMillisecondAsTheCalendarRoundTripDoes) {
  const auto throughCalendar = [](DATE date) { return JoinedAgain(date, SplitDate); };
  // Fractions on both sides of day 0, where dates run backwards, and the ends of the range.
  const DATE edges[] = {-657434.9999999,  -1.25, -1.0000000049, -1e-9, 0, 1e-9, 45291.99999999,
                        2958465.999999999};
  for (DATE date : edges) EXPECT_EQ(RoundToMillisecond(date), throughCalendar(date)) << date;
  for (DATE date = -657434.5; date < 2958466.0; date += 1234.5678901234) {
    ASSERT_EQ(RoundToMillisecond(date), throughCalendar(date)) << date;
  }
}

TEST(OleDate, RoundsToTheSecondAsTheCalendarRoundTripDoes) {
  // The same comparison to whole seconds, with VariantTimeToSystemTime doing the splitting.
  const auto throughCalendar = [](DATE date) { return JoinedAgain(date, VariantTimeToSystemTime); };
  // Half seconds either way on both sides of day 0, where dates run backwards, and the ends of the
  // range, where rounding up would leave it.
  const DATE edges[] = {-657434.9999999,
                        -657434.0,
                        -1.25,
                        -1.0 - 0.5 / 86400,
                        -1.0 - 0.4999 / 86400,
                        -1e-9,
                        0,
                        0.5 / 86400,
                        0.4999 / 86400,
                        45291.99999999,
                        2958465.9999,
                        2958465.999999999};
  // The edges go through the general RoundOrTruncate and the sweeps call RoundToSecond directly,
  // so both ways in are covered.
  for (DATE date : edges) {
    EXPECT_EQ(RoundOrTruncate(date, RoundOrTruncateType::kRoundToSecond), throughCalendar(date))
        << date;
  }
  for (DATE date = -657434.5; date < 2958466.0; date += 1234.5678901234) {
    ASSERT_EQ(RoundToSecond(date), throughCalendar(date)) << date;
  }
  // Steps of about 10.7 seconds across day 0, where -0.25 and 0.25 are the same moment and the
  // direction of the fraction changes.
  for (DATE date = -3; date < 3; date += 0.0001234567) {
    ASSERT_EQ(RoundToSecond(date), throughCalendar(date)) << date;
  }
}

TEST(DateText, ReadsIsoAndEverydayForms) {
  // Without a locale the month comes first, unless it cannot be one: 13/2/50 is 13 February.
  // Two-digit years turn at 50, so 49 is 2049 and 50 is 1950. A time alone falls on day 0, and
  // 23:59:59.99951 rounds up into the next year.
  const struct {
    const char16_t* text;
    const char16_t* iso;
    LCID locale = LOCALE_INVARIANT;
  } cases[] = {
      {u" 2020-11-13 ", u"2020-11-13T00:00:00"},
      {u"12:34:56.789", u"1899-12-30T12:34:56.789"},
      {u"2020-1-3 4:05", u"2020-01-03T04:05:00"},
      {u"2020-12-31T23:59:59.99951", u"2021-01-01T00:00:00"},
      {u"2020-11-13T12:34:56Z", u"2020-11-13T12:34:56+00:00"},
      {u"2020-11-13 12:34:56.5 -03:30", u"2020-11-13T12:34:56.500-03:30"},
      {u"2020-11-13T12:34-0015", u"2020-11-13T12:34:00-00:15"},
      {u"1/2/2020 12:05 am", u"2020-01-02T00:05:00"},
      {u"1/2/49 1 PM", u"2049-01-02T13:00:00"},
      {u"13/2/50", u"1950-02-13T00:00:00"},
      {u"November 13, 2020", u"2020-11-13T00:00:00"},
      {u"10:30 13-NOV-20", u"2020-11-13T10:30:00"},
      {u"1/2/2020", u"2020-02-01T00:00:00", kBritish},
      {u"2020-01-02", u"2020-01-02T00:00:00", kGerman},
      {u"3. März 2020", u"2020-03-03T00:00:00", kGerman},
  };
  for (const auto& [text, iso, locale] : cases) {
    const std::optional<ParsedDate> parsed = DateStringToVariantDate(text, locale);
    ASSERT_TRUE(parsed) << ToUtf8(text);
    // The offset is kept in minutes alone, -210 for -03:30, so that -00:15 keeps its sign although
    // its hours are 0. A Z counts as an offset of zero, which differs from having none.
    EXPECT_EQ(parsed->hasOffset
                  ? VariantTimestampOffsetToDateStringISO(parsed->date, 0, parsed->offsetMinutes)
                  : Iso(parsed->date),
              String(iso));
  }
}

TEST(DateText, RefusesWhatIsNoMoment) {
  // Plain numbers are no dates, and an hour needs minutes or an AM/PM mark. 24:00 is refused
  // although ToOADate carries hour 24, and the last text would round up beyond the year 9999.
  for (const char16_t* text : {u"",
                               u"soon",
                               u"42",
                               u"1.5",
                               u"PM",
                               u"2020-13-01",
                               u"2021-02-29",
                               u"0099-01-01",
                               u"12345-01-01",
                               u"2020--01-02",
                               u"-2020-01-02",
                               u"2020-01-02T",
                               u"2020-01-02 7",
                               u"24:00",
                               u"12:60",
                               u"12:30:61",
                               u"12:",
                               u"13:00 AM",
                               u"1:00 2:00",
                               u"2020-01-02 10:00+24:00",
                               u"2020-01-02 10:00Z 5",
                               u"2020-01-02 x",
                               u"9999-12-31 23:59:59.9999"}) {
    EXPECT_FALSE(DateStringToVariantDate(text)) << ToUtf8(text);
  }
  DATE date;
  // The only output is a DATE, with no room for the offset, so the text is refused instead of
  // losing it.
  EXPECT_EQ(VarDateFromStr(u"2020-01-02T10:00+02:00", 0, 0, &date), DISP_E_TYPEMISMATCH);
}

TEST(DateText, WritesInTheLocale) {
  const DATE date = ToOADate(2020, 2, 3, 13, 5, 9, 0);
  EXPECT_EQ(VariantDateToDisplayString(date, kLocaleEnglishUs), u"2/3/2020 1:05:09 PM");
  EXPECT_EQ(VariantDateToDisplayString(date, kGerman), u"3.2.2020 13:05:09");
  // At midnight the time is left out of the text.
  EXPECT_EQ(VariantDateToDisplayString(std::trunc(date), LOCALE_INVARIANT), u"02/03/2020");
  // A date below the range yields a marker, not an empty string as the ISO form does.
  EXPECT_EQ(VariantDateToDisplayString(-700000), u"<?>");
  // Hours and minutes of the offset both carry the sign.
  EXPECT_EQ(VariantTimestampOffsetToDateString(date, -3, -30, kBritish),
            u"03/02/2020 13:05:09 -03:30");
  EXPECT_EQ(VariantDateToDateStringISO(date, true, false), u"2020-02-03");
  EXPECT_EQ(VariantDateToDateStringISO(date, false, true), u"13:05:09");
  EXPECT_EQ(ISODateStringToDateString(Iso(date)), u"2020-02-03 13:05:09");
}

TEST(DateText, EachLocaleReadsWhatItWrites) {
  // Among them: Arabic, Bulgarian, Chinese, Finnish, Hungarian, Japanese, Korean and Thai.
  for (const LCID locale : {0x7F, 0x409, 0x407, 0x40C, 0x80A, 0x401, 0x402, 0x404, 0x804, 0x40B,
                            0x40E, 0x411, 0x412, 0x41E, 0x439, 0xC0C, 0x1009}) {
    // The fractions are exact in binary and fall on whole seconds, so text can hold them without
    // loss and the result may be compared exactly.
    for (const DATE date : {43864.5, 43864.0, 43864.75, -200000.25}) {
      BString text;
      DATE read;
      ASSERT_EQ(VarBstrFromDate(date, locale, 0, &text), S_OK);
      EXPECT_EQ(VarDateFromStr(text, locale, 0, &read), S_OK) << locale << ": " << text;
      EXPECT_EQ(read, date) << text;
    }
  }
}

TEST(Clock, TellsThePresentMoment) {
  const int64_t before = std::time(nullptr);
  const int64_t now = ConvertToJStime(UtcNow()) / 1000;
  EXPECT_GE(now, before);
  // The extra second leaves room for the two clocks to tick over at slightly different instants.
  EXPECT_LE(now, std::time(nullptr) + 1);
}

}  // namespace
}  // namespace morvath
