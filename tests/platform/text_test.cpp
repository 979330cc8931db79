/*
 * Checks strings, number and GUID text, formatting, JSON escaping and code pages, mostly by
 * comparing a result with a literal or with the standard library. The UTF-8 tests move the awkward
 * character through many positions and memory offsets, because conversions that work in blocks
 * tend to go wrong at block edges. The BString tests look at memory instead: which block a text
 * gets, how much room it has, and whether threads disturb one another.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/framework/locale/code_page_converter.h"
#include "morvath/platform/framework/text/delimited_list.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/framework/text/json_text.h"
#include "morvath/platform/framework/text/number_text.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {
namespace {

using namespace std::literals;
using Texts = std::vector<String>;

TEST(String, PositionsClampToTheText) {
  String text = u"Parcels";
  EXPECT_EQ(text.Left(-1) + text.Left(3) + text.Right(99), u"ParParcels");
  // A negative start moves to 0 without shortening the count, so the pieces are Pa, ls and
  // nothing.
  EXPECT_EQ(text.Mid(-2, 2) + text.Mid(5) + text.Mid(99, 1), u"Pals");
  EXPECT_EQ(text.Find(u"cel"), 3);
  EXPECT_EQ(text.Find(u'a', 99), -1);
  EXPECT_EQ(text.FindNoCase(u"ELS"), 4);
  // Index 7 is one past the last letter, and writing there is ignored.
  text.SetAt(7, u'x');
  EXPECT_EQ(text, u"Parcels");
}

TEST(String, ReplacesTrimsSplitsAndChangesCase) {
  String text = u"\u3000 a'b' \t";
  // Trim works in place, the wide space U+3000 included, and hands back the text itself. Replace
  // returns how often it replaced and does not look again at the quotes it has put in.
  EXPECT_EQ(text.Trim().Replace(u"'", u"''"), 2);
  EXPECT_EQ(text, u"a''b''");
  EXPECT_EQ(Split(u"a,,b,", u','), (Texts{u"a", u"", u"b", u""}));
  EXPECT_EQ(Join(Texts{u"", u"b", u"c"}, u", "), u", b, c");
  // The plain form maps one unit to one unit and so has to leave ß alone; the full form may
  // lengthen the text.
  EXPECT_EQ(ToUpper(u"straße é"), u"STRAßE É");
  EXPECT_EQ(ToUpperFull(u"straße é"), u"STRASSE É");
}

TEST(String, ConvertsUtf8AndReplacesWhatIsIllFormed) {
  EXPECT_EQ(ToUtf8(u"aé€😀"), "aé€😀");
  EXPECT_EQ(FromUtf8("aé€😀"), u"aé€😀");
  EXPECT_EQ(ToUtf8(String(1, 0xD800) + u"a"), "\uFFFDa");
  // FF can start nothing and gets one replacement. E2 82 is the start of a longer sequence, and
  // its two bytes share one.
  EXPECT_EQ(FromUtf8("a\xFFz\xE2\x82"), u"a\uFFFDz\uFFFD");
}

TEST(String, ConvertsToUtf8WhereverTheFirstUnitBeyondAsciiStands) {
  // U+0100 has a low byte of zero and U+8000 has the top bit set, so a check that narrows a unit,
  // or takes it as signed, would mistake them for ASCII.
  const struct {
    const char16_t* unit;
    const char* utf8;
  } tails[] = {{u"é", "é"},           {u"\x80", "\u0080"}, {u"\u0100", "\u0100"},
               {u"\u8000", "\u8000"}, {u"😀", "😀"},         {u"\xD800", "\uFFFD"},
               {u"\x7F", "\x7F"},     {u"", ""},           {u"\xDC00", "\uFFFD"},
               {u"\uFFFF", "\uFFFF"}};
  // Runs of 0 to 40 put the first other unit at every place of a block of up to 32 units, and also
  // into the remainder after one.
  for (size_t ascii = 0; ascii <= 40; ++ascii) {
    for (const auto& [unit, utf8] : tails) {
      for (const char* after : {"", "xy", "\x01z\x7F"}) {
        const String text = String(ascii, u'q') + unit + FromUtf8(after);
        // In a block of its own size, so that a read past its end is caught.
        const auto units = std::make_unique<char16_t[]>(text.size());
        std::ranges::copy(text, units.get());
        // The mark in front shows that AppendUtf8 adds to the target and does not replace it.
        std::string converted = "<";
        AppendUtf8(converted, TextView(units.get(), text.size()));
        EXPECT_EQ(converted, "<" + std::string(ascii, 'q') + utf8 + after) << ascii;
      }
    }
  }
}

TEST(String, ConvertsFromUtf8WhereverTheFirstByteBeyondAsciiStands) {
  const struct {
    const char* utf8;
    const char16_t* unit;
  } tails[] = {{"é", u"é"}, {"😀", u"😀"}, {"\xFF", u"\uFFFD"}, {"", u""}};
  // These lengths lie around multiples of 8, where a loop over whole words hands over to single
  // bytes.
  for (const size_t ascii : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25}) {
    for (const auto& [utf8, unit] : tails) {
      for (const char* after : {"", "x", "xyz0123456789"}) {
        const std::string text = std::string(ascii, 'q') + utf8 + after;
        EXPECT_EQ(FromUtf8(text), String(ascii, u'q') + unit + FromUtf8(after)) << text;
      }
    }
  }
}

// Ill-formed UTF-8 becomes one replacement for each maximal part of a sequence, wherever it stands
// against the ASCII before it, and wherever the text and its target lie in memory.
TEST(String, ReplacesIllFormedUtf8WhereverItStands) {
  // C0 AF, E0 80 and ED A0 break off at the first byte, because no valid sequence starts that way,
  // so each byte counts alone. E2 82 and F0 9F 98 are good starts cut short and count once. The sv
  // suffix keeps the zero characters that a plain literal would end at.
  const struct {
    std::string_view utf8;
    std::u16string_view units;
  } pieces[] = {{"\x80"sv, u"\uFFFD"sv},
                {"\xBF\x80"sv, u"\uFFFD\uFFFD"sv},
                {"\xC0\xAF"sv, u"\uFFFD\uFFFD"sv},
                {"\xE0\x80\xAF"sv, u"\uFFFD\uFFFD\uFFFD"sv},
                {"\xED\xA0\x80"sv, u"\uFFFD\uFFFD\uFFFD"sv},
                {"\xF4\x90\x80\x80"sv, u"\uFFFD\uFFFD\uFFFD\uFFFD"sv},
                {"\xE2\x82"sv, u"\uFFFD"sv},
                {"\xF0\x9F\x98"sv, u"\uFFFD"sv},
                {"\xC3"sv, u"\uFFFD"sv},
                {"\0"sv, u"\0"sv},
                {"a\0b\0"sv, u"a\0b\0"sv}};
  std::string buffer;
  for (const size_t ascii : {0, 1, 7, 8, 9, 15, 16, 17}) {
    for (const auto& [utf8, units] : pieces) {
      for (const std::string_view after : {""sv, "x"sv, "0123456789abcdef"sv}) {
        const std::string text = std::string(ascii, 'q') + std::string(utf8) + std::string(after);
        const String expected = String(ascii, u'q') + String(units) + FromUtf8(after);
        // Shifts the source by 0 to 7 bytes and the target by 0 to 3 units, so neither can count
        // on starting at a word boundary.
        for (size_t offset = 0; offset < 8; ++offset) {
          buffer.assign(offset, '-');
          buffer += text;
          const std::string_view placed = std::string_view(buffer).substr(offset);
          std::u16string target(offset % 4, u'-');
          AppendFromUtf8(target, placed);
          EXPECT_EQ(target, std::u16string(offset % 4, u'-') + expected)
              << text << " at " << offset;
          EXPECT_EQ(BString::FromUtf8(placed), expected) << text;
        }
        // The longest text is 17 + 4 + 16 = 37 bytes and cannot become more than 37 units, so a
        // block made for 40 has room for every case.
        BString refilled = BString::FromUtf8(std::string(40, 'r'));
        ASSERT_TRUE(RefillFromUtf8(refilled.Get(), text));
        EXPECT_EQ(refilled, expected) << text;
      }
    }
  }
}

TEST(BString, GivesEachLiveTextABlockOfItsOwnWithRoomForIt) {
  // A text is freed, and then two are made in its place: shorter, as long, longer, far longer.
  const size_t lengths[] = {0, 1, 7, 12, 128, 129, 300};
  for (const size_t freed : lengths) {
    for (const size_t made : lengths) {
      // Stays alive through the frees and new texts below, to show that none of them writes into
      // its block.
      const BString kept(u"kkk");
      BString gone(String(freed, u'g'));
      gone = BString();
      const BString first(String(made, u'a'));
      const BString second(String(made, u'b'));
      // Holds for a length of 0 too: two empty texts still have different addresses.
      EXPECT_NE(first.Get(), second.Get());
      EXPECT_EQ(first, String(made, u'a')) << freed << " then " << made;
      EXPECT_EQ(second, String(made, u'b')) << freed << " then " << made;
      EXPECT_EQ(kept, u"kkk");
    }
  }
}

// A text read again into its block takes it while the block has room, and stays as it was when the
// block has none.
TEST(BString, RefillsItsBlockOnlyWhileTheBlockHasRoom) {
  for (const size_t made : {size_t{0}, size_t{1}, size_t{7}, size_t{40}, size_t{120}}) {
    SCOPED_TRACE(made);
    BString text(String(made, u'm'));
    for (size_t length = 0; length <= made; ++length) {
      // The room belongs to the block, not to its present text. With made at 7 the first round
      // empties the text and then puts 7 units back into the same block.
      ASSERT_TRUE(RefillFromUtf8(text.Get(), std::string(length, 'u')));
      EXPECT_EQ(text, String(length, u'u'));
      ASSERT_TRUE(Refill(text.Get(), String(made - length, u'r')));
      EXPECT_EQ(text, String(made - length, u'r'));
    }
    const BString before = text;
    // Goes 300 beyond the size asked for, because a block may be larger than its text and a small
    // excess could still fit.
    EXPECT_FALSE(RefillFromUtf8(text.Get(), std::string(made + 300, 'x')));
    EXPECT_FALSE(Refill(text.Get(), String(made + 300, u'x')));
    EXPECT_EQ(text, before);
  }
}

TEST(BString, KeepsTheTextsOfThreadsThatMakeAndFreeThemAtOnceApart) {
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::atomic<int> wrong = 0;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([thread, &wrong] {
      for (int i = 0; i < 20'000; ++i) {
        // Each thread writes its own letter, so a block handed to two threads at once shows up as
        // a wrong text.
        const String expected(static_cast<size_t>(i % 40), static_cast<char16_t>(u'a' + thread));
        BString text(expected);
        // Gives the other threads a chance to make and free texts between the making of this one
        // and the comparison.
        std::this_thread::yield();
        if (text != expected) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, 0);
}

TEST(DelimitedList, CutsAtAnySeparator) {
  // By default pieces are trimmed and empty ones dropped, which also removes the lone blank
  // between the semicolon and the comma. With both flags false everything stays, even the empty
  // piece after the last comma.
  EXPECT_EQ(DelimitedList(u" a ; ,b,", u",;"), (Texts{u"a", u"b"}));
  EXPECT_EQ(DelimitedList(u" a ; ,b,", u",;", false, false), (Texts{u" a ", u" ", u"b", u""}));
  // An empty text has no items, not one empty item.
  EXPECT_EQ(DelimitedList(u"", u",", false, false).Count(), 0);
  EXPECT_THROW(DelimitedList(u"a", u",").GetAt(1), std::out_of_range);
}

TEST(NumberText, ParsesStrictlyOrAsFarAsItCan) {
  // The smallest value has no positive counterpart in 64 bits, so a parser cannot read the digits
  // as a positive int64_t and then negate them. Without the sign the same digits are refused
  // below.
  EXPECT_EQ(ParseInt64(u" -9223372036854775808 "), INT64_MIN);
  for (const char16_t* text : {u"", u"-", u"1x", u"1.0", u"9223372036854775808"}) {
    EXPECT_FALSE(ParseInt64(text)) << ToUtf8(text);
  }
  EXPECT_FALSE(ParseInt32(u"2147483648"));
  EXPECT_EQ(ParseDouble(u"-.5e+1"), -5.0);
  for (const char16_t* text : {u".", u"1e", u"nan", u"1e999"}) {
    EXPECT_FALSE(ParseDouble(text)) << ToUtf8(text);
  }

  size_t used;
  // The e of east begins no exponent, so the number ends before it. The count of 5 includes the
  // leading blank.
  EXPECT_EQ(LeadingDouble(u" 12.5east", &used), 12.5);
  EXPECT_EQ(used, 5u);
  // Reads as far as the digits go and stops at the largest 32-bit value instead of wrapping.
  EXPECT_EQ(String(u"99999999999x").AsLong(), INT32_MAX);
  EXPECT_EQ(ParseDouble(NumberToText(0.1 + 0.2)), 0.1 + 0.2);
}

// Takes snprintf as the reference for the same pattern and arguments, so these must match as C
// demands. The buffer has to hold the longest result: 1e300 under %f has 301 digits before the
// point.
template <class... Arguments>
void ExpectAsPrintf(const char* pattern, Arguments... arguments) {
  char expected[512];
  std::snprintf(expected, sizeof expected, pattern, arguments...);
  EXPECT_EQ(ToUtf8(Format(FromUtf8(pattern), arguments...)), expected) << pattern;
}

TEST(Format, WritesWhatPrintfWrites) {
  for (const char* pattern :
       {"%d", "%5d|", "%-5d|", "%05d", "%+.3d", "% i", "%u", "%x", "%#X", "%.8X", "%08.3d"}) {
    for (const int32_t value : {0, 42, -42, INT32_MIN}) ExpectAsPrintf(pattern, value);
  }
  for (const char* pattern : {"%f", "%.0f", "%010.3lf", "%-9.2e|", "%g", "%.15G", "%+f"}) {
    for (const double value : {0.0, 2.5, -1234.5678, 1e-7, 1e300}) ExpectAsPrintf(pattern, value);
  }
  // The stars take width and precision from the arguments, and a negative width of -4 means
  // left-aligned in 4 places.
  ExpectAsPrintf("%*.*f|%*d|%c|%5.2s|100%%", 9, 2, 3.14159, -4, 7, 'x', "abc");
}

TEST(Format, TakesEachArgumentByItsRealType) {
  constexpr Message kMoved{1, u"%s moved %ld rows to %s."};
  // The argument's own type decides: %ld writes the 64-bit value whole, and %d further down
  // accepts text.
  EXPECT_EQ(Format(kMoved, BString(u"Ann"), int64_t{1} << 40, "Zürich"s),
            u"Ann moved 1099511627776 rows to Zürich.");
  EXPECT_EQ(Format(u"%I64d %s %s %d %.1f", UINT64_MAX, 5, 0.1, u"text", 3),
            u"18446744073709551615 5 0.1 text 3.0");
  EXPECT_EQ(Format(u"[%s]", static_cast<const char16_t*>(nullptr)), u"[]");
  // What is no known directive, or has no argument left, is copied as it stands. The inserted %d
  // is not read as a directive again.
  EXPECT_EQ(Format(u"LIKE '%' %s %n %d %", u"%d"), u"LIKE '%' %d %n %d %");
}

TEST(GuidText, RoundTripsAndRefusesOtherShapes) {
  constexpr GUID kGuid = "{01234567-89AB-CDEF-0A1B-2C3D4E5F6071}"_guid;
  EXPECT_EQ(GuidToText(kGuid), u"{01234567-89AB-CDEF-0A1B-2C3D4E5F6071}");
  EXPECT_EQ(ParseGuid(u"01234567-89ab-cdef-0a1b-2c3d4e5f6071"), kGuid);
  for (const char16_t* text :
       {u"", u"01234567-89AB-CDEF-0A1B-2C3D4E5F6071", u"{01234567-89AB-CDEF-0A1B-2C3D4E5F607G}",
        u"{01234567-89AB-CDEF-0A1B_2C3D4E5F6071}"}) {
    // Starts with a real value to show that a failed parse sets the target to GUID_NULL. This
    // function insists on braces, whereas ParseGuid above does without them.
    GUID guid = kGuid;
    EXPECT_EQ(QELT_CLSIDFromString(text, &guid), CO_E_CLASSSTRING) << ToUtf8(text);
    EXPECT_EQ(guid, GUID_NULL);
  }
  char16_t tooSmall[kGuidTextLength];
  // There is no room for the closing zero, so the answer is 0 and not a shortened text.
  EXPECT_EQ(QELT_StringFromGUID2(kGuid, tooSmall, kGuidTextLength), 0);
}

TEST(GuidText, NewGuidsNeverRepeatNotEvenInAChildProcess) {
  std::set<GUID> seen;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(seen.insert(NewGuid()).second);
  // Index 15 follows the brace, 8 digits, a dash, 4 digits and a dash; it is the version digit,
  // and 4 marks a random GUID.
  EXPECT_EQ(GuidToText(NewGuid())[15], u'4');

  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  // Runs in both processes. The child starts with a copy of the parent's memory, so generator
  // state carried over unchanged would give both the same value.
  const GUID own = NewGuid();
  // Leaves by _exit so that the child neither goes on with the test nor runs the parent's exit
  // handlers.
  if (child == 0) _exit(write(channel[1], &own, sizeof own) < 0);
  GUID childs;
  ASSERT_EQ(read(channel[0], &childs, sizeof childs), ssize_t{sizeof childs});
  EXPECT_NE(own, childs);
  waitpid(child, nullptr, 0);
  for (const int end : channel) close(end);
}

TEST(JsonText, EscapesQuotesBackslashesAndControls) {
  EXPECT_FALSE(JSONStringNeedsEscaping(u"a/é"));
  EXPECT_TRUE(JSONStringNeedsEscaping(u"\\d"));
  EXPECT_EQ(escapeJSONString(u"\"\\d\n\x1F é"), u"\\\"\\\\d\\n\\u001f é");
}

TEST(CodePageConverter, ConvertsBothWays) {
  const struct {
    uint32_t codePage;
    const char16_t* text;
    std::string_view bytes;
  } cases[] = {
      {1252, u"é€", "\xE9\x80"}, {437, u"é", "\x82"},
      {866, u"Я", "\x9F"},       {28605, u"€", "\xA4"},
      {932, u"あ", "\x82\xA0"},  {51932, u"あ", "\xA4\xA2"},
      {950, u"中", "\xA4\xA4"},  {kCodePageUtf8, u"é", "\xC3\xA9"},
  };
  for (const auto& [codePage, text, bytes] : cases) {
    auto converter = CodePageConverter::Open(codePage);
    ASSERT_TRUE(converter) << codePage;
    EXPECT_EQ(converter->Encode(text), bytes) << codePage;
    EXPECT_EQ(converter->Decode(bytes), String(text)) << codePage;
  }
  EXPECT_FALSE(CodePageConverter::Open(88591));
  // A character that the code page lacks becomes a question mark.
  EXPECT_EQ(CodePageConverter::Open(1252)->Encode(u"aあ"), "a?");
  // a and é take 3 bytes and the next character needs 4, which would pass the limit of 6. The
  // output stops before it rather than cutting it, and the b is not pulled forward.
  EXPECT_EQ(CodePageConverter::Open(kCodePageUtf8)->Encode(u"aé😀b", 6), "aé");
  EXPECT_EQ(AnsiCodePageOf(0x0404), 950u);
  EXPECT_EQ(OemCodePageOf(0x0419), 866u);
}

}  // namespace
}  // namespace morvath
