/*
 * Checks the small text and value helpers of the linear-referencing code by calling them with
 * literal inputs and comparing the results. Most helpers answer bad input with a fixed result,
 * such as an empty text, NaN or a zero GUID, and the tests pin these results as firmly as the good
 * ones. AppendOrderBy also throws an HRESULT. Two helpers keep state in an argument that the
 * caller passes in: MakeValidIdentifier grows its list of used names, and AppendOrderBy changes
 * the clause in place, so the order of the calls matters in their tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/linearref/definition/lrs_names.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/time/datetime_helper.h"

namespace morvath::VettorLocationReferencing {
namespace {

using namespace StringUtils;

// The input counts days from 1899-12-30, and its fraction is the time of day: 1.75 is one day
// later at three quarters of a day, so 18:00 on the 31st.
TEST(LrsNames, FormatsSqlDateTimeWithQuotesOrRefuses) {
  EXPECT_EQ(FormatSqlDateTime(0.0), u"'1899-12-30 00:00:00'");
  EXPECT_EQ(FormatSqlDateTime(0.5), u"'1899-12-30 12:00:00'");
  EXPECT_EQ(FormatSqlDateTime(1.75), u"'1899-12-31 18:00:00'");
  EXPECT_EQ(FormatSqlDateTime(DatetimeHelper::ToOADate(2020, 5, 1, 12, 0, 0, 0)),
            u"'2020-05-01 12:00:00'");
  // The last representable day, 9999-12-31, is 2958465, so 3000000 lies past it. The refusal is a
  // plain text without the quotes that surround a good date, not an exception.
  EXPECT_EQ(FormatSqlDateTime(3000000.0), u"Invalid DateTime");
  EXPECT_EQ(FormatSqlDateTime(std::nan("")), u"Invalid DateTime");
}

// The whole word must match, prefix included: "Feet" without its prefix and "qeltMeters " with a
// trailing space both fall to 0, the same answer as for an empty word.
TEST(LrsNames, ParsesUnitWordsWithoutRegardToCase) {
  const struct {
    const char16_t* word;
    int32_t code;
  } cases[] = {
      {u"QELTFEET", 3},        {u"qeltFeet", 3},   {u"Feet", 0},        {u"", 0},
      {u"qeltDecimeters", 12}, {u"qeltInches", 1}, {u"qeltMeters ", 0}, {u"qeltNauticalMiles", 6}};
  for (const auto& [word, code] : cases) EXPECT_EQ(ParseUnitsName(word), code) << ToUtf8(word);
}

// The rightmost dot, slash or backslash decides, whichever of them it is: "a/b.c" gives "c" and
// "x.y/z" gives "z". Outer spaces are dropped, and a name that ends in a separator gives an empty
// text.
TEST(LrsNames, TakesTheLastComponentOfAName) {
  const struct {
    const char16_t* name;
    const char16_t* bare;
  } cases[] = {{u"db.owner.Roads", u"Roads"},
               {u"D:\\data\\store\\Routes", u"Routes"},
               {u"a/b.c", u"c"},
               {u"owner.", u""},
               {u"  db.owner.Roads  ", u"Roads"},
               {u"", u""},
               {u"x.y/z", u"z"}};
  for (const auto& [name, bare] : cases) EXPECT_EQ(GetUnqualifiedName(name), bare) << ToUtf8(name);
}

/// An object that offers no copy.
class Uncloneable final : public Implements<IMAware> {
 public:
  HRESULT get_MAware(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT put_MAware(VARIANT_BOOL) override { return E_NOTIMPL; }
};

TEST(LrsNames, ClonesThroughIClone) {
  EXPECT_EQ(CloneObject(nullptr), nullptr);

  const auto plain = MakeObject<Uncloneable>();
  EXPECT_EQ(CloneObject(plain.Get()), nullptr);
  // The variable holds one reference, so a count of 2 here shows that the failed clone attempt
  // left no reference behind. The Release below takes this extra one back.
  EXPECT_EQ(plain->AddRef(), 2u);
  plain->Release();

  const auto point = CreateObject<IPoint>(kPointClass);
  ASSERT_TRUE(point);
  ASSERT_EQ(point->PutCoords(3, 4), S_OK);
  const IPointPtr copy(CloneObject(point.Get()));
  ASSERT_TRUE(copy);
  // A different address with equal coordinates tells a real copy from the same object handed back.
  EXPECT_NE(copy.Get(), point.Get());
  double x = 0, y = 0;
  ASSERT_EQ(copy->QueryCoords(&x, &y), S_OK);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
}

// Spaces and signs are stripped before names are compared, and the list keeps the upper-case form,
// while the result keeps the caller's case. "route id 2" becomes "routeid2", finds ROUTEID2 taken
// and gets the suffix _1; "route-id-2" finds both taken and gets _2.
TEST(StringUtils, MakesIdentifiersUniqueOnTheCleanedName) {
  std::vector<String> used;
  EXPECT_EQ(MakeValidIdentifier(used, u"Route Id 2"), u"RouteId2");
  EXPECT_EQ(MakeValidIdentifier(used, u"route id 2"), u"routeid2_1");
  EXPECT_EQ(MakeValidIdentifier(used, u"route-id-2"), u"routeid2_2");
  EXPECT_EQ(used, (std::vector<String>{u"ROUTEID2", u"ROUTEID2_1", u"ROUTEID2_2"}));
  // A name of signs alone cleans to an empty text, which counts as used from then on, so the next
  // such name becomes "_1".
  EXPECT_EQ(MakeValidIdentifier(used, u"$%&"), u"");
  EXPECT_EQ(MakeValidIdentifier(used, u"!"), u"_1");
}

TEST(StringUtils, ConvertsValuesWithoutFailing) {
  EXPECT_EQ(VariantToString(Variant::Null()), u"");
  EXPECT_EQ(VariantToString(Variant()), u"");
  EXPECT_EQ(VariantToString(Variant(int32_t{5})), u"5");
  EXPECT_EQ(VariantToString(Variant(u"Main St")), u"Main St");

  // Widening 0.1f to double would give about 0.100000001490116, so equality with 0.1 needs a
  // conversion that keeps the float's short decimal value.
  EXPECT_EQ(VariantToDouble(Variant(0.1f)), 0.1);
  EXPECT_EQ(VariantToDouble(Variant(2.5)), 2.5);
  EXPECT_EQ(VariantToDouble(Variant(u"12.25")), 12.25);
  EXPECT_TRUE(std::isnan(VariantToDouble(Variant(u"abc"))));
  EXPECT_TRUE(std::isnan(VariantToDouble(Variant::Null())));
  EXPECT_TRUE(std::isnan(VariantToDouble(Variant())));
  EXPECT_EQ(VariantToDouble(Variant(int32_t{7})), 7);
  // A Variant holds true as VARIANT_TRUE, which is -1, and the conversion keeps that number.
  EXPECT_EQ(VariantToDouble(Variant(true)), -1);

  const GUID id = NewGuid();
  EXPECT_EQ(VariantToGuid(Variant(GuidToText(id))), id);
  EXPECT_EQ(VariantToGuid(Variant(int32_t{1})), GUID{});
  EXPECT_EQ(VariantToGuid(Variant(u"not a guid")), GUID{});
  EXPECT_EQ(GuidToString(GUID{}), u"{00000000-0000-0000-0000-000000000000}");
}

TEST(StringUtils, WritesDatesAsText) {
  // Date 0 is written as the word NULL, although FormatSqlDateTime formats the same value as a
  // real day.
  EXPECT_EQ(BString::Adopt(DateToText(0.0)).View(), u"NULL");
  EXPECT_EQ(BString::Adopt(DateToText(3000000.0)).View(), u"<?>");
  // The earliest valid date is -657434, the first day of the year 100, so this one is a day too
  // early.
  EXPECT_EQ(BString::Adopt(DateToText(-657435.0)).View(), u"<?>");
  const String midnight(
      BString::Adopt(DateToText(DatetimeHelper::ToOADate(2021, 3, 1, 0, 0, 0, 0))));
  const String noon(BString::Adopt(DateToText(DatetimeHelper::ToOADate(2021, 3, 1, 12, 30, 0, 0))));
  EXPECT_FALSE(midnight.empty());
  EXPECT_EQ(midnight.Find(u' '), -1);  // no time part at midnight
  // The date format is not spelled out here; the test asks just that the text with a time starts
  // with the text without one, and that more than a single separator follows.
  EXPECT_EQ(noon.Left(midnight.GetLength()), midnight);
  EXPECT_GT(noon.GetLength(), midnight.GetLength() + 1);
}

// The name is tried before the type: OBJECTID wins even over TEXT, and a name holding "date"
// counts when the type is TEXT, in either case. Otherwise the type decides, and one that is not
// recognized, such as BIGINT or an empty type, is read as text.
TEST(StringUtils, TellsTheKindOfAStagedColumn) {
  const struct {
    const char16_t* name;
    const char16_t* type;
    int32_t kind;
  } cases[] = {
      {u"OBJECTID", u"TEXT", kColumnKindObjectId},
      {u"objectid", u"INTEGER", kColumnKindObjectId},
      {u"UpdateDate", u"TEXT", kColumnKindDate},
      {u"fromdate", u"text", kColumnKindDate},
      // A field whose name holds "date" but that is no text keeps its type's kind.
      {u"UpdatedBy", u"INTEGER", kColumnKindInteger},
      {u"Validated", u"REAL", kColumnKindDouble},
      {u"UpdatedBy", u"VARCHAR", kColumnKindText},
      {u"Name", u"TEXT", kColumnKindText},
      {u"Name", u"nvarchar(50)", kColumnKindText},
      {u"Shape", u"BLOB", kColumnKindBlob},
      {u"Length", u"REAL", kColumnKindDouble},
      {u"Length", u"DOUBLE", kColumnKindDouble},
      {u"Id", u"INTEGER PRIMARY KEY", kColumnKindInteger},
      {u"Code", u"SMALLINT", kColumnKindInteger},
      {u"Big", u"BIGINT", kColumnKindText},
      {u"Untyped", u"", kColumnKindText},
  };
  for (const auto& [name, type, kind] : cases) {
    EXPECT_EQ(ColumnKindFromSqlType(name, type), kind) << ToUtf8(name) << " " << ToUtf8(type);
  }
}

TEST(StringUtils, AppendsOrderByOnlyInTheLocalStore) {
  String clause = u"1 = 1 ";
  AppendOrderBy(clause, kOrderInLocalStore, u"RID");
  EXPECT_EQ(clause, u"1 = 1 ORDER BY RID");

  String unchanged = u"1 = 1 ";
  // An empty column name and an order kind that is not known, here 7, leave the clause as it was
  // without an error.
  AppendOrderBy(unchanged, kOrderInLocalStore, u"");
  AppendOrderBy(unchanged, 7, u"RID");
  EXPECT_EQ(unchanged, u"1 = 1 ");

  EXPECT_THROW(AppendOrderBy(unchanged, kOrderInWorkspace, u"RID"), HRESULT);
  // An empty clause is refused, because ORDER BY would then have no condition to follow.
  String empty;
  EXPECT_THROW(AppendOrderBy(empty, kOrderInLocalStore, u"RID"), HRESULT);
}

TEST(StringUtils, ReplacesTheLastComma) {
  String number = u"1,234,5";
  ReplaceLastComma(number);
  EXPECT_EQ(number, u"1,234.5");
  String plain = u"12";
  ReplaceLastComma(plain);
  EXPECT_EQ(plain, u"12");
}

}  // namespace
}  // namespace morvath::VettorLocationReferencing
