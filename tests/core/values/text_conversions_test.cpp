/*
 * Checks conversions between values and text: enum values and their XML names, string arrays and
 * delimited text, and dates written for display.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "morvath/core/persistence/enum_xml_text.h"
#include "morvath/core/values/delimited_text.h"
#include "morvath/core/values/lists.h"
#include "morvath/core/values/variant_text.h"
#include "support/errors.h"

namespace morvath {
namespace {

TEST(EnumXmlText, OnlyTransportTypesIgnoreCase) {
  EXPECT_EQ(ConvertGeometryTypeToXMLString(qeltGeometryType{9}), u"qeltGeometryMultiPatch");
  EXPECT_TRUE(ConvertGeometryTypeToXMLString(qeltGeometryType{6}).IsNull());
  // The enum value and the error share one return number. E_FAIL is negative, so it cannot be
  // mistaken for 4.
  EXPECT_EQ(ConvertXMLStringToGeometryType(u"qeltGeometryPolygon"), 4);
  EXPECT_EQ(ConvertXMLStringToGeometryType(u"qeltgeometrypolygon"), E_FAIL);
  EXPECT_EQ(ConvertXMLStringToSearchOrder(nullptr), E_FAIL);
  EXPECT_EQ(ConvertXMLStringToTransportType(u"qelttransporttypeembedded"), 1);
}

TEST(DelimitedText, LeavesOutEmptyElementsBothWays) {
  BString text;
  // The first empty element still brings its separator, but the later one leaves nothing, hence ";
  // b; d" and not "; b; ; d".
  const std::vector<TextView> elements = {u"", u"b", u"", u"d"};
  ASSERT_OK(FdaCoreUtil::StringArrayToString(MakeStringArray(elements), u"; ", &text));
  EXPECT_EQ(text, u"; b; d");
  EXPECT_EQ(FdaCoreUtil::StringArrayToString(MakeStringArray(), u"", &text), E_INVALIDARG);

  IStringArrayPtr array;
  std::vector<String> pieces;
  // Each character of u",;" separates on its own, and the space does not, so "b c" stays whole.
  ASSERT_OK(FdaCoreUtil::StringToStringArray(u"a; b c,,d", u",;", &array));
  ASSERT_OK(ReadAll(array, pieces));
  EXPECT_THAT(pieces, testing::ElementsAre(u"a", u"b c", u"d"));
  EXPECT_EQ(FdaCoreUtil::StringToStringArray(u"", u",", &array), E_INVALIDARG);
}

TEST(ChangeVariantType, WritesDatesForPeople) {
  // The time is left out at midnight, and 0.2 seconds past it still counts as midnight. Day 0.5 is
  // noon on the base date, 12/30/1899. Day -700000 lies before the year 100, where such dates
  // begin, and gives a placeholder.
  const std::pair<DATE, const char*> cases[] = {
      {44148, "11/13/2020"},
      {44148 + 0.2 / 86400, "11/13/2020"},
      {44148.5 + 1.0 / 86400, "11/13/2020 12:00:01.+PM"},
      {0.5, "12/30/1899 12:00:00.+PM"},
      {-200000, ".*/1352"},
      {-700000, "<\\?>"},
  };
  for (const auto& [date, pattern] : cases) {
    Variant text;
    ASSERT_OK(KivCoreUtil::ChangeVariantType(&text, Variant::Date(date), 1033, 0, VT_BSTR));
    EXPECT_THAT(ToUtf8(TextOf(text)), testing::MatchesRegex(pattern));
  }
}

}  // namespace
}  // namespace morvath
