/*
 * Checks BString and Variant: who owns the held data, when two values are equal, and how one type
 * turns into another. Ownership is seen from outside, through a flag that an object clears when
 * destroyed and through addresses that must differ between copies. The conversion tables run on
 * copies, so the source can be compared with the outcome after a failure.
 */
#include "morvath/platform/com/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "morvath/platform/com/implements.h"

namespace morvath {
namespace {

using namespace std::literals;

struct IProbe : IUnknown {
  static constexpr GUID kId = "{6C1F0A52-3D7B-4E19-9A44-51B7E2C80D36}"_guid;
};

// Sets the caller's flag while it exists, which shows when the last reference is gone. It keeps a
// reference to the flag, so the flag has to outlive the object.
class Probe final : public Implements<IProbe> {
 public:
  explicit Probe(bool& alive) : alive_(alive) { alive_ = true; }
  ~Probe() override { alive_ = false; }

 private:
  bool& alive_;
};

TEST(BString, KnowsItsLengthAndTellsNullFromEmpty) {
  const BString text = u"a\0b"sv;
  const BString copy = text;
  // Three units of two bytes each: the zero in the middle counts as text and does not end it.
  EXPECT_EQ(SysStringByteLen(copy.Get()), 6u);
  EXPECT_EQ(copy, text);
  EXPECT_NE(copy.Get(), text.Get());
  EXPECT_NE(copy, u"a");
  EXPECT_EQ(BString::FromUtf8("é😀"), u"é😀");

  EXPECT_TRUE(BString(TextView()).IsNull());
  EXPECT_FALSE(BString(u"").IsNull());
  // A null string has no block, yet it compares equal to empty text; only IsNull tells them apart.
  EXPECT_EQ(BString(), u"");
}

TEST(Variant, OwnsWhatItHoldsAtAnyDepth) {
  bool alive = false;
  Variant inner = MakeObject<Probe>(alive);
  Variant outer = Variant::Array(std::vector<Variant>{inner, u"text", Variant::Bytes({})});
  Variant copy = outer;
  EXPECT_EQ(copy, outer);
  EXPECT_NE(TextOf(ElementsOf<VARIANT>(copy)[1]).data(),
            TextOf(ElementsOf<VARIANT>(outer)[1]).data());

  inner.Clear();
  // Puts 5 into outer, which gives up the array there and with it one hold on the probe.
  EXPECT_EQ(Answer(&outer, 5), S_OK);
  // The source lies inside the array that copy is about to give up, so the element has to be
  // secured before the array is freed.
  copy = ElementsOf<VARIANT>(copy)[0];
  EXPECT_TRUE(alive);
  EXPECT_TRUE(ObjectOf<IProbe>(copy));
  copy = Variant::Null();
  EXPECT_FALSE(alive);
}

TEST(Variant, CopiesWhatIsLentToIt) {
  std::vector<int64_t> ids{1, 2};
  const BorrowedArray lent{std::span(ids)};
  const Variant kept(static_cast<const VARIANT&>(lent));
  // Changes the lent memory after the copy was made; kept still has to show 1 and 2.
  ids[0] = 9;
  EXPECT_EQ(kept, Variant::Array(std::vector<int64_t>{1, 2}));
  EXPECT_NE(kept, Variant::Array(ids));
  // Asking for the wrong element type gives an empty range, not the same bytes read differently.
  EXPECT_TRUE(ElementsOf<int32_t>(kept).empty());

  int32_t number = 7;
  const VARIANT reference{.vt = VT_I4 | VT_BYREF, .byref = &number};
  EXPECT_EQ(Variant(reference), Variant(7));
  EXPECT_EQ(ToText(reference), u"7");
}

TEST(Variant, ALockedArrayIsNotDestroyed) {
  Variant value = Variant::Array(std::vector{1.5});
  VARIANT* const plain = std::addressof(value);
  {
    const SafeArray guard(value);
    // The guard holds a lock on the array, so clearing fails and the elements stay readable until
    // the guard goes out of scope.
    EXPECT_EQ(VariantClear(plain), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(guard.Elements<double>()[0], 1.5);
  }
  EXPECT_EQ(VariantClear(plain), S_OK);
}

TEST(Variant, EqualityNeedsTheSameType) {
  EXPECT_NE(Variant(1), Variant(int16_t{1}));
  // Both hold the number 1 as a double, and only the type sets them apart.
  EXPECT_NE(Variant(1.0), Variant::Date(1));
  EXPECT_NE(Variant(), Variant::Null());
  EXPECT_NE(Variant(u"a"), Variant(u"A"));
  EXPECT_EQ(Variant(0.0), Variant(-0.0));
  EXPECT_EQ(Variant::Null(), Variant::Null());
}

TEST(VariantConversion, GivesTheNearestValueOfTheType) {
  // Halves go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and -2.5 gives -2. The text
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so integers in text must not pass
  // through one. Currency counts ten-thousandths, so -15000 is -1.5. In a date, 2.75 is day 2, 1
  // January 1900, plus three quarters of a day, 18:00.
  const struct {
    Variant source;
    Variant expected;
  } cases[] = {
      {0.5, 0},
      {1.5, 2},
      {-2.5, -2},
      {32767.49, int16_t{32767}},
      {-0x1p63, INT64_MIN},
      {u" 12.5 ", 12},
      {u"+1e3", int16_t{1000}},
      {u"9007199254740993", int64_t{9007199254740993}},
      {u"-9223372036854775808", INT64_MIN},
      {u"18446744073709551615", UINT64_MAX},
      {u"0.1", 0.1},
      {u"1e-999", 0.0},
      {true, -1},
      {0.25, true},
      {u"FALSE", false},
      {u"2", true},
      {Variant(), 0.0},
      {Variant(), u""},
      {true, u"-1"},
      {INT64_MAX, u"9223372036854775807"},
      {0.1 + 0.2, u"0.3"},
      {-0.0, u"0"},
      {1e20, u"1E+20"},
      {0.1f, u"0.1"},
      {VARIANT{.vt = VT_CY, .cyVal = {-15000}}, u"-1.5"},
      {VARIANT{.vt = VT_CY, .cyVal = {1000000}}, u"100"},
      {2, Variant::Date(2)},
      {Variant::Date(2.75), 3},
      {u"1900-01-01 18:00", Variant::Date(2.75)},
      {Variant::Date(2.75), u"01/01/1900 18:00:00"},
      {Variant::Date(2), u"01/01/1900"},
      {Variant::Date(0.5), u"12:00:00"},
  };
  for (const auto& [source, expected] : cases) {
    Variant value = source;
    EXPECT_EQ(value.TryChangeType(expected.vt), S_OK) << source;
    EXPECT_EQ(value, expected) << source;
  }
}

TEST(VariantConversion, AFailureLeavesTheValue) {
  // Rounding comes before the range check: 32767.5 becomes 32768 and no longer fits VT_I2. A
  // number out of range reports overflow, while text that is no number reports a type mismatch.
  // Day 2958466 is the first after the year 9999.
  const struct {
    Variant source;
    VARTYPE type;
    HRESULT result;
  } cases[] = {
      {32767.5, VT_I2, DISP_E_OVERFLOW},
      {-1, VT_UI1, DISP_E_OVERFLOW},
      {int64_t{1} << 31, VT_I4, DISP_E_OVERFLOW},
      {0x1p63, VT_I8, DISP_E_OVERFLOW},
      {u"-9223372036854775809", VT_I8, DISP_E_OVERFLOW},
      {u"1e999", VT_R8, DISP_E_OVERFLOW},
      {1e39, VT_R4, DISP_E_OVERFLOW},
      {2958466, VT_DATE, DISP_E_OVERFLOW},
      {Variant::Date(1e9), VT_BSTR, DISP_E_OVERFLOW},
      {u"", VT_I4, DISP_E_TYPEMISMATCH},
      {u"12 m", VT_R8, DISP_E_TYPEMISMATCH},
      {u"1,5", VT_R8, DISP_E_TYPEMISMATCH},
      {u"yes", VT_BOOL, DISP_E_TYPEMISMATCH},
      {u"42", VT_DATE, DISP_E_TYPEMISMATCH},
      {Variant::Null(), VT_BSTR, DISP_E_TYPEMISMATCH},
      {Variant::Bytes({}), VT_I4, DISP_E_TYPEMISMATCH},
      {1, VT_UNKNOWN, DISP_E_TYPEMISMATCH},
      {1, 99, DISP_E_BADVARTYPE},
  };
  for (const auto& [source, type, result] : cases) {
    Variant value = source;
    EXPECT_EQ(value.TryChangeType(type), result) << source;
    EXPECT_EQ(value, source);
  }
  // Not-a-number has no integer value, so the caller's fallback is returned.
  EXPECT_EQ(Variant(NAN).AsInt32(-7), -7);
}

TEST(VariantConversion, FollowsTheLocaleAndFlagsInText) {
  constexpr LCID kGerman = 0x0407;
  Variant value;
  // The comma works in both directions under this locale, while the table above refuses 1,5
  // without it.
  EXPECT_EQ(VariantChangeTypeEx(&value, Variant(1.5), kGerman, 0, VT_BSTR), S_OK);
  EXPECT_EQ(value, Variant(u"1,5"));
  EXPECT_EQ(VariantChangeTypeEx(&value, Variant(u"2,25"), kGerman, 0, VT_R8), S_OK);
  EXPECT_EQ(value, Variant(2.25));
  // The flag asks for a word instead of -1, and the word stays English under the German locale.
  EXPECT_EQ(VariantChangeTypeEx(&value, Variant(true), kGerman, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(value, Variant(u"True"));
}

}  // namespace
}  // namespace morvath
