/*
 * Checks DBase tables and their code pages: exact file bytes, conversion of values to and from
 * fixed-width fields, changes to records and columns, and behaviour when writing fails or the file
 * is damaged. Most tests have the fixture build a small table, change it, and read it again
 * through a new table object or through dbfread, a separate Python reader, so that a mistake
 * shared by this library's writer and reader would still show. The code page tests at the end need
 * no table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvath/formats/dbase/dbase_table.h"
#include "morvath/platform/framework/time/clock.h"
#include "morvath/platform/os/file_fault.h"
#include "support/dbase_tables.h"
#include "support/kept_copies.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

/// Each live record as its values with '|' between them.
std::vector<String> RowsOf(DBase& table) {
  std::vector<String> rows;
  for (int32_t record = 0; record < table.GetRecordCount(); ++record) {
    // GetFieldString takes no record number and reads the current record, so the loop relies on
    // this call having made `record` the current one.
    if (table.IsRecordDeleted(record)) continue;
    std::vector<String> values;
    for (int32_t i = 0; i < table.GetFieldCount(); ++i) {
      values.push_back(Trim(table.GetFieldString(i)));
    }
    rows.push_back(Join(values, u"|"));
  }
  return rows;
}

std::vector<String> RowsOf(TextView path) {
  // A new object reads the file itself, so what the fixture's table still holds in memory plays no
  // part.
  DBase table(path);
  EXPECT_TRUE(table.Open(true, true)) << table.GetErrorCode();
  return RowsOf(table);
}

class DBaseTable : public testing::Test {
 protected:
  void CreateWith(DBase::qeltDataType type, int32_t width, int32_t decimals) {
    // The fixture's table is reused for each case of a test, and Create refuses a path that
    // exists, so the old file goes first.
    ASSERT_TRUE(table_.DeleteFile() && table_.Create());
    ASSERT_TRUE(table_.AddColumn(u"V", type, width, decimals));
    ASSERT_TRUE(table_.Open(false, false) && table_.AddRecord());
  }

  void CreatePeople() {
    ASSERT_TRUE(table_.DeleteFile() && table_.Create() && table_.Open(false, false));
    ASSERT_TRUE(table_.AddColumn(u"NAME", DBase::kText, 8, 0));
    ASSERT_TRUE(table_.AddColumn(u"AGE", DBase::kNumeric, 3, 0));
    for (int32_t i = 0; i < 3; ++i) {
      // Gives the rows aa|10, bb|11 and cc|12.
      ASSERT_TRUE(table_.AddRecord() && table_.SetFieldString(0, String(2, u'a' + i)));
      ASSERT_TRUE(table_.SetFieldInteger(1, 10 + i));
    }
    ASSERT_TRUE(table_.Flush());
  }

  std::string IndependentlyRead(const std::string& encoding, const std::string& expression) {
    return ReadWithDbfread(path_, encoding, expression);
  }

  FreshSettings settings_;
  TempFolder folder_;
  const String path_ = folder_ / u"people.dbf";
  DBase table_{path_};
};

TEST_F(DBaseTable, MatchesTheWorkedExample) {
  CreateWith(DBase::kNumeric, 5, 1);
  ASSERT_TRUE(table_.SetFieldDouble(0, 2.5) && table_.Close());

  std::string bytes = FileBytes(path_);
  // The date of the last change would differ from day to day, so it is overwritten before the
  // comparison.
  bytes.replace(1, 3, "ymd");
  // The header length 0x41 is 65: 32 bytes, 32 for the one field and 1 for the closing carriage
  // return. A record takes 6 bytes: a blank for "not deleted" and the 5 of the field. The s suffix
  // keeps the zeros in the literals.
  EXPECT_EQ(bytes, "\3ymd\1\0\0\0\x41\0\6\0"s + std::string(20, 0) + "V" + std::string(10, 0) +
                       "N\0\0\0\0\5\1"s + std::string(14, 0) + "\r   2.5\x1A");
  EXPECT_EQ(FileBytes(folder_ / u"people.cpg"), "UTF-8");
  EXPECT_FALSE(table_.Create());
  EXPECT_EQ(table_.GetErrorCode(), DBase::kAlreadyExists);

  ASSERT_TRUE(table_.DeleteFile() && table_.Create());
  EXPECT_TRUE(table_.IsOpen());
  // A new table is open but has no record to stand on, which is what the error code reports.
  EXPECT_EQ(table_.GetErrorCode(), DBase::kPastLastRecord);
  const SYSTEMTIME today = GetLocalTime();
  const char stamp[] = {static_cast<char>(today.wYear - 1900), static_cast<char>(today.wMonth),
                        static_cast<char>(today.wDay)};
  // Without fields the header shrinks to 0x21 = 33 bytes and a record to its deletion mark alone.
  EXPECT_EQ(FileBytes(path_),
            "\3"s + std::string(stamp, 3) + "\0\0\0\0\x21\0\1\0"s + std::string(20, 0) + "\r\x1A");
}

TEST_F(DBaseTable, TextSurvivesEachCodePageAlsoForAnotherReader) {
  const struct {
    const char16_t* setting;
    const char* encoding;
    const char16_t* text;
  } cases[] = {
      {u"UTF-8", "utf-8", u"é€😀"},    {u"ANSI 1252", "cp1252", u"é€"},
      {u"1251", "cp1251", u"Жук"},    {u"OEM 437", "cp437", u"é░"},
      {u"866", "cp866", u"Жук"},      {u"sjis", "cp932", u"日本"},
      {u"big5", "cp950", u"中文"},    {u"ISO 88592", "latin2", u"Ąśź"},
      {u"ISO 88591", "latin1", u"é"},
  };
  for (const auto& [setting, encoding, text] : cases) {
    {
      // The setting applies just within this block. Reading happens outside it, so the code page
      // must come from what was written with the table.
      const DefaultCodePage codePage(setting);
      // The width counts bytes: the first text needs 2 + 3 + 4 = 9 of the 12 in UTF-8.
      CreateWith(DBase::kText, 12, 0);
      ASSERT_TRUE(table_.SetFieldString(0, text) && table_.Close());
    }

    EXPECT_THAT(RowsOf(path_), ElementsAre(text)) << encoding;
    EXPECT_EQ(IndependentlyRead(encoding, "records[0]['V']"), ToUtf8(text));
  }
}

TEST_F(DBaseTable, ValuesComeBackInTheirFieldsTypes) {
  // The two whole numbers in fields of width 10 differ in that 2,000,000,000 fits 32 bits and
  // 9,999,999,999 doesn't. 1.5e20 has 21 digits before the point, too many for its field, so it is
  // written in scientific form.
  const struct {
    DBase::qeltDataType type;
    int32_t width, decimals;
    Variant value;
    const char* independently;
  } cases[] = {
      {DBase::kNumeric, 4, 0, int16_t{-12}, "-12"},
      {DBase::kNumeric, 10, 0, 2'000'000'000, "2000000000"},
      {DBase::kNumeric, 10, 0, 9'999'999'999.0, "9999999999"},
      {DBase::kNumeric, 8, 2, 1.25f, "1.25"},
      {DBase::kNumeric, 10, 3, 1.5e20, "1.5e+20"},
      {DBase::kFloat, 19, 11, -0.125, "-0.125"},
      {DBase::kLogical, 1, 0, int16_t{1}, "True"},
      {DBase::kDate, 8, 0, Variant::Date(36585), "2000-02-29"},
      {DBase::kDate, 8, 0, Variant::Null(), "None"},
  };
  for (const auto& [type, width, decimals, value, independently] : cases) {
    CreateWith(type, width, decimals);
    Variant read;
    // Opening again between writing and reading makes GetValue work from the stored record.
    ASSERT_TRUE(table_.PutValue(0, value) && table_.Open(true, true) && table_.GetValue(0, read));
    EXPECT_EQ(read, value);
    EXPECT_EQ(IndependentlyRead("ascii", "records[0]['V']"), independently);
  }
}

TEST_F(DBaseTable, ANumberKeepsTheDigitsThatItsFieldHasRoomFor) {
  constexpr auto N = DBase::kNumeric;
  constexpr auto F = DBase::kFloat;
  // For example, 999999.995 rounds to 1000000.00, ten characters for a width of 8; with one
  // decimal it still has nine, so both decimals go and a blank pads it. In a float field of width
  // 19, a third keeps twelve significant digits in scientific form but eleven in fixed form, so
  // the scientific one is stored.
  const struct {
    DBase::qeltDataType type;
    int32_t width, decimals;
    double value;
    const char16_t* stored;
  } cases[] = {
      // Too wide for its decimals, a number keeps those that fit.
      {N, 8, 2, 123456.789, u"123456.8"},
      {N, 8, 2, -12345.675, u"-12345.7"},
      {N, 8, 2, 999999.995, u" 1000000"},
      {N, 19, 8, 9007199254740992.0, u"9007199254740992.00"},
      {N, 8, 2, 12.345, u"   12.35"},
      // Only a whole part wider than the field takes the scientific form.
      {N, 8, 2, 2147483647.0, u"   2e+09"},
      {N, 19, 0, 1e21, u"  1.00000000000e+21"},
      // A float field has the scientific form, unless the fixed one is closer.
      {F, 8, 2, 1.25, u"    1.25"},
      {F, 5, 1, 12.5, u" 12.5"},
      {F, 10, 3, 1.2345, u"     1.234"},
      {F, 19, 11, 1.0 / 3, u"  3.33333333333e-01"},
      {F, 19, 11, 1.23456789e-5, u"  1.23456789000e-05"},
      {F, 5, 1, 1.23456, u"1.234"},
  };
  for (const auto& [type, width, decimals, value, stored] : cases) {
    CreateWith(type, width, decimals);
    ASSERT_TRUE(table_.SetFieldDouble(0, value)) << value;
    EXPECT_EQ(table_.GetFieldString(0), String(stored)) << value;
  }
}

TEST_F(DBaseTable, TextIsLaidOutForItsFieldOrRefused) {
  constexpr auto N = DBase::kNumeric;
  // Surplus decimals in a text are cut, not rounded: 12.9 becomes 12. Missing ones are added, so
  // -12 with two decimals would need the six characters of -12.00 and is refused for a width of 5.
  // Dates may be split by slashes or hyphens but not by dots.
  const struct {
    DBase::qeltDataType type;
    int32_t width, decimals;
    const char16_t* text;
    const char16_t* stored;                               // a blank when refused
    DBase::qeltErrorCode error = DBase::kPastLastRecord;  // as opening left it
  } cases[] = {
      {N, 8, 2, u"3.14159265358", u"    3.14"},
      {N, 8, 2, u" -7", u"   -7.00"},
      {N, 5, 0, u"12.9", u"   12"},
      {N, 5, 0, u"12345.678", u"12345"},
      {N, 6, 1, u"1e-10", u" 1e-10"},
      {DBase::kFloat, 8, 2, u"1.2345", u"  1.2345"},
      {N, 5, 0, u"123456", u" ", DBase::kValueTooLong},
      {N, 5, 2, u"-12", u" ", DBase::kValueTooLong},
      {N, 5, 0, u"1.234e5", u" ", DBase::kValueTooLong},
      {N, 8, 2, u"1.2.3", u" ", DBase::kBadValue},
      {DBase::kDate, 8, 0, u"2001/02-31", u"20010231"},
      {DBase::kDate, 8, 0, u"2001.02.03", u" ", DBase::kBadValue},
      {DBase::kLogical, 1, 0, u"true", u"Y"},
      {DBase::kLogical, 1, 0, u"maybe", u" ", DBase::kBadValue},
      {DBase::kText, 5, 0, u"abcdéfg", u"abcd", DBase::kValueTooLong},
  };
  for (const auto& [type, width, decimals, text, stored, error] : cases) {
    CreateWith(type, width, decimals);
    // A single blank in the table means refusal, and is also what an empty field reads as. Text
    // that is too long is the exception: it is cut and accepted, yet sets the error. In abcdéfg
    // the é takes two bytes and would straddle the width of 5, so the cut comes before it.
    EXPECT_EQ(table_.SetFieldString(0, text), String(stored) != u" ") << ToUtf8(text);
    EXPECT_EQ(table_.GetErrorCode(), error) << ToUtf8(text);
    EXPECT_EQ(table_.GetFieldString(0), String(stored));
  }
}

TEST_F(DBaseTable, ARefusedValueLeavesTheOldOne) {
  CreateWith(DBase::kFloat, 5, 1);
  ASSERT_TRUE(table_.SetFieldDouble(0, 1.23456));
  EXPECT_FALSE(table_.PutValue(0, Variant(123456.0)));
  EXPECT_EQ(table_.GetErrorCode(), DBase::kValueTooLong);
  // A 64-bit integer is refused for its type, although the number 1 would fit.
  EXPECT_FALSE(table_.PutValue(0, Variant(int64_t{1})));
  EXPECT_EQ(table_.GetErrorCode(), DBase::kBadType);
  EXPECT_EQ(table_.GetFieldDouble(0), 1.234);
}

TEST_F(DBaseTable, RecordsAndColumnsComeAndGo) {
  CreatePeople();
  ASSERT_TRUE(table_.DeleteRecord(1));
  // The deleted record is now the current one, and its fields can't be set.
  EXPECT_FALSE(table_.SetFieldInteger(1, 5));
  EXPECT_FALSE(table_.AddColumn(u"name", DBase::kDate, 8, 0));
  EXPECT_EQ(table_.GetErrorCode(), DBase::kDuplicateField);
  // One more than the width of 19 that other tests use for numeric fields.
  EXPECT_FALSE(table_.AddColumn(u"WIDE", DBase::kNumeric, 20, 0));
  EXPECT_EQ(table_.GetErrorCode(), DBase::kBadType);

  // Field names in the file have room for ten characters, yet the full thirteen still find the
  // column below. With NAME dropped, it is number 1.
  ASSERT_TRUE(table_.AddColumn(u"BIRTHDAY_DATE", DBase::kDate, 0, 0) && table_.DropColumn(u"name"));
  EXPECT_EQ(table_.GetFieldNumber(u"birthday_date"), 1);
  // Changing the columns rewrote the file without the deleted record, so record 1 is now the one
  // with age 12.
  ASSERT_TRUE(table_.MoveTo(1) && table_.SetFieldString(1, u"1999-12-31"));
  ASSERT_TRUE(table_.AddRecord() && table_.CopyRecordBuffer(0, 2) && table_.Close());
  EXPECT_THAT(RowsOf(path_), ElementsAre(u"10|", u"12|19991231", u"10|"));
}

TEST_F(DBaseTable, AFailedRewriteIsReportedAndLeavesAWholeCopy) {
  const struct {
    std::function<bool()> change;
    std::vector<String> after;
  } cases[] = {
      {[&] { return table_.DeleteRecord(0) && table_.CommitChanges(); }, {u"bb|11", u"cc|12"}},
      {[&] { return table_.DropColumn(u"NAME"); }, {u"10", u"11", u"12"}},
      {[&] { return table_.AddColumn(u"X", DBase::kLogical, 1, 0); },
       {u"aa|10|", u"bb|11|", u"cc|12|"}},
  };
  for (const auto& [change, after] : cases) {
    bool struck = true;
    // Repeats the change with the fault one file operation later each time, until the change
    // completes before the fault is reached. So each step of the rewrite gets to fail once.
    for (int n = 1; struck; ++n) {
      CreatePeople();
      const std::vector<String> before = RowsOf(table_);
      const KeptCopies kept;
      {
        const FileFault fault({.nth = n, .lasting = true, .torn = true});
        const bool changed = change();
        // Asked before Close, so that a fault met while closing isn't held against the change.
        struck = fault.HasStruck();
        EXPECT_EQ(changed, !struck) << n;
        table_.Close();
      }
      // The fault is gone by now. If the failed rewrite kept a copy, that is the file to judge; it
      // must hold the old rows or the new ones, never a mixture.
      EXPECT_THAT(RowsOf(kept.Paths().empty() ? path_ : kept.Paths()[0]),
                  testing::AnyOf(before, after));
    }
  }
}

TEST_F(DBaseTable, RepairsDuplicateNamesAndRefusesDamage) {
  const std::vector<std::string> names = {"NAME", "name", "FID", "A1", "A1", "B9", "B9", "A9"};
  // Announces two records, a header of 0x121 = 289 bytes (32 + 8 * 32 + 1) and records of 9 bytes,
  // the mark and eight fields of one character.
  std::string bytes = "\3\1\1\1\2\0\0\0\x21\1\x09\0"s + std::string(20, 0);
  for (std::string name : names) {
    name.resize(11);
    bytes += name + "C\0\0\0\0\1"s + std::string(15, 0);
  }
  // The first record is whole and the second stops after 4 of its 9 bytes. The table still opens,
  // lists the first, and reports the damage through its error code.
  PutFileBytes(path_, bytes + "\r abcdefgh cut");

  ASSERT_TRUE(table_.Open(true, true));
  std::vector<String> repaired;
  for (int32_t i = 0; i < 8; ++i) repaired.push_back(table_.GetFieldName(i));
  // Names are compared without regard to case, so the second one is changed as well. FID is
  // renamed although it occurs once.
  EXPECT_EQ(Join(repaired, u" "), u"NAME name_1 FID_1 A1 A12 B9 B9_10 A9");
  EXPECT_THAT(RowsOf(table_), ElementsAre(u"a|b|c|d|e|f|g|h"));
  EXPECT_EQ(table_.GetErrorCode(), DBase::kDamaged);

  bytes[10] = 8;  // a record shorter than its fields
  const std::string noRoomForTheMark = "\3\1\1\1\1\0\0\0\x21\0\0\0"s + std::string(20, 0) + "\r";
  // In turn: records too short for the fields, a header cut off among its fields, records of
  // length 0 without even a deletion mark, and an empty file.
  for (const std::string& damaged : {bytes + "\r", bytes.substr(0, 100), noRoomForTheMark, ""s}) {
    PutFileBytes(path_, damaged);
    EXPECT_FALSE(table_.Open(true, true));
    EXPECT_EQ(table_.GetErrorCode(), DBase::kDamaged);
  }
}

TEST(DBaseCodePage, DecodesBadAndSplitSequences) {
  String text;
  CodePage utf8(CodePage::kUtf8);
  // The first six bytes encode the two halves of a surrogate pair separately, and they are joined
  // into one character. An overlong zero and a sequence cut off at the end give one replacement
  // character for each byte.
  utf8.Source2Native("\xED\xA0\xBD\xED\xB8\x80|\xC0\x80|\xE2\x82", text);
  EXPECT_EQ(text, u"😀|\uFFFD\uFFFD|\uFFFD\uFFFD");

  EXPECT_FALSE(utf8.SetCodePage(uint8_t{0xFE}));
  // The argument's type picks the meaning: a uint8_t is a language driver code from the table's
  // header, here 38 for OEM 866, while an unsigned int is a code page number.
  EXPECT_TRUE(utf8.SetCodePage(uint8_t{38}));
  EXPECT_EQ(utf8.GetCodePageName(), u"OEM 866");
}

TEST(DBaseCodePage, IsFoundByNameAndLanguageDriver) {
  const struct {
    const char16_t* name;
    uint32_t number;
  } names[] = {
      {u"ANSI 1252", 1252}, {u"UTF-8", 65001}, {u"utf8", 65001}, {u"big5", 950},
      {u"ASMO 449", 449},   {u"88591", 88591}, {u"", 0},         {u"Latin", 0},
  };
  for (const auto& [name, number] : names) {
    EXPECT_EQ(CodePage::FindCodePageId(name), number) << ToUtf8(name);
  }

  CodePage codePage(65001u);
  EXPECT_EQ(codePage.GetCodePageName(), u"UTF-8");
  EXPECT_EQ(codePage.GetByteLength(u"é"), 2u);
  ASSERT_TRUE(codePage.SetCodePage(1252u));
  EXPECT_EQ(codePage.GetCodePageName(), u"ANSI 1252");
  EXPECT_EQ(codePage.GetByteLength(u"é"), 1u);
  ASSERT_TRUE(codePage.SetCodePage(437u));
  EXPECT_EQ(codePage.GetCodePageName(), u"OEM 437");

  ASSERT_TRUE(codePage.SetCodePage(uint8_t{'W'}));
  EXPECT_EQ(codePage.Number(), CodePage(CodePage::kAnsi).Number());
  // A refused code leaves the code page as it was, as the number checked last shows.
  EXPECT_FALSE(codePage.SetCodePage(uint8_t{0xFE}));
  EXPECT_FALSE(codePage.SetCodePage(0u));
  EXPECT_EQ(codePage.Number(), CodePage(CodePage::kAnsi).Number());
}

TEST(DBaseCodePage, TablesAndSevenBitArabicConvertBothWays) {
  const auto table = MakeTableCodec({u'Ж'});
  // The table's first character takes byte 0x80, right after ASCII. A character in neither becomes
  // an underscore.
  EXPECT_EQ(table->Encode(u"aЖé", 9), "a\x80_");
  EXPECT_EQ(table->Decode("a\x80"), u"aЖ");

  const uint8_t index[] = {0, 0xC7, 0xC8};
  const auto arabic = MakeArabic7Codec(index, false);
  // The run of Arabic letters is written as AB between } and {, while the braces that belong to
  // the text come back unchanged.
  EXPECT_EQ(arabic->Encode(u"a{b}\u0627\u0628c", 99), "a{b}}AB{c");
  EXPECT_EQ(arabic->Decode("a{b}}AB{c"), u"a{b}\u0627\u0628c");
}

}  // namespace
}  // namespace morvath
