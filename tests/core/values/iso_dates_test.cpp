// The ISO shapes of date-only, time-only and timestamp-offset texts, and the texts of such values.

#include <gtest/gtest.h>

#include "morvath/core/values/date_texts.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/platform/framework/time/datetime_helper.h"

namespace morvath {
namespace {

using KivCoreUtil::ValidateISOFormat;
using KivCoreUtil::VariantDateOrTimestampOffsetToISO;

// The pattern is checked, not the calendar, so 2023-13-45 passes. Blanks around the text are
// ignored, but digits must be padded: 2023-4-5 fails. A time needs its seconds, and a point must
// be followed by a digit. A timestamp with offset needs a capital T and either a capital Z or a
// signed offset with a colon, so +02:00 passes and +0200 does not. The plain date type has no
// accepted shape here, and even 2023-04-05 is refused for it.
TEST(IsoDates, OnlyTheShapeOfTheTextCounts) {
  const struct {
    const char16_t* text;
    qeltFieldType type;
    bool valid;
  } cases[] = {
      {u"2023-04-05", qeltFieldTypeDateOnly, true},
      {u"  2023-04-05 \t", qeltFieldTypeDateOnly, true},
      {u"2023-13-45", qeltFieldTypeDateOnly, true},
      {u"2023-4-5", qeltFieldTypeDateOnly, false},
      {u"2023-04-05x", qeltFieldTypeDateOnly, false},
      {u"12:30:00", qeltFieldTypeTimeOnly, true},
      {u"12:30:00.1234567", qeltFieldTypeTimeOnly, true},
      {u"12:30:00.", qeltFieldTypeTimeOnly, false},
      {u"12:30", qeltFieldTypeTimeOnly, false},
      {u"2023-04-05T12:30:00Z", qeltFieldTypeTimestampOffset, true},
      {u"2023-04-05T12:30:00.5+02:00", qeltFieldTypeTimestampOffset, true},
      {u"2023-04-05T12:30:00-07:00", qeltFieldTypeTimestampOffset, true},
      {u"2023-04-05T12:30:00", qeltFieldTypeTimestampOffset, false},
      {u"2023-04-05 12:30:00Z", qeltFieldTypeTimestampOffset, false},
      {u"2023-04-05T12:30:00z", qeltFieldTypeTimestampOffset, false},
      {u"2023-04-05T12:30:00+0200", qeltFieldTypeTimestampOffset, false},
      {u"2023-04-05", qeltFieldTypeDate, false},
  };
  for (const auto& [text, type, valid] : cases) {
    EXPECT_EQ(ValidateISOFormat(text, type), valid) << ToUtf8(text) << " " << type;
  }
}

// The requested type picks the part of the value: the same moment gives 2023-04-05 as a date and
// 12:30:00 as a time.
TEST(IsoDates, ValuesGiveTheirOwnHalf) {
  const DATE at = DatetimeHelper::ToOADate(2023, 4, 5, 12, 30, 0, 0);
  auto [date, dateResult] =
      VariantDateOrTimestampOffsetToISO(Variant::Date(at), qeltFieldTypeDateOnly);
  EXPECT_EQ(dateResult, S_OK);
  EXPECT_EQ(date.AsString(), u"2023-04-05");
  auto [time, timeResult] =
      VariantDateOrTimestampOffsetToISO(Variant::Date(at), qeltFieldTypeTimeOnly);
  EXPECT_EQ(timeResult, S_OK);
  EXPECT_EQ(time.AsString(), u"12:30:00");
  const Variant timestamp(MakeTimestampOffset(at, 120).Get());
  auto [offset, offsetResult] =
      VariantDateOrTimestampOffsetToISO(timestamp, qeltFieldTypeTimestampOffset);
  EXPECT_EQ(offsetResult, S_OK);
  // Checks just the shape, so the test does not settle how the offset of 120 affects the clock
  // time in the text.
  EXPECT_TRUE(ValidateISOFormat(offset.AsString(), qeltFieldTypeTimestampOffset))
      << ToUtf8(offset.AsString());
  for (qeltFieldType type : {qeltFieldTypeDateOnly, qeltFieldTypeTimestampOffset}) {
    EXPECT_EQ(VariantDateOrTimestampOffsetToISO(Variant::Null(), type).second, S_FALSE);
  }
  // A plain date carries no offset, so it is answered like a null. S_FALSE counts as success, so
  // callers must compare with S_OK to know there is a text.
  EXPECT_EQ(
      VariantDateOrTimestampOffsetToISO(Variant::Date(at), qeltFieldTypeTimestampOffset).second,
      S_FALSE);
}

}  // namespace
}  // namespace morvath
