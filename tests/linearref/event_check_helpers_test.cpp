/*
 * Checks two helpers of the event checks: the one that writes a date as locale text, against the
 * platform's own formatting, and the one that makes an empty polyline.
 */
#include "morvath/linearref/eventchecks/event_check_helpers.h"

#include <gtest/gtest.h>

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/framework/locale/locale_id.h"
#include "morvath/platform/framework/time/datetime_format.h"
#include "support/errors.h"

namespace morvath {
namespace {

String TextOfDate(DATE date) {
  BString text;
  EXPECT_OK(DateToLocaleText(date, 0, 0, &text));
  return String(text);
}

TEST(EventCheckHelpers, WriteDatesAsTheLocaleDoes) {
  const String midnight = TextOfDate(0.0);
  EXPECT_EQ(midnight, DatetimeFormat::VariantDateToDateString(0.0));
  EXPECT_FALSE(Contains(midnight, u':')) << "no time at midnight";
  const String noon = TextOfDate(2.5);
  EXPECT_EQ(noon, DatetimeFormat::VariantDateToDateString(2.5) + u" " +
                      DatetimeFormat::VariantDateToTimeString(2.5));
  // OLE dates run from -657434 (0100-01-01) to 2958465 (9999-12-31); these two lie one day outside
  // and give a placeholder, not an error.
  EXPECT_EQ(TextOfDate(2958466.0), u"<?>");
  EXPECT_EQ(TextOfDate(-657435.0), u"<?>");
  BString early;
  ASSERT_OK(VarBstrFromDate(-200000.0, LOCALE_USER_DEFAULT, 0, &early));
  EXPECT_EQ(TextOfDate(-200000.0), early.View());
  EXPECT_FALSE(early.empty());
  EXPECT_EQ(DateToLocaleText(1, 0, 0, nullptr), E_INVALIDARG);
}

TEST(EventCheckHelpers, MakeAnEmptyPolyline) {
  const IPolylinePtr line = CreateEmptyPolyline();
  ASSERT_TRUE(line);
  // Starts false so that only the call can make it true.
  VARIANT_BOOL empty = VARIANT_FALSE;
  ASSERT_OK(IGeometryPtr(line)->get_IsEmpty(&empty));
  EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace morvath
