/*
 * Covers the rules for names: which characters are allowed, how special field names are swapped in
 * expressions, how free file names are found and how names are sorted. Most tests run a table of
 * inputs through one function. The functions that edit their argument in place work on copies of
 * the table's entries.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "morvath/core/names/name_and_id.h"
#include "morvath/core/names/name_rewriting.h"
#include "morvath/core/names/name_validity.h"
#include "morvath/model/values/enum_bstr.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/os/file_system_path.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath::KivCoreUtil {
namespace {

using testing::ElementsAre;

TEST(NameValidity, EachRuleHasItsOwnCharacters) {
  const struct {
    const char16_t* name;
    bool valid, validByDefault, validForVersion;
  } cases[] = {
      {u"", false, false, false},       {u"a_1 b", true, true, true},
      {u"1a", false, true, true},       {u"a-b", false, false, true},
      {u" a", true, true, false},       {u"a\tb", true, false, false},
      {u"a\u00A0b", true, true, false}, {u"a\u3000", true, true, false},
      {u"it's", true, false, false},    {u"a.b", true, false, false},
  };
  for (const auto& [name, valid, validByDefault, validForVersion] : cases) {
    // The second argument lists characters barred anywhere and the third those barred at the
    // start, so "a-b" and "1a" fail here.
    EXPECT_EQ(IsValidName(name, u"-", u"123"), valid) << String(name);
    EXPECT_EQ(!HasInvalidChars(name), validByDefault) << String(name);
    EXPECT_EQ(!HasInvalidVersionNameChars(name), validForVersion) << String(name);
  }
  // A list passed by the caller replaces the default one, so the hyphen is accepted.
  EXPECT_FALSE(HasInvalidChars(u"a-b", u"+"));
}

TEST(NameValidity, CleaningForSQLiteKeepsTheLength) {
  const std::pair<String, String> cases[] = {
      {u"my-table #1", u"my_table__1"},
      {u"$Straße.道路\uE000→", u"$Straße.道路\uE000→"},
      {u"a😀\U00020000", u"a__\U00020000"},
  };
  // Each rejected UTF-16 unit becomes one underscore. The emoji is a surrogate pair and gives two,
  // while U+20000, also a pair, is kept whole.
  for (auto [name, cleaned] : cases) {
    PreValidateNameWithSQLiteWYXLogic(name);
    EXPECT_EQ(name, cleaned);
  }
}

TEST(SpecialFields, AreReplacedOnlyAsWholeIdentifiers) {
  // Names match in any case. Text in single quotes is left alone, even when the quote is never
  // closed. A name in double quotes is replaced only if it is the whole identifier, a doubled
  // quote being part of it, and an apostrophe inside double quotes starts no literal.
  const std::pair<String, String> cases[] = {
      {u"area>10 AND t.LEN()<Area", u"$Shape_Area$>10 AND t.$Shape_Length$<$Shape_Area$"},
      {u"area2 + my_area + größearea + xlen()", u"area2 + my_area + größearea + xlen()"},
      {u"'it''s area' = area || 'area", u"'it''s area' = $Shape_Area$ || 'area"},
      {u"\"it's area\" + \"AREA\"", u"\"it's area\" + \"$Shape_Area$\""},
      {u"\"x\"\"Area\" + 'it''s' || \"Area\"\"\"", u"\"x\"\"Area\" + 'it''s' || \"Area\"\"\""},
  };
  for (auto [expression, stored] : cases) {
    ReplaceSpecialFields(expression, u"Area", u"len()", true);
    EXPECT_EQ(expression, stored);
  }
  String stored = u"$shape_area$ / $Shape_Length$";
  // With false the markers are turned back into names. The length field has no name here, so its
  // marker stays.
  ReplaceSpecialFields(stored, u"Area", u"", false);
  EXPECT_EQ(stored, u"Area / $Shape_Length$");
}

struct FileNames final : Implements<IFileNames> {
  HRESULT Add(TextView path) override {
    // Keeps only the last part of the path, so the expectations do not depend on where the
    // temporary folder lies.
    names.push_back(FileSystemPath(path).GetFile());
    return S_OK;
  }
  HRESULT Next(BSTR*) override { return E_NOTIMPL; }
  HRESULT Reset() override { return E_NOTIMPL; }

  std::vector<String> names;
};

TEST(DestinationNames, OfTwoSourcesShareAFreeNumber) {
  const TempFolder folder;
  for (auto name : {u"a.shp.xml", u"b.dbf", u"b (1).dbf", u".hidden"}) {
    PutFileBytes(folder / name, "");
  }
  const auto namesFor = [&](TextView first, TextView second) {
    const auto list = MakeObject<FileNames>();
    EXPECT_OK(GenerateDestinationNames(FileSystemPath(first), FileSystemPath(second),
                                       FileSystemPath(folder.Path()), list));
    return list->names;
  };
  // Only the full name has to be free: b.dbf does not stand in the way of b.shp.
  EXPECT_THAT(namesFor(u"/from/b.shp", u""), ElementsAre(u"b.shp"));
  // The number goes before the first dot, but the dot that starts .hidden does not begin an
  // extension.
  EXPECT_THAT(namesFor(u"a.shp.xml", u".hidden"), ElementsAre(u"a (1).shp.xml", u".hidden (1)"));
  // The name b.shp is free by itself, yet it takes the number found for b.dbf so that the two stay
  // together.
  EXPECT_THAT(namesFor(u"b.shp", u"b.dbf"), ElementsAre(u"b (3).shp", u"b (3).dbf"));
}

TEST(NameAndId, OrdersByLowerCaseNameAndThenId) {
  std::vector<NameAndId> pairs = {{u"B", 1}, {u"a", 4}, {u"A", 3}, {u"_", 2}};
  std::ranges::sort(pairs, CompareNameThenID);
  using testing::Pair;
  // Lower case puts the underscore (0x5F) before a (0x61); upper case would put it after A (0x41).
  // The names A and a tie, so ids 3 and 4 decide.
  EXPECT_THAT(pairs, ElementsAre(Pair(u"_", 2), Pair(u"A", 3), Pair(u"a", 4), Pair(u"B", 1)));
}

}  // namespace
}  // namespace morvath::KivCoreUtil
