/*
 * Fixes how names are compared, hashed, edited, split into tokens and wrapped in GUID braces. The
 * comparison tests hold CompareFoldCase2 and ihash to one agreement: names that compare as equal
 * must also hash alike. Tables of cases cover the edges, and a loop over random strings checks
 * both functions against plain comparison of lower-case copies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "morvath/core/names/guid_braces.h"
#include "morvath/core/names/name_comparison.h"
#include "morvath/core/names/name_maps.h"
#include "morvath/core/names/text_editing.h"
#include "morvath/platform/com/bstring.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;
using namespace KIVReplicationUtil;
using Texts = std::vector<String>;

// Half a surrogate pair is no code point, so joining one of these to a name makes ill-formed
// UTF-16.
const String kHighSurrogate(1, 0xD800);
const String kLowSurrogate(1, 0xDC00);
const String kZero(1, 0);

TEST(NameComparison, SameNamesCompareAndHashEqual) {
  // The last two rows show broken surrogates: one at the end of a name equals any other there, and
  // a high one takes the next unit with it, so that the x vanishes and the pair counts as a zero
  // unit before abcd.
  const std::pair<String, String> cases[] = {
      {u"", u""},
      {u"Parcels", u"PARCELS"},
      {u"ΣΣ", u"σς"},
      {u"\u00B5", u"\u03BC"},
      {u"\u212Aelvin_scale", u"kELVIN_SCALE"},
      {u"abc\U00010400de", u"ABC\U00010428DE"},
      {u"name" + kLowSurrogate, u"NAME" + kHighSurrogate},
      {kHighSurrogate + u"xabcd", kZero + u"ABCD"},
  };
  for (const auto& [a, b] : cases) {
    EXPECT_EQ(CompareFoldCase2(a, b), 0) << a;
    EXPECT_EQ(ihash()(a), ihash()(b)) << a;
  }
  // A null pointer compares like empty text.
  EXPECT_EQ(CompareFoldCase(nullptr, u""), 0);
}

TEST(NameComparison, OrdersByFoldedCodePoints) {
  // Folding goes to lower case, which puts _ (0x5F) before a (0x61); upper case would turn them
  // round. The last name folds to U+10428 and so follows U+FF41, although its first UTF-16 unit,
  // 0xD801, is the smaller number.
  const Texts ascending = {u"", u"_", u"ab", u"ABC", u"abD", u"é", u"\uFF21", u"\U00010400"};
  for (size_t i = 0; i < ascending.size(); ++i) {
    for (size_t j = 0; j < ascending.size(); ++j) {
      // The difference is -1, 0 or 1, so the function must return exactly these and not just the
      // right sign: i = 2 and j = 5 expect -1.
      EXPECT_EQ(CompareFoldCase2(ascending[i], ascending[j]), (i > j) - (i < j)) << i << ' ' << j;
    }
  }
}

TEST(NameComparison, AgreesWithComparingLowerCaseCopies) {
  // The letters at the ends of the alphabet, their neighbours, and one beyond ASCII.
  constexpr std::u16string_view kUnits = u"@AZ[`az{\x7F\u00C9\u00E9";
  // The fixed seed gives the same strings on each run, so a failure can be repeated.
  std::mt19937 random(1);
  for (int round = 0; round < 5000; ++round) {
    String a(random() % 14, u'a');
    for (char16_t& unit : a) unit = kUnits[random() % kUnits.size()];
    // The string a has at most 13 units, so b is sometimes a shorter prefix and often the whole of
    // a in the other case; the next line may then change one unit.
    String b = ToUpper(a).Left(static_cast<int32_t>(random() % 30));
    b.SetAt(static_cast<int32_t>(random() % 14), kUnits[random() % kUnits.size()]);

    // This serves as a reference because kUnits holds no surrogates: the order of units is then
    // the order of code points.
    const int order = ToLower(a).compare(ToLower(b));
    ASSERT_EQ(CompareFoldCase2(a, b), std::clamp(order, -1, 1)) << a << ' ' << b;
    ASSERT_EQ(ihash()(a) == ihash()(b), order == 0) << a << ' ' << b;
  }
}

TEST(NameComparison, HashValuesAreFixed) {
  // A changed algorithm could still hash equal names alike and pass the tests above; these literal
  // values would catch it.
  EXPECT_EQ(ihash()(u""), 0u);
  EXPECT_EQ(ihash()(u"aBc"), 0x8E43945ECEC4DABE);
  EXPECT_EQ(ihash()(u"ABcd"), 0xC4D8F2EBA9490B38);
  EXPECT_EQ(ihash()(u"abcdE"), 0xA8191859341E2041);
  EXPECT_EQ(tuple_hash()(std::pair<uint32_t, uint64_t>(1, 2)), 0x30B3FC98529BF99Eu);
}

TEST(NameComparison, MapsKeepTheFirstSpelling) {
  NameMap<int> ids{{u"Roads\U00010400", 1}};
  // Both spellings fold alike, so this reaches the entry already there and leaves its key as first
  // written.
  ids[u"ROADS\U00010428"] = 2;
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids.find(BString(u"roads\U00010428"))->first, u"Roads\U00010400");
  // The later a equals A and is dropped, and the rest sort without regard to case.
  EXPECT_EQ(Join(SortedNameSet{u"b", u"C", u"A", u"a"}, u""), u"AbC");
}

TEST(TextEditing, ChangesCaseUnitByUnit) {
  const struct {
    String text, upper, lower;
  } cases[] = {
      {u"straße", u"STRAßE", u"straße"},
      {u"Ǆemal", u"ǄEMAL", u"ǆemal"},
      {u"\U00010428x", u"\U00010428X", u"\U00010428x"},  // surrogates stay as they are
  };
  for (const auto& [text, upper, lower] : cases) {
    // The lower-case text is made from the upper-case result, not from the original, so each row
    // is also a round trip. Mapping unit by unit keeps the length, which is why ß does not become
    // SS.
    String changed = text;
    ToUpperIcu(changed);
    EXPECT_EQ(changed, upper);
    ToLowerIcu(changed);
    EXPECT_EQ(changed, lower);
  }
  // The overload for one char32_t sees the whole code point, so it changes a letter that stays as
  // it is when stored as two surrogates in a String.
  EXPECT_EQ(ToUpperIcu(char32_t{0x10428}), char32_t{0x10400});
  EXPECT_EQ(ToLowerIcu(char32_t{U'Σ'}), char32_t{U'σ'});
}

TEST(TextEditing, FindReplaceIgnoresAsciiCaseAndNeverRescans) {
  const struct {
    String text, sought, replacement;
    int32_t maxCount;
    String expected;
  } cases[] = {
      {u"SUM($Shape_Area$)", u"$shape_area$", u"Shape_Area", -1, u"SUM(Shape_Area)"},
      {u"aAa", u"a", u"aa", -1, u"aaaaaa"},
      {u"aAa", u"A", u"", 1, u"Aa"},
      {u"aAa", u"a", u"b", 0, u"aAa"},
      {u"aAa", u"", u"b", -1, u"aAa"},
      {u"É", u"é", u"e", -1, u"É"},
  };
  // The row is copied, not bound by reference, because FindReplace edits its text in place. A
  // count of -1 sets no limit and 0 replaces nothing. With a replaced by aa, three matches give
  // six letters; searching the inserted text again would never end.
  for (auto [text, sought, replacement, maxCount, expected] : cases) {
    FindReplace(text, sought, replacement, maxCount);
    EXPECT_EQ(text, expected);
  }
}

TEST(TextEditing, TokenizeHonoursQuotes) {
  const struct {
    const char16_t* text;
    bool trim, skipEmpty;
    Texts tokens;
  } cases[] = {
      {u"a,'b,c',,d", false, false, {u"a", u"b,c", u"", u"d"}},
      {u"a,'b,c',,d", false, true, {u"a", u"b,c", u"d"}},
      {u"x''y", false, false, {u"x'y"}},
      {u"a,'b,c", false, false, {u"a", u"b,c"}},
      {u" a , ,b ", true, true, {u"a", u"b"}},
      {u"", false, false, {u""}},
      {u"", false, true, {}},
  };
  // A separator between quotes belongs to the token, a doubled quote stands for one, and an
  // unclosed quote runs to the end. Trimming comes before the test for emptiness, so a token of
  // one space is skipped. Empty text is one empty token unless empty ones are skipped.
  for (const auto& [text, trim, skipEmpty, tokens] : cases) {
    EXPECT_EQ(Tokenize(text, u',', u'\'', trim, skipEmpty), tokens) << ToUtf8(text);
  }
}

TEST(GuidBraces, AreAddedRemovedAndRecognised) {
  const struct {
    const char16_t *text, *added, *removed;
    HRESULT result;
    VARIANT_BOOL flag;
  } cases[] = {
      {u"ab", u"{ab}", u"ab", S_OK, VARIANT_FALSE},
      {u"{ab}", u"{ab}", u"ab", S_OK, VARIANT_TRUE},
      {u"a{b}", u"a{b}", u"a{b}", S_OK, VARIANT_FALSE},
      {u"{}", u"{}", u"{}", S_OK, VARIANT_TRUE},
      {u"{a}b", u"{a}b", u"a}", S_OK, VARIANT_TRUE},
      {nullptr, u"{}", u"", E_INVALIDARG, 5},
  };
  for (const auto& expected : cases) {
    BString added, removed;
    // The value 5 is neither VARIANT_TRUE nor VARIANT_FALSE, so it shows whether the call wrote
    // the flag; for null text it must stay.
    VARIANT_BOOL flag = 5;
    EXPECT_EQ(AddGUIDBraces(expected.text, &added), S_OK);
    EXPECT_EQ(RemoveGUIDBraces(expected.text, &removed), S_OK);
    EXPECT_EQ(HasGUIDBraces(expected.text, &flag), expected.result);
    EXPECT_EQ(added, expected.added);
    EXPECT_EQ(removed, expected.removed);
    EXPECT_EQ(flag, expected.flag) << added;
  }
}

TEST(GuidBraces, EitherFormGivesTheGuid) {
  constexpr GUID kGuid = "{7B0E6C11-52A9-4F03-B8D7-90C4A1E35F28}"_guid;
  BString text;
  ASSERT_EQ(GUIDToString(kGuid, &text), S_OK);
  EXPECT_EQ(StringToGUID(text), kGuid);
  EXPECT_EQ(StringToGUID(RemoveGUIDBraces(text)), kGuid);
  // Text that is no GUID gives GUID_NULL instead of an error, so callers have to compare the
  // result with it.
  EXPECT_EQ(StringToGUID(u"replica"), GUID_NULL);
}

}  // namespace
}  // namespace morvath
