/*
 * Drives tables kept in a SQLite file through their row, buffer and cursor interfaces, and checks
 * what was stored by reading it back along another path: a cursor, a fetch by id, plain SQL, or a
 * second process. Two fixtures supply ready tables, one with a field of each of many types and one
 * small table whose rows can be filled in bulk; the free-standing tests build their own workspace.
 * Expected values are mostly written out as literals, so a mistake shared by the writing and the
 * reading code still shows. A buffered insert cursor has to be flushed or released before plain
 * SQL can be relied on to see its rows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <numeric>
#include <optional>
#include <string>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/core/idsets/id_lists.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/model/classes/class_internals.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/rows.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/rows/cursor_internals.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/implements.h"
#include "support/child_process.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/sqlite_connections.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Zeros at both ends and 255 between them: handling that stopped at a zero byte or treated the
// bytes as text would change what comes back.
constexpr uint8_t kBytes[] = {0, 1, 255, 0};
constexpr uint8_t kXml[] = {'<', 'a', '/', '>'};
// A DATE counts days and keeps the time as a fraction, so .5 is noon; day 45000 is 2023-03-15, as
// the plain SQL test spells out.
constexpr DATE kNoon = 45000.5;

// Holds one table with two rows: row 1 has a value for nearly every field and row 2 has none.
// Values that compare directly sit in plain_, which both writes and checks them; those carried by
// objects are added in SetUp and checked one by one through their own interfaces. The tests rely
// on the ids 1 and 2.
class EveryFieldType : public testing::Test {
 protected:
  void SetUp() override {
    const ITablePtr table = workspace_.CreateTable(
        u"Everything",
        {MakeOIDField(u"OBJECTID"), MakeField(u"Small", qeltFieldTypeSmallInteger),
         MakeField(u"Long", qeltFieldTypeInteger), MakeField(u"Big", qeltFieldTypeBigInteger),
         MakeField(u"Single", qeltFieldTypeSingle), MakeField(u"Double", qeltFieldTypeDouble),
         MakeField(u"Text", qeltFieldTypeString, {.length = 8}),
         MakeField(u"Date", qeltFieldTypeDate), MakeField(u"Day", qeltFieldTypeDateOnly),
         MakeField(u"Time", qeltFieldTypeTimeOnly), MakeField(u"Guid", qeltFieldTypeGUID),
         MakeField(u"Global", qeltFieldTypeGlobalID), MakeField(u"Xml", qeltFieldTypeXML),
         MakeField(u"Stamp", qeltFieldTypeTimestampOffset), MakeField(u"Blob", qeltFieldTypeBlob),
         MakeField(u"Raster", qeltFieldTypeRaster),
         MakeGeometryField(u"Shape", qeltGeometryPolyline, nullptr)});
    // Copied because plain_ must stay limited to the values that can be compared with ==; the four
    // object values are added to the copy alone.
    std::vector<NamedValue> values = plain_;
    // The offset is in minutes: -330 is five and a half hours behind UTC, so this local noon is
    // 17:30 UTC.
    values.insert(values.end(), {{u"Stamp", MakeTimestampOffset(kNoon, -330)},
                                 {u"Blob", NewBlob(kBytes)},
                                 {u"Raster", NewBlob()},
                                 {u"Shape", MakeLine({{1, 2}, {3, 4}})}});
    ASSERT_EQ(InsertRow(table, values), 1);
    // A row given no values at all, which later proves that missing values come back as null and
    // not as zero or an empty text.
    ASSERT_EQ(InsertRow(table, {}), 2);
  }

  // Opens the table by name each time instead of holding it, so the same checks serve the first
  // connection, a reopened workspace and a child process.
  void ExpectStoredValues() {
    const ITablePtr table = workspace_.OpenTable(u"Everything");
    IRowPtr row;
    ASSERT_OK(table->GetRow(1, &row));
    EXPECT_EQ(ValueNamed(row, u"OBJECTID"), Variant(1));
    for (const auto& [name, value] : plain_) EXPECT_EQ(ValueNamed(row, name), value);
    // The date and the offset are read separately: a stamp stored as UTC alone would give back
    // 17:30 and lose the -330.
    const auto stamp = ObjectOf<ITimestampOffset>(ValueNamed(row, u"Stamp"));
    EXPECT_EQ(ValueOf(stamp, &ITimestampOffset::get_DateTime), kNoon);
    EXPECT_EQ(ValueOf(stamp, &ITimestampOffset::get_Offset), -330);
    EXPECT_TRUE(std::ranges::equal(BlobBytes(ObjectOf(ValueNamed(row, u"Blob"))), kBytes));
    EXPECT_TRUE(ObjectOf<IMemoryBlobStream>(ValueNamed(row, u"Raster")));
    // The line runs from (1, 2) to (3, 4), so 4 is the largest Y; reading it proves that the
    // coordinates came back, not just some geometry object.
    EXPECT_EQ(ExtentOf(ObjectOf<IGeometry>(ValueNamed(row, u"Shape"))).YMax, 4);

    ASSERT_OK(table->GetRow(2, &row));
    for (const auto name : {u"Small", u"Text", u"Date", u"Guid", u"Stamp", u"Blob", u"Shape"}) {
      EXPECT_TRUE(ValueNamed(row, name).IsNull());
    }
  }

  TempWorkspace workspace_;
  // Values that a narrower or wrong conversion would change. INT64_MAX has no exact double, and
  // 0.1f differs from 0.1. The text fills its field of length 8 exactly when counted in UTF-16
  // units: six characters and a surrogate pair. It would take 11 bytes in UTF-8.
  const std::vector<NamedValue> plain_ = {{u"Small", int16_t{-7}},
                                          {u"Long", INT32_MIN},
                                          {u"Big", INT64_MAX},
                                          {u"Single", 0.1f},
                                          {u"Double", 0.1},
                                          {u"Text", u"Zoë's 🙂"},
                                          {u"Date", Variant::Date(kNoon)},
                                          {u"Day", Variant::Date(45000)},
                                          {u"Time", Variant::Date(0.25)},
                                          {u"Guid", GuidToText(IRow::kId)},
                                          {u"Xml", Variant::Bytes(kXml)}};
};

TEST_F(EveryFieldType, ReadsTheSameHereAndInAnotherProcess) {
  ExpectStoredValues();
  // Closed before the child starts and opened again inside it, so that the child reads the file
  // through a connection of its own and not through state inherited from here.
  workspace_.Close();
  EXPECT_TRUE(RunInChildProcess([&] {
    workspace_.Reopen();
    ExpectStoredValues();
  }));
}

TEST_F(EveryFieldType, ReadsWithPlainSql) {
  // Shows that other SQLite programs can read the columns without this library: SQLite's own date
  // functions understand them. A time of 0.25 of a day reads as 06:00:00, and the stamp reads in
  // UTC, noon plus 5:30 giving 17:30:00.
  EXPECT_EQ(workspace_.PlainSql("SELECT Small, Big, Double, Text, datetime(Date), date(Day), "
                                "time(Time), datetime(Stamp), hex(Blob), CAST(Xml AS TEXT) "
                                "FROM Everything WHERE OBJECTID = 1"),
            "-7|9223372036854775807|0.1|Zoë's 🙂|2023-03-15 12:00:00|2023-03-15|06:00:00|"
            "2023-03-15 17:30:00|0001FF00|<a/>");
}

// A buffer that was never stored keeps as its original each field's value from before the first
// change, however often the field changes after it and whatever the value's type; a row that is
// stored takes its stored values as its originals from then on.
TEST(RowBuffer, KeepsTheValueBeforeTheFirstChangeAsItsOriginal) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"T", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString, {.length = 40}),
             MakeField(u"Code", qeltFieldTypeInteger), MakeField(u"Km", qeltFieldTypeDouble)});
  IRowBufferPtr buffer;
  ASSERT_OK(table->CreateRowBuffer(&buffer));
  const IFieldsPtr fields = ObjectOf(buffer, &IRowBuffer::get_Fields);
  // Finds the index in the buffer's field list, which also fits rows fetched later from the same
  // table, so the one helper serves both the buffer and the stored row.
  const auto original = [&](IUnknown* row, TextView field) {
    Variant value;
    EXPECT_OK(IRowFieldChangesPtr(row)->get_OriginalValue(IndexOfField(fields, field), &value));
    return value;
  };
  // VARIANT_TRUE is -1 and not 1, so the answer is compared with VARIANT_FALSE.
  const auto changed = [&](IUnknown* row, TextView field) {
    VARIANT_BOOL is = VARIANT_FALSE;
    EXPECT_OK(IRowFieldChangesPtr(row)->get_FieldChanged(IndexOfField(fields, field), &is));
    return is != VARIANT_FALSE;
  };
  // Taken before the first put. These copies are what each later answer is compared with, so they
  // must not be read any later.
  const Variant before[] = {original(buffer, u"Name"), original(buffer, u"Code"),
                            original(buffer, u"Km")};
  for (const Variant& value : before) EXPECT_TRUE(value.IsNull());
  // Texts grow, shrink, become empty and leave ASCII, and numbers arrive in the other numeric
  // type: 2.0 put in the integer field is held as 2, and 1 put in the double field as 1.0. The
  // last entry returns to Name after other fields have changed, to catch an original that is taken
  // afresh on such a return.
  const struct {
    const char16_t* field;
    Variant value;
    Variant held;
  } puts[] = {{u"Name", u"a", u"a"},
              {u"Name", u"Zoë 🙂", u"Zoë 🙂"},
              {u"Name", u"", u""},
              {u"Name", u"a text longer than those before", u"a text longer than those before"},
              {u"Code", 1, 1},
              {u"Code", 2.0, 2},
              {u"Code", 3, 3},
              {u"Km", 0.5, 0.5},
              {u"Km", 1, 1.0},
              {u"Km", 1.5, 1.5},
              {u"Name", u"b", u"b"}};
  for (const auto& [field, value, held] : puts) {
    SCOPED_TRACE(ToUtf8(field));
    ASSERT_OK(PutValueNamed(buffer, field, value));
    EXPECT_EQ(ValueNamed(buffer, field), held);
    EXPECT_TRUE(changed(buffer, field));
    // The originals of all three fields are checked after every put, so that a change to one field
    // that disturbs what is kept for another is caught at once.
    EXPECT_EQ(original(buffer, u"Name"), before[0]);
    EXPECT_EQ(original(buffer, u"Code"), before[1]);
    EXPECT_EQ(original(buffer, u"Km"), before[2]);
  }
  ICursorPtr cursor;
  ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
  Variant id;
  ASSERT_OK(cursor->InsertRow(buffer, &id));
  // The cursor was opened as a buffered one and may still hold the row; without the flush the
  // plain SQL below could find an empty table.
  ASSERT_OK(cursor->Flush());
  // The last put of each field wins: "b", 3 and 1.5.
  EXPECT_EQ(workspace.PlainSql("SELECT Name, Code, Km FROM T"), "b|3|1.5");

  IRowPtr row;
  ASSERT_OK(table->GetRow(1, &row));
  // Two puts in the same field before the check: the original must stay the stored "b" and not
  // become "c", the value just before the latest change.
  ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"c")));
  ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"dd")));
  ASSERT_OK(PutValueNamed(row, u"Code", Variant(4)));
  EXPECT_EQ(original(row, u"Name"), Variant(u"b"));
  EXPECT_EQ(original(row, u"Code"), Variant(3));
  EXPECT_FALSE(changed(row, u"Km"));
  // Storing moves the starting point: "dd" and 4 become the originals, and Code no longer counts
  // as changed, although it was changed before the store.
  ASSERT_OK(row->Store());
  ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"e")));
  EXPECT_EQ(original(row, u"Name"), Variant(u"dd"));
  EXPECT_EQ(original(row, u"Code"), Variant(4));
  EXPECT_FALSE(changed(row, u"Code"));
  // The "e" put after the store was not stored itself, so the file still holds "dd".
  EXPECT_EQ(workspace.PlainSql("SELECT Name, Code, Km FROM T"), "dd|4|1.5");
}

TEST_F(EveryFieldType, UpdatingOneValueKeepsTheOthers) {
  const ITablePtr table = workspace_.OpenTable(u"Everything");
  // The second pass puts back INT32_MIN, the value that plain_ holds for this field; without it
  // the final ExpectStoredValues would fail on Long.
  for (const int32_t value : {5, INT32_MIN}) {
    ICursorPtr cursor;
    ASSERT_OK(table->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_TRUE, &cursor));
    // The row comes from the cursor with its blob, shape and other values in it and goes back
    // whole, so an update that lost or altered an untouched value would show in the final check.
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
      RETURN_IF_FAILED(PutValueNamed(row, u"Long", value));
      return cursor->UpdateRow(row);
    }));
    EXPECT_EQ(workspace_.PlainSql("SELECT Long FROM Everything LIMIT 1"), std::to_string(value));
  }
  ExpectStoredValues();
}

TEST(StoredValues, ComeBackAsTheyWereGivenOrAreRefused) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"V", {MakeOIDField(u"OBJECTID"), MakeField(u"Small", qeltFieldTypeSmallInteger),
             MakeField(u"Single", qeltFieldTypeSingle), MakeField(u"Double", qeltFieldTypeDouble),
             MakeField(u"Text", qeltFieldTypeString), MakeField(u"Xml", qeltFieldTypeXML)});
  // Each case names the result expected of the write and, where it differs from what was given,
  // the value expected back. An empty text and an empty byte array must not turn into null, and
  // the zero inside "a\0b" must not end the text. 1e300 and -1e39 are beyond a float's range of
  // about 3.4e38, and 40000 is beyond the 32767 of a small integer.
  const struct {
    const char16_t* field;
    Variant given;
    HRESULT stored = S_OK;
    /// What is read back, when it is not what was given.
    std::optional<Variant> read = {};
  } cases[] = {
      {u"Text", Variant(u"")},
      {u"Text", Variant(String(u"a\0b", 3))},
      {u"Xml", Variant::Bytes({})},
      {u"Double", Variant(std::numeric_limits<double>::infinity())},
      {u"Double", Variant(-std::numeric_limits<double>::max())},
      // SQLite has no NaN: it stores none as null, as it would be in any plain SQL.
      {u"Double", Variant(std::numeric_limits<double>::quiet_NaN()), S_OK, Variant::Null()},
      {u"Single", Variant(std::numeric_limits<float>::max())},
      {u"Single", Variant(1e300), kErrorValueTypeMismatch},
      {u"Single", Variant(-1e39), kErrorValueTypeMismatch},
      {u"Small", Variant(int32_t{40000}), kErrorValueTypeMismatch},
  };
  for (const auto& [field, given, stored, read] : cases) {
    SCOPED_TRACE(ToUtf8(field));
    IRowBufferPtr buffer;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    const HRESULT put = PutValueNamed(buffer, field, given);
    ICursorPtr cursor;
    // Not buffered, so that a refusal comes from InsertRow itself, and the row can be fetched
    // straight away without a flush.
    ASSERT_OK(table->Insert(VARIANT_FALSE, &cursor));
    Variant id;
    // A value may be refused when it is put in the buffer or when the row is inserted. Either is
    // accepted, and the first failure is the one compared.
    const HRESULT inserted = FAILED(put) ? put : cursor->InsertRow(buffer, &id);
    EXPECT_EQ(inserted, stored);
    // A refused row left nothing to read back, and its id was not set.
    if (FAILED(inserted)) continue;
    IRowPtr row;
    ASSERT_OK(table->GetRow(id.AsInt64(), &row));
    EXPECT_EQ(ValueNamed(row, field), read.value_or(given));
  }
}

/// The table "V", a field of each kind that plain SQL can store a value of another kind in.
ITablePtr CreateValueTable(const TempWorkspace& workspace) {
  // The order of the fields matters to callers: the test of all columns at once lists its expected
  // values as the id followed by these eight, in this order.
  return workspace.CreateTable(
      u"V", {MakeOIDField(u"OBJECTID"), MakeField(u"Small", qeltFieldTypeSmallInteger),
             MakeField(u"Long", qeltFieldTypeInteger), MakeField(u"Big", qeltFieldTypeBigInteger),
             MakeField(u"Single", qeltFieldTypeSingle), MakeField(u"Double", qeltFieldTypeDouble),
             MakeField(u"Text", qeltFieldTypeString), MakeField(u"Built", qeltFieldTypeDate),
             MakeField(u"Time", qeltFieldTypeTimeOnly)});
}

// Plain SQL can store any value in any column: one that converts comes back in the field's type,
// and one that does not is refused when the row is read.
TEST(StoredValues, WrittenByPlainSqlAreReadInTheFieldsTypeOrRefused) {
  TempWorkspace workspace;
  const ITablePtr table = CreateValueTable(workspace);
  // One row with no values is inserted first, and each case then overwrites a column of it by
  // plain SQL.
  IRowBufferPtr buffer;
  ASSERT_OK(table->CreateRowBuffer(&buffer));
  ICursorPtr cursor;
  ASSERT_OK(table->Insert(VARIANT_FALSE, &cursor));
  Variant id;
  ASSERT_OK(cursor->InsertRow(buffer, &id));

  // The integer cases stand on both sides of a limit: 2147483647 is the largest 32-bit value and
  // 2147483648 is one too many. A text that is no number is refused rather than read as 0, and a
  // null stays null in any field.
  const struct {
    const char* column;
    const char* stored;
    std::optional<Variant> read;  // none when the row is refused
  } cases[] = {
      {"Small", "-7", Variant(int16_t{-7})},
      {"Small", "40000", std::nullopt},
      {"Small", "2.5", Variant(int16_t{2})},  // converted, a half to the even number
      {"Long", "2147483647", Variant(int32_t{2147483647})},
      {"Long", "2147483648", std::nullopt},
      {"Long", "'twelve'", std::nullopt},
      {"Long", "NULL", Variant::Null()},
      {"Single", "0.5", Variant(0.5f)},
      {"Double", "3", Variant(3.0)},
      {"Text", "'Mill Lane'", Variant(u"Mill Lane")},
      {"Built", "2415020.5", Variant::Date(2)},  // the Julian day of day 2
      {"Built", "-1", std::nullopt},
  };
  for (const auto& [column, stored, read] : cases) {
    SCOPED_TRACE(std::string(column) + " = " + stored);
    workspace.PlainSql(std::string("UPDATE V SET ") + column + " = " + stored);
    IRowPtr row;
    // The fetch itself reports the mismatch: a row with one unreadable value is not handed out
    // with a gap in it.
    const HRESULT fetched = table->GetRow(id.AsInt64(), &row);
    if (!read) {
      EXPECT_EQ(fetched, kErrorValueTypeMismatch);
    } else {
      ASSERT_OK(fetched);
      EXPECT_EQ(ValueNamed(row, FromUtf8(column)), *read);
    }
    // Cleared again after each case, because a value left behind that is refused would make the
    // fetch fail for the cases of other columns too.
    workspace.PlainSql(std::string("UPDATE V SET ") + column + " = NULL");
  }
}

// A cursor reads each value in the field's type whatever was read into the row before it: a value
// of the class that the field stores, a null, or one that plain SQL stored in another class.
TEST(StoredValues, WrittenByPlainSqlAreReadInTurnByEveryCursor) {
  TempWorkspace workspace;
  const ITablePtr table = CreateValueTable(workspace);
  // Counts the days from 1899-12-30, day 0 of a DATE. 2021-03-04, for one, gives 44259.
  constexpr auto kDayOfDate = [](std::chrono::year_month_day day) {
    return static_cast<DATE>(
        (std::chrono::sys_days(day) - std::chrono::sys_days(std::chrono::year(1899) / 12 / 30))
            .count());
  };
  using std::chrono::year;
  // Successive rows switch each column between its usual storage class, null and other classes, to
  // catch state left over from the row before. 9007199254740993 is 2^53 + 1, which a detour
  // through double would turn into ...992. For days before 0 the whole part and the time are kept
  // apart: 2415017.25 lies 1.25 days before day 0, which is day -2 at 18:00, written -2.75.
  const struct {
    // The SQL text of the values, in the order of the columns that the INSERT below names.
    const char* stored;
    std::vector<Variant> read;
  } rows[] = {
      {"-7, 2147483647, 9007199254740993, 0.5, 2.25, 'Mill Lane', 2415020.5, '06:00:00'",
       {int16_t{-7}, INT32_MAX, int64_t{9007199254740993}, 0.5f, 2.25, u"Mill Lane",
        Variant::Date(2), Variant::Date(0.25)}},
      {"NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL", std::vector<Variant>(8, Variant::Null())},
      // Converted: halves to the even number, numbers to text, a day of whole days, text dates.
      {"2.5, 3.5, 3.0, 3, '4.5', 1234567, 2415021, NULL",
       {int16_t{2}, int32_t{4}, int64_t{3}, 3.0f, 4.5, u"1234567", Variant::Date(2.5),
        Variant::Null()}},
      {"-32768, '12', -9007199254740993, -0.25, 7, 2.5, '2021-03-04 05:06:07', NULL",
       {int16_t{-32768}, int32_t{12}, int64_t{-9007199254740993}, -0.25f, 7.0, u"2.5",
        Variant::Date((kDayOfDate(year(2021) / 3 / 4) * 86'400 + 5 * 3600 + 6 * 60 + 7) / 86'400.0),
        Variant::Null()}},
      // The nearest millisecond, and a day before day 0, whose time counts forwards.
      {"32767, -2147483648, 0, 1e30, -1e300, 'Rue de l''Église', 2415020.5 + 1.6 / 86400000, NULL",
       {int16_t{32767}, INT32_MIN, int64_t{0}, 1e30f, -1e300, u"Rue de l'Église",
        Variant::Date((2 * 86'400'000.0 + 2) / 86'400'000), Variant::Null()}},
      {"NULL, 0, NULL, NULL, NULL, 'A name of a street of no short length', 2415017.25, NULL",
       {Variant::Null(), int32_t{0}, Variant::Null(), Variant::Null(), Variant::Null(),
        u"A name of a street of no short length", Variant::Date(-2.75), Variant::Null()}},
      {"1, 1, 1, 1, 1, '', 2415018.5, '23:59:59'",
       {int16_t{1}, int32_t{1}, int64_t{1}, 1.0f, 1.0, u"", Variant::Date(0),
        Variant::Date((86'400 - 1) / 86'400.0)}},
  };
  // Holds whole rows, id included, so that it can be compared at once with what ReadRows collects.
  ValueRows expected;
  for (const auto& [stored, read] : rows) {
    workspace.PlainSql(std::string("INSERT INTO V (Small, Long, Big, Single, Double, Text, Built, "
                                   "Time) VALUES (") +
                       stored + ")");
    // The id is worked out before the element is added, so the first row gets 0 + 1 = 1, matching
    // the ids SQLite gives to rows inserted in turn into an empty table.
    auto& row = expected.emplace_back(std::vector<Variant>{Variant(int32_t(expected.size() + 1))});
    row.insert(row.end(), read.begin(), read.end());
  }

  // A recycling cursor reads into one row object again and again, where something left from the
  // previous row could show; the other hands out a new object for each row. Both must give the
  // same values.
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    SCOPED_TRACE(recycling ? "recycling" : "not recycling");
    ICursorPtr cursor;
    ASSERT_OK(table->Search(nullptr, recycling, &cursor));
    EXPECT_EQ(ReadRows(cursor), expected);
  }
  // Fetched alone by its id, the general way.
  for (const std::vector<Variant>& values : expected) {
    IRowPtr row;
    ASSERT_OK(table->GetRow(values[0].lVal, &row));
    for (int32_t i = 0; i < std::ssize(values); ++i) {
      Variant value;
      ASSERT_OK(row->get_Value(i, &value));
      EXPECT_EQ(value, values[i]) << "row " << values[0].lVal << ", field " << i;
    }
  }

  // After rows of each kind, one that does not fit its field still fails the read.
  const char* refused[] = {"Small = 40000",  "Long = 2147483648", "Long = 'twelve'",
                           "Big = 'many'",   "Built = -1",        "Built = 1e10",
                           "Built = 'soon'", "Double = x'00'"};
  for (const char* change : refused) {
    SCOPED_TRACE(change);
    // Row 7 is the last of the seven, so six good rows pass through the cursor before the bad
    // value is met.
    workspace.PlainSql(std::string("UPDATE V SET ") + change + " WHERE OBJECTID = 7");
    ICursorPtr cursor;
    ASSERT_OK(table->Search(nullptr, VARIANT_TRUE, &cursor));
    int32_t read = 0;
    EXPECT_EQ(ForEachRow(cursor, [&](IRow*) { ++read; }), kErrorValueTypeMismatch);
    // Proves that the failure came at the bad row itself: the rows before it were delivered, and
    // it was not passed on to the callback.
    EXPECT_EQ(read, 6);
    // The row is replaced by one with nulls under the same id, so that the next change is the
    // single bad value in the table and still stands last.
    workspace.PlainSql("DELETE FROM V WHERE OBJECTID = 7");
    workspace.PlainSql("INSERT INTO V (OBJECTID) VALUES (7)");
  }
}

// Texts of every length, beyond ASCII too, follow each other into a recycled row's text, and what
// plain SQL stored in another class comes back as its text, whichever way the row is read.
TEST(StoredValues, TextsOfEveryLengthAndClassAreReadAlikeByEveryCursor) {
  TempWorkspace workspace;
  const ITablePtr table = CreateValueTable(workspace);
  // 300 letters of two UTF-8 bytes each and one character outside the basic plane: 302 UTF-16
  // units but 604 bytes, so a length taken in the wrong unit cuts the text or runs past its end.
  const String longText = String(300, u'\u00e9') + u"\U0001F600";
  // The same text as longText, written as raw UTF-8 bytes for the SQL statement: C3 A9 is the
  // letter repeated above and F0 9F 98 80 is the final character.
  const std::string longUtf8 = [] {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\xc3\xa9";
    return text + "\xf0\x9f\x98\x80";
  }();
  // Lengths of 7, 8 and 9 follow each other, as do long and short, empty and null. The split
  // literals are needed: a hex escape takes in every hex digit after it, so "\xac" followed
  // directly by "d" would be read as one escape. A blob comes back as the text its bytes spell in
  // UTF-8, and an empty blob as an empty text, not as null.
  const std::pair<std::string, Variant> cases[] = {
      {"''", Variant(u"")},
      {"'\xc3\xa9'", Variant(u"\u00e9")},
      {"'abc\xe2\x82\xac"
       "d'",
       Variant(u"abc\u20acd")},
      {"'\xf0\x9f\x98\x80\xf0\x9f\x98\x80"
       "ab'",
       Variant(u"\U0001F600\U0001F600ab")},
      {"'abcdefg'", Variant(u"abcdefg")},
      {"'abcdefgh'", Variant(u"abcdefgh")},
      {"'abcdefghi'", Variant(u"abcdefghi")},
      {"'" + longUtf8 + "'", Variant(longText)},
      {"'x'", Variant(u"x")},
      {"42", Variant(u"42")},
      {"2.5", Variant(u"2.5")},
      {"x'c3a9'", Variant(u"\u00e9")},
      {"x''", Variant(u"")},
      {"NULL", Variant::Null()},
      {"'after a null'", Variant(u"after a null")},
  };
  std::vector<Variant> expected;
  for (const auto& [stored, read] : cases) {
    // The case text brings its own quotes, so that 42, 2.5, the blobs and NULL reach SQLite as
    // such and not as quoted texts.
    workspace.PlainSql("INSERT INTO V (Text) VALUES (" + stored + ")");
    expected.push_back(read);
  }
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    SCOPED_TRACE(recycling ? "recycling" : "not recycling");
    ICursorPtr cursor;
    ASSERT_OK(table->Search(nullptr, recycling, &cursor));
    std::vector<Variant> read;
    // The values are collected while a recycling cursor refills its row, and compared after the
    // scan: a value that shared the row's storage would have changed by then.
    ASSERT_OK(ForEachRow(cursor, [&](IRow* row) { read.push_back(ValueNamed(row, u"Text")); }));
    EXPECT_EQ(read, expected);
  }
  // Rows were inserted in turn into an empty table, so the id is the position in the list plus
  // one.
  for (int32_t id = 1; id <= std::ssize(expected); ++id) {
    IRowPtr row;
    ASSERT_OK(table->GetRow(id, &row));
    EXPECT_EQ(ValueNamed(row, u"Text"), expected[id - 1]) << id;
  }
}

// Files hold days that no date of ours comes to, such as 0 for a date left unset; a row holding one
// is still read, whichever way, so that the rest of it can be.
TEST(StoredValues, DaysBeforeTheYear100AreReadAsTheDatesTheyStandFor) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"D", {MakeOIDField(u"OBJECTID"), MakeField(u"Built", qeltFieldTypeDate)});
  // A single row serves all the cases: each one overwrites its date, which is why the updates
  // below need no WHERE.
  workspace.PlainSql("INSERT INTO D (Built) VALUES (NULL)");
  // A DATE below 0 is the whole day, rounded down, with the time of day added to its size. Julian
  // day 0 is -2415018.5 days from day 0, that is day -2415019 at noon, written -2415019.5. By the
  // same rule, one millisecond before day 0 is day -1 at 23:59:59.999, or -(1 +
  // 86399999/86400000), which is the -172799999/86400000 listed here.
  const struct {
    const char* stored;
    DATE read;
  } cases[] = {
      {"0", -2415019.5},           // noon of the first Julian day
      {"1757584.25", -657435.75},  // 0099-12-31 18:00
      {"1757584.5", -657434.0},    // 0100-01-01 00:00
      // Within half a millisecond of day 0, on either side, and the last millisecond of 9999.
      {"2415018.5 - 0.4 / 86400000", 0.0},

      {"2415018.5 - 0.6 / 86400000", -172'799'999.0 / 86'400'000},
      {"5373484.5 - 1.0 / 86400000", 255'611'462'399'999.0 / 86'400'000},
  };
  for (const auto& [stored, read] : cases) {
    SCOPED_TRACE(stored);
    workspace.PlainSql(std::string("UPDATE D SET Built = ") + stored);
    // Both kinds of cursor and then the fetch by id are tried for each value, so that no way of
    // reading rounds or limits dates differently from the others.
    for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
      ICursorPtr cursor;
      ASSERT_OK(table->Search(nullptr, recycling, &cursor));
      IRowPtr row;
      ASSERT_OK(cursor->NextRow(&row));
      EXPECT_EQ(ValueNamed(row, u"Built"), Variant::Date(read));
    }
    IRowPtr row;
    ASSERT_OK(table->GetRow(1, &row));
    EXPECT_EQ(ValueNamed(row, u"Built"), Variant::Date(read));
  }
}

// A day stored as its start, as a date without a time of day is, comes back as that day; one a
// little beside it comes back at its nearest millisecond, whichever way the row is read.
TEST(StoredValues, WholeDaysAndThoseBesideThemAreReadToTheNearestMillisecond) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"D", {MakeOIDField(u"OBJECTID"), MakeField(u"Built", qeltFieldTypeDate)});
  workspace.PlainSql("INSERT INTO D (Built) VALUES (NULL)");
  // The milliseconds in a day, used to write an expected date as a whole number of milliseconds
  // divided by the day.
  constexpr double kDay = 86'400'000;
  // Day 0 is Julian day 2415018.5, so 2455197.5 gives 40179. An offset of 0.4 ms rounds back to
  // the day and 0.6 ms to the next millisecond. The upper limit lies within day 2958466: its noon
  // is still read, but the start of the day after is refused. Between 2^21 and 2^22 neighbouring
  // doubles are 2^-31 apart, so 1/2147483648 is the smallest step away from day 1.
  const struct {
    const char* stored;
    std::optional<DATE> read;  // none when the row is refused
  } cases[] = {
      {"2415018.5", 0.0},
      {"2415019.5", 1.0},
      {"2455197.5", 40179.0},  // 2010-01-01
      {"5373484.5", 2958466.0},
      {"5373485", 2958466.5},
      {"5373485.5", std::nullopt},
      {"2455198", 40179.5},  // noon, stored as an integer
      {"2455197.5 + 0.4 / 86400000", 40179.0},
      {"2455197.5 - 0.4 / 86400000", 40179.0},
      {"2455197.5 + 0.6 / 86400000", (40179 * kDay + 1) / kDay},
      {"2455197.5 - 0.6 / 86400000", (40179 * kDay - 1) / kDay},
      // The numbers next to the start of day 1.
      {"2415019.5 + 1 / 2147483648.0", 1.0},
      {"2415019.5 - 1 / 2147483648.0", 1.0},
  };
  for (const auto& [stored, read] : cases) {
    SCOPED_TRACE(stored);
    workspace.PlainSql(std::string("UPDATE D SET Built = ") + stored);
    // Takes a way of fetching the row and checks its outcome, so that the three ways share the
    // same expectations. The ASSERT inside leaves this lambda alone; the loop goes on with the
    // next way.
    const auto readBy = [&](auto fetch) {
      IRowPtr row;
      const HRESULT fetched = fetch(row);
      // A refused date must fail the fetch with this very error, whichever way the row is read.
      if (!read) {
        EXPECT_EQ(fetched, kErrorValueTypeMismatch);
        return;
      }
      ASSERT_OK(fetched);
      EXPECT_EQ(ValueNamed(row, u"Built"), Variant::Date(*read));
    };
    for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
      readBy([&](IRowPtr& row) {
        ICursorPtr cursor;
        RETURN_IF_FAILED(table->Search(nullptr, recycling, &cursor));
        return cursor->NextRow(&row);
      });
    }
    readBy([&](IRowPtr& row) { return table->GetRow(1, &row); });
  }
}

TEST_F(EveryFieldType, KeepsItsDefinitions) {
  // Reopened so that the definitions have to come from the file and not from the table object that
  // created them.
  workspace_.Reopen();
  std::vector<int> types;
  ForEachField(ObjectOf(workspace_.OpenTable(u"everything"), &ITable::get_Fields),
               [&](int32_t, IField* field) {
                 types.push_back(TypeOf(field));
                 // Text is the one field given a length in SetUp; the others add just their type.
                 if (NameOf(field) != u"Text") return;
                 EXPECT_EQ(ValueOf(field, &IField::get_Length), 8);
               });
  // The types must come back in the order in which they were declared. Several of them may share a
  // storage class in SQLite, such as the three kinds of date, so a type guessed from the stored
  // values would fail here.
  EXPECT_THAT(types, ElementsAre(qeltFieldTypeOID, qeltFieldTypeSmallInteger, qeltFieldTypeInteger,
                                 qeltFieldTypeBigInteger, qeltFieldTypeSingle, qeltFieldTypeDouble,
                                 qeltFieldTypeString, qeltFieldTypeDate, qeltFieldTypeDateOnly,
                                 qeltFieldTypeTimeOnly, qeltFieldTypeGUID, qeltFieldTypeGlobalID,
                                 qeltFieldTypeXML, qeltFieldTypeTimestampOffset, qeltFieldTypeBlob,
                                 qeltFieldTypeRaster, qeltFieldTypeGeometry));
}

// Supplies a table T with an id, an integer N and a Name of at most 5 characters. Fill makes N
// equal to the id and leaves Name null, which lets the tests work out expected rows from the ids
// alone.
class Table : public testing::Test {
 protected:
  /// Rows whose N are their ids.
  void Fill(int32_t count) {
    // One buffer is reused for every row, with just N, at index 1, changed in between.
    IRowBufferPtr buffer;
    ICursorPtr cursor;
    ASSERT_OK(table_->CreateRowBuffer(&buffer));
    ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor));
    for (int32_t n = 1; n <= count; ++n) {
      ASSERT_OK(buffer->put_Value(1, Variant(n)));
      Variant id;
      ASSERT_OK(cursor->InsertRow(buffer, &id));
      // The table has to be empty, and no id used before, for the ids to start at 1; tests that
      // count on N equal to the id stop here if that does not hold.
      ASSERT_EQ(id, Variant(n));
    }
    // Writes the rows that the buffered cursor still holds, so that callers can go on to query or
    // delete them at once.
    ASSERT_OK(cursor->Flush());
  }

  // Declared before table_, whose initializer uses both this field and workspace_: members are
  // initialized in the order of their declaration. Tests also reuse the field in indexes and in
  // further tables.
  const IFieldPtr n_ = MakeField(u"N", qeltFieldTypeInteger);
  TempWorkspace workspace_;
  ITablePtr table_ = workspace_.CreateTable(
      u"T",
      {MakeOIDField(u"OBJECTID"), n_, MakeField(u"Name", qeltFieldTypeString, {.length = 5})});
};

// A field is found by its name however it is qualified; only a virtual table chooses its own
// object-id field.
TEST_F(Table, FindsItsFieldsByNamesHoweverQualified) {
  // The same object as the table, asked for the interface that has both lookups.
  const IClassImplPtr lookups(table_);
  const struct {
    const char16_t* name;
    int32_t both;  // what both lookups find
  } cases[] = {{u"N", 1},        {u"name", 2},     {u"T.Name", 2},
               {u"main.T.N", 1}, {u"Nothing", -1}, {u"Other.Nothing", -1}};
  for (const auto& [name, both] : cases) {
    // Set to 7, which is no field's index and not the -1 of a missing one, so that a lookup that
    // leaves its answer untouched is caught.
    int32_t index = 7;
    EXPECT_OK(lookups->FindFieldEx(name, &index));
    EXPECT_EQ(index, both) << ToUtf8(name);
    index = 7;
    lookups->FindFieldIgnoringQualification(name, &index);
    EXPECT_EQ(index, both) << ToUtf8(name);
  }
  EXPECT_EQ(lookups->FindFieldEx(u"N", nullptr), E_POINTER);
  EXPECT_EQ(lookups->put_OIDFieldName(u"N"), E_FAIL);
  // Still 0: the refused attempt to make N the object-id field changed nothing.
  EXPECT_EQ(ValueOf(lookups, &IClassImpl::get_OIDFieldIndex), 0);
}

TEST_F(Table, IsOneObjectHoweverItsNameIsSpelt) {
  // The comparison is of objects and not of names: a different case or the schema in front must
  // lead to the object already open, not to a second one with its own state.
  for (const auto name : {u"T", u"t", u"main.T"}) EXPECT_EQ(workspace_.OpenTable(name), table_);
  ITablePtr other;
  EXPECT_EQ(workspace_.Features()->OpenTable(u"Nothing", &other), kErrorTableNotFound);
  EXPECT_THAT(TakeErrorText(), HasSubstr("Nothing"));
  // "t" differs from the existing T just in case, and SQLite compares table names without regard
  // to case, so this is a clash.
  EXPECT_EQ(
      workspace_.Features()->CreateTable(u"t", MakeFields({n_}), nullptr, nullptr, {}, &other),
      kErrorTableAlreadyExists);
}

TEST_F(Table, TheLastReferenceClosesTheFile) {
  Fill(3);
  ICursorPtr cursor;
  ASSERT_OK(table_->Search(nullptr, VARIANT_TRUE, &cursor));
  // After these two lines the cursor is the one thing here that still keeps the connection open,
  // and reading through it must still work.
  table_ = nullptr;
  workspace_.Close();
  EXPECT_EQ(ReadRows(cursor).size(), 3);
  // The write-ahead log lies beside the database while a connection is open, and SQLite removes it
  // when the last one closes cleanly. Its presence and absence thus show when the connection
  // ended.
  EXPECT_THAT(workspace_.Folder().Names(), testing::Contains("test.sqlite-wal"));
  cursor = nullptr;
  EXPECT_THAT(workspace_.Folder().Names(), testing::Not(testing::Contains("test.sqlite-wal")));
}

TEST_F(Table, RowsStoreAndDeleteThemselves) {
  IRowPtr row;
  // The new row already has its id before it is stored.
  ASSERT_OK(table_->CreateRow(&row));
  EXPECT_EQ(ValueOf(row, &IRow::get_OID), 1);
  ASSERT_OK(PutValueNamed(row, u"Name", u"one"));
  ASSERT_OK(row->Store());
  EXPECT_EQ(workspace_.PlainSql("SELECT * FROM T"), "1|NULL|one");

  ASSERT_OK(table_->GetRow(1, &row));
  ASSERT_OK(row->Delete());
  EXPECT_EQ(table_->GetRow(1, &row), kErrorRowNotFound);
  // The table is empty again at this point, where a plain SQLite row id would start over at 1;
  // getting 2 shows that used ids are remembered.
  EXPECT_EQ(InsertRow(table_, {}), 2) << "an id is never used again";
}

TEST_F(Table, RowsKeepTheirOriginalsThroughARefusedStore) {
  Fill(1);
  IRowPtr row;
  ASSERT_OK(table_->GetRow(1, &row));
  ASSERT_OK(PutValueNamed(row, u"N", 2));
  ASSERT_OK(PutValueNamed(row, u"N", 3));
  // Six characters for a field of five. The put succeeds; the length is checked when the row is
  // stored.
  ASSERT_OK(PutValueNamed(row, u"Name", u"sixsix"));
  EXPECT_EQ(row->Store(), kErrorFieldValueTooLong);
  EXPECT_EQ(workspace_.PlainSql("SELECT * FROM T"), "1|1|NULL") << "nothing is written";

  const IRowFieldChangesPtr changes(row);
  const auto original = [&](int32_t index) {
    Variant value;
    EXPECT_OK(changes->get_OriginalValue(index, &value));
    return value;
  };
  // N went from 1 to 2 to 3, and the original is still the stored 1: a refused store must not take
  // the pending values as the new originals.
  EXPECT_EQ(original(1), Variant(1));
  EXPECT_TRUE(original(2).IsNull());
  // Exactly five characters, the longest text that fits, so the same row can now be stored along
  // with the N = 3 that it kept.
  ASSERT_OK(PutValueNamed(row, u"Name", u"five5"));
  ASSERT_OK(row->Store());
  EXPECT_EQ(workspace_.PlainSql("SELECT * FROM T"), "1|3|five5");

  ASSERT_OK(PutValueNamed(row, u"N", 4));
  EXPECT_EQ(original(1), Variant(3));
  // Starts as true, so that the check passes only if the call really writes a false.
  VARIANT_BOOL changed = VARIANT_TRUE;
  ASSERT_OK(changes->get_FieldChanged(2, &changed));
  EXPECT_FALSE(changed);
}

TEST_F(Table, DeletesThroughACursorAndByFilter) {
  Fill(6);
  ICursorPtr cursor;
  // Removes 2, 4 and 6 while the scan that finds them is under way; the filter below then takes 3,
  // which leaves 1 and 5.
  ASSERT_OK(table_->Update(MakeQueryFilter(u"N % 2 = 0"), VARIANT_FALSE, &cursor));
  ASSERT_OK(ForEachRow(cursor, [&](IRow*) { return cursor->DeleteRow(); }));
  ASSERT_OK(table_->DeleteSearchedRows(MakeQueryFilter(u"N = 3")));
  EXPECT_EQ(workspace_.PlainSql("SELECT N FROM T"), "1\n5");
}

TEST_F(Table, AnUpdateCursorWritesOnlyTheRowItStandsOn) {
  Fill(2);
  ICursorPtr cursor;
  IRowPtr row;
  ASSERT_OK(table_->Update(nullptr, VARIANT_FALSE, &cursor));
  // Checks the text as well as the code, since the code alone could stand for another invalid use
  // of the cursor. Taking the text each time also keeps one refusal's message from being mistaken
  // for the next one's.
  const auto refusedForWantOfARow = [&](HRESULT result) {
    const std::string text = TakeErrorText();
    return result == kErrorCursorInvalidOperation &&
           text.find("no current row") != std::string::npos;
  };
  EXPECT_TRUE(refusedForWantOfARow(cursor->DeleteRow())) << "before the first row";
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_OK(cursor->DeleteRow());
  EXPECT_TRUE(refusedForWantOfARow(cursor->DeleteRow())) << "once it is deleted";
  // The caller still holds the row object, but what counts is where the cursor stands.
  EXPECT_TRUE(refusedForWantOfARow(cursor->UpdateRow(row))) << "once it is deleted";
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_EQ(cursor->NextRow(&row), S_FALSE);
  EXPECT_TRUE(refusedForWantOfARow(cursor->DeleteRow())) << "after the last row";
  // One of the two rows is left: the refused calls deleted nothing, and the second row was visited
  // without being touched.
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM T"), "1");
}

TEST_F(Table, AnUpdateOfSomeFieldsLeavesTheRest) {
  InsertRow(table_, {{u"N", 1}, {u"Name", u"kept"}});
  ICursorPtr cursor;
  IRowPtr row;
  // The cursor fetches N alone, so its rows carry no Name. An update that wrote every field of the
  // table would replace "kept" with null.
  ASSERT_OK(table_->Update(MakeQueryFilter({}, u"N"), VARIANT_FALSE, &cursor));
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_OK(PutValueNamed(row, u"N", 2));
  ASSERT_OK(cursor->UpdateRow(row));
  ASSERT_OK(cursor->Flush());
  EXPECT_EQ(workspace_.PlainSql("SELECT * FROM T"), "1|2|kept");
}

TEST_F(Table, OnlyARecyclingCursorHandsOutOneRow) {
  Fill(2);
  for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
    ICursorPtr cursor;
    // Both rows are held at once, so two equal pointers mean one shared object and not an address
    // used again after a release.
    IRowPtr first, second, none;
    ASSERT_OK(table_->Search(nullptr, recycling, &cursor));
    ASSERT_OK(cursor->NextRow(&first));
    ASSERT_OK(cursor->NextRow(&second));
    EXPECT_EQ(first == second, recycling == VARIANT_TRUE);
    EXPECT_EQ(cursor->NextRow(&none), S_FALSE);
    EXPECT_EQ(cursor->NextRow(&none), S_FALSE) << "the end does not start the search again";
  }
}

TEST_F(Table, WritingUnderAnOpenCursorVisitsNoRowTwice) {
  // With an index on N, a scan that follows the index could meet a row again further on, once the
  // update has raised its N.
  ASSERT_OK(table_->AddIndex(MakeIndex(u"ByN", {n_})));
  Fill(50);
  ICursorPtr cursor;
  int visits = 0;
  ASSERT_OK(table_->Update(MakeQueryFilter(u"N > 0"), VARIANT_TRUE, &cursor));
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
    // The new values 1001 to 1050 still match N > 0, so a row visited twice would not be filtered
    // out but counted as a visit too many.
    RETURN_IF_FAILED(PutValueNamed(row, u"N", 1000 + ++visits));
    // A 51st visit fails the loop at once; without this stop, a scan that kept finding its own
    // updates might not end.
    return visits > 50 ? E_FAIL : cursor->UpdateRow(row);
  }));
  EXPECT_EQ(CountRows(table_, u"N > 1000"), 50);

  ASSERT_OK(table_->Search(nullptr, VARIANT_TRUE, &cursor));
  // Each of the 50 visits adds a row, giving ids up to 100. If the scan also visited the new rows,
  // the next insert would return 101 and end the loop with an error.
  ASSERT_OK(ForEachRow(cursor, [&](IRow*) { return InsertRow(table_, {}) > 100 ? E_FAIL : S_OK; }));
  EXPECT_EQ(CountRows(table_), 100);
}

TEST_F(Table, ACursorGivesNoRowDeletedUnderItAndTheLatestValues) {
  Fill(10);
  ICursorPtr cursor;
  IRowPtr row;
  ASSERT_OK(table_->Search(MakeQueryFilter(u"N > 0"), VARIANT_FALSE, &cursor));
  // One row is taken before the writes, so that the query is already running when they happen.
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_OK(table_->DeleteSearchedRows(MakeQueryFilter(u"N > 5")));
  ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE T SET N = N + 100 WHERE N = 3"));
  // Row 1 was handed out before, and 6 to 10 are gone. Row 3 shows 103, the value at the time it
  // is read and not the one it had when the search began.
  EXPECT_EQ(ReadRows(cursor), (ValueRows{{2, 2, Variant::Null()},
                                         {3, 103, Variant::Null()},
                                         {4, 4, Variant::Null()},
                                         {5, 5, Variant::Null()}}));
}

// The rows left when a write cuts a query short are fetched again by their ids, which here come
// from a column of the query that is neither its first nor its last.
TEST(TableQueries, FetchTheRowsLeftByTheirIdsWhereverTheIdFieldStands) {
  // With "N" alone the query does not ask for the id field, yet the remaining rows must still be
  // found by id and must still answer it.
  for (const TextView fields : {u"*", u"N"}) {
    SCOPED_TRACE(ToUtf8(fields));
    TempWorkspace workspace;
    const ITablePtr table = workspace.CreateTable(
        u"Ordered", {MakeField(u"N", qeltFieldTypeInteger), MakeOIDField(u"OBJECTID"),
                     MakeField(u"Name", qeltFieldTypeString, {.length = 5})});
    // N is 100 more than the id, so an id read from the wrong column shows up as a value above
    // 100.
    for (int32_t n = 1; n <= 6; ++n) ASSERT_EQ(InsertRow(table, {{u"N", 100 + n}}), n);
    ICursorPtr cursor;
    IRowPtr row;
    ASSERT_OK(table->Search(MakeQueryFilter(u"", fields), VARIANT_FALSE, &cursor));
    ASSERT_OK(cursor->NextRow(&row));
    ASSERT_OK(workspace->ExecuteSQL(u"DELETE FROM Ordered WHERE OBJECTID = 4"));
    ASSERT_OK(workspace->ExecuteSQL(u"UPDATE Ordered SET N = N + 1000 WHERE OBJECTID = 3"));
    std::vector<std::pair<int64_t, Variant>> left;
    ASSERT_OK(ForEachRow(cursor, [&](IRow* each) {
      // The -1 stands in for an id that could not be read, so that a failure shows in the
      // comparison below.
      left.emplace_back(ValueOf(each, &IRow::get_OID, int64_t{-1}), ValueNamed(each, u"N"));
      return S_OK;
    }));
    EXPECT_EQ(left,
              (std::vector<std::pair<int64_t, Variant>>{{2, 102}, {3, 1103}, {5, 105}, {6, 106}}));
  }
}

// A recycled row's text takes the next row's in its own place when that fits, and a new place when
// it does not; the texts handed out before stay as they were.
TEST(TableQueries, ARecyclingCursorReadsEachTextWholeWhateverItsLength) {
  TempWorkspace workspace;
  const ITablePtr table = workspace.CreateTable(
      u"Names",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString, {.length = 80})});
  // Long and short texts alternate, with an empty one and a null between them, so that the row's
  // text has to shrink, vanish and grow again within one scan.
  const std::vector<Variant> names = {
      Variant(u"A rather long name of a street, with more"),
      Variant(u"Rue de l'Église"),
      Variant(u""),
      Variant::Null(),
      Variant(u"Mill"),
      Variant(u"Zoë's 🙂 and a name a good deal longer than the one before"),
      Variant(u"🙂🙂"),
  };
  for (const Variant& name : names) InsertRow(table, {{u"Name", name}});
  // Stored by plain SQL from a number, to follow the texts through the same recycled row; it is
  // expected back as text.
  ASSERT_OK(workspace->ExecuteSQL(u"INSERT INTO Names (Name) VALUES (1234567)"));

  ICursorPtr cursor;
  ASSERT_OK(table->Search(nullptr, VARIANT_TRUE, &cursor));
  std::vector<Variant> read;
  ASSERT_OK(ForEachRow(cursor, [&](IRow* row) {
    // Kept until the scan is over: if a text handed out earlier were overwritten by a later row's,
    // the comparison at the end would show it.
    read.push_back(ValueNamed(row, u"Name"));
    return S_OK;
  }));
  std::vector<Variant> expected = names;
  expected.emplace_back(u"1234567");
  EXPECT_EQ(read, expected);
}

TEST_F(Table, TakesLongListsOfIds) {
  Fill(12'000);
  // The ids 500 to 11499, leaving 499 rows below them and 501 above.
  std::vector<int64_t> ids(11'000);
  std::iota(ids.begin(), ids.end(), 500);
  // Each starts with a term that matches no row, since ids and N begin at 1, so that every id can
  // be appended with its separator in front.
  std::string list = "0", chain = "N = 0";
  for (const int64_t id : ids) {
    list += "," + std::to_string(id);
    // Each OR nests the expression one level deeper in SQLite's parser, whose default limit is a
    // depth of 1000; 11,000 terms must work all the same.
    chain += " OR (N = " + std::to_string(id) + " AND Name IS NULL)";
  }
  EXPECT_EQ(CountRows(table_, FromUtf8("OBJECTID IN (" + list + ")")), 11'000);
  EXPECT_EQ(CountRows(table_, FromUtf8(chain)), 11'000);
  std::string exclusions = "N > 0";
  for (const int64_t id : ids) exclusions += " AND N <> " + std::to_string(id);
  // Of the 12,000 rows, 11,000 are excluded. This is the same long chain made with AND instead of
  // OR.
  EXPECT_EQ(CountRows(table_, FromUtf8(exclusions)), 1'000);
  ASSERT_OK(workspace_->ExecuteSQL(FromUtf8("UPDATE T SET Name = 'x' WHERE " + chain)));
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM T WHERE Name = 'x'"), "11000");

  ICursorPtr cursor;
  ASSERT_OK(table_->GetRows(Variant::Array(ids), VARIANT_TRUE, &cursor));
  EXPECT_EQ(ReadRows(cursor).size(), 11'000);

  // The filter and the id set must both hold: N < 502 leaves 500 and 501 of the set, and N > 11498
  // leaves 11499, which makes three.
  const IQueryFilterPtr filter = MakeQueryFilter(u"N < 502 OR N > 11498", u"N");
  ASSERT_OK(IQueryFilterIDSetPtr(filter)->putref_FIDSet(MakeFIDSet(ids)));
  int64_t count = 0;
  ASSERT_OK(table_->RowCount(filter, &count));
  EXPECT_EQ(count, 3);
}

TEST_F(Table, OrdersAndPages) {
  Fill(9);
  const IQueryFilterPtr filter = MakeQueryFilter(u"N > 2");
  ASSERT_OK(IQueryFilterDefinitionPtr(filter)->put_PostfixClause(u"ORDER BY N DESC"));
  // Skips five rows and takes up to four. N > 2 in falling order gives 9, 8, 7, 6, 5, 4, 3, so 4
  // and 3 remain and the page is not full. The paging has to come after the ordering to give these
  // two.
  ASSERT_OK(IQueryFilterDefinition2Ptr(filter)->SetPagination(5, 4));
  ICursorPtr cursor;
  ASSERT_OK(table_->Search(filter, VARIANT_FALSE, &cursor));
  EXPECT_EQ(ReadRows(cursor), (ValueRows{{4, 4, Variant::Null()}, {3, 3, Variant::Null()}}));
}

TEST_F(Table, ARefusedRowCostsNoOther) {
  IRowBufferPtr buffer;
  ICursorPtr cursor;
  Variant id;
  // The last argument makes the index unique, which is what lets the second row with N = 1 be
  // refused.
  ASSERT_OK(table_->AddIndex(MakeIndex(u"ByN", {n_}, true)));
  ASSERT_OK(table_->CreateRowBuffer(&buffer));
  ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor));
  ASSERT_OK(PutValueNamed(buffer, u"N", 1));
  ASSERT_OK(cursor->InsertRow(buffer, &id));
  // A buffered cursor may hold the row back, and tell of its refusal by the flush.
  const HRESULT inserted = cursor->InsertRow(buffer, &id);
  EXPECT_EQ(FAILED(inserted) ? inserted : cursor->Flush(), kErrorRowBadValue);
  EXPECT_THAT(TakeErrorText(), HasSubstr("T.N"));
  ASSERT_OK(PutValueNamed(buffer, u"N", 2));
  ASSERT_OK(cursor->InsertRow(buffer, &id));
  // Releasing the cursor, without a Flush, must also write the rows it still holds; the earlier
  // refusal must not have cost it the row with N = 2.
  cursor = nullptr;
  EXPECT_EQ(workspace_.PlainSql("SELECT N FROM T"), "1\n2");
}

TEST_F(Table, IdsAreAsWideAsTheirField) {
  // An object-id field 8 bytes wide, unlike the one of T, so its ids may pass the 32-bit limit.
  const ITablePtr wide = workspace_.CreateTable(u"Wide", {MakeOIDField(u"ID", 8)});
  ASSERT_OK(workspace_->ExecuteSQL(u"INSERT INTO Wide VALUES (5000000000)"));
  InsertRow(wide, {});
  EXPECT_EQ(ReadRows(wide, u"ID"), (ValueRows{{int64_t{5'000'000'000}}, {int64_t{5'000'000'001}}}));

  // 2147483647 is the largest 32-bit id, so the next one does not fit the field. The row is
  // refused when it is created instead of getting an id that has wrapped around.
  ASSERT_OK(workspace_->ExecuteSQL(u"INSERT INTO T (OBJECTID) VALUES (2147483647)"));
  IRowPtr row;
  EXPECT_EQ(table_->CreateRow(&row), kErrorTableObjectIdTooLarge);
}

// Each row is stored under the id that its buffer was given before it was written, and that the
// cursor answers, whether SQLite was left to give that id or was given it: after rows whose ids the
// caller chose, after a rollback to a savepoint that took back rows, and in a table whose key is a
// column of its own rather than its row id.
TEST_F(Table, AnInsertCursorStoresEachRowUnderTheIdThatItsBufferWasGiven) {
  // In SQLite, INTEGER PRIMARY KEY is another name for the row id, but with DESC after it the key
  // becomes a separate column, and the id last given to a row no longer tells the key.
  workspace_.PlainSql("CREATE TABLE Down (OBJECTID INTEGER PRIMARY KEY DESC, N INTEGER)");
  const auto transactions = workspace_.As<ITransactions>();
  // Down is run without the rows whose ids the caller chooses, so it gets fewer rows than T from
  // the same sequence.
  const struct {
    const char16_t* table;
    bool choosesIds;
  } cases[] = {{u"T", true}, {u"Down", false}};
  for (const auto& [name, choosesIds] : cases) {
    const ITablePtr table = workspace_.OpenTable(name);
    ASSERT_TRUE(table);
    IRowBufferPtr buffer;
    ICursorPtr cursor;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    ASSERT_OK(ITableImplPtr(table)->InsertBasicWithOID(VARIANT_TRUE, &cursor));
    std::vector<std::string> expected;
    // Inserts one row, with a chosen id or with one that the cursor gives, and notes the id the
    // cursor answered. The expectation is thus built from the answers, and the final query tells
    // whether the file agrees with them.
    const auto insert = [&](int32_t n, std::optional<int64_t> chosen = {}) {
      if (chosen && !choosesIds) return;
      ASSERT_OK(PutValueNamed(buffer, u"N", n));
      Variant id;
      if (chosen) {
        // A chosen id is set on the buffer first, and InsertRowWithOID then stores the row under
        // it; InsertRow by contrast finds the id itself and returns it.
        ASSERT_OK(IRowBufferImplPtr(buffer)->put_InternalObjectID(*chosen));
        ASSERT_OK(ICursorInternalPtr(cursor)->InsertRowWithOID(buffer));
        id = Variant(*chosen);
      } else {
        ASSERT_OK(cursor->InsertRow(buffer, &id));
      }
      EXPECT_EQ(ValueNamed(buffer, u"OBJECTID").AsInt64(), id.AsInt64()) << n;
      expected.push_back(std::to_string(id.AsInt64()) + "|" + std::to_string(n));
    };
    ASSERT_OK(transactions->StartTransaction());
    for (const int32_t n : {1, 2, 3}) insert(n);
    // The chosen 10 jumps ahead of the ids given so far, and the later 7 falls behind them; after
    // each, a row without a chosen id checks that the cursor still knows which id comes next.
    insert(4, 10);
    insert(5);
    insert(6, 7);
    insert(7);
    ASSERT_OK(workspace_->ExecuteSQL(u"SAVEPOINT before"));
    insert(8);
    insert(9);
    ASSERT_OK(workspace_->ExecuteSQL(u"ROLLBACK TO before"));
    // The rollback took back rows 8 and 9, the last two noted. The cursor stays open across it, so
    // an id that it worked out from them beforehand would no longer be sure to match.
    expected.resize(expected.size() - 2);
    insert(10);
    insert(11);
    ASSERT_OK(cursor->Flush());
    ASSERT_OK(transactions->CommitTransaction());
    // Sorted as texts because the query orders the joined "id|N" as text too, so both put "10|"
    // before "1|".
    std::ranges::sort(expected);
    std::string joined;
    for (const std::string& row : expected) joined += (joined.empty() ? "" : "\n") + row;
    EXPECT_EQ(
        workspace_.PlainSql("SELECT OBJECTID || '|' || N FROM " + ToUtf8(name) + " ORDER BY 1"),
        joined)
        << ToUtf8(name);
  }
}

// A trigger that inserts into the table itself takes the id that would have followed the cursor's
// last row: the next row is still stored under the id that its buffer was given and that the cursor
// answers, whether the trigger was there before the cursor or made, on this connection and only for
// it, while the cursor inserts.
TEST_F(Table, AnInsertCursorStoresEachRowUnderItsIdPastRowsThatATriggerInserted) {
  const auto transactions = workspace_.As<ITransactions>();
  for (const bool madeMeanwhile : {false, true}) {
    const std::string name = madeMeanwhile ? "Later" : "Echoed";
    workspace_.PlainSql("CREATE TABLE " + name + " (OBJECTID INTEGER PRIMARY KEY, N INTEGER)");
    // The condition new.N > 0 keeps the trigger from answering its own rows, whose N is negative.
    // The table is named with main. because the temporary trigger lives in another schema than the
    // table it watches.
    const std::string trigger = " TRIGGER " + name + "Echo AFTER INSERT ON main." + name +
                                " WHEN new.N > 0 BEGIN INSERT INTO " + name +
                                " (N) VALUES (-new.N); END";
    if (!madeMeanwhile) workspace_.PlainSql("CREATE" + trigger);
    const ITablePtr table = workspace_.OpenTable(FromUtf8(name));
    ASSERT_TRUE(table);
    IRowBufferPtr buffer;
    ICursorPtr cursor;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
    ASSERT_OK(transactions->StartTransaction());
    std::string expected;
    for (const int32_t n : {1, 2, 3, 4}) {
      // Made after the first row has gone in, when the cursor may already have settled how it
      // gives ids, so it has to notice the change for the rows that follow.
      if (madeMeanwhile && n == 2) {
        ASSERT_OK(workspace_->ExecuteSQL(FromUtf8("CREATE TEMP" + trigger)));
      }
      ASSERT_OK(PutValueNamed(buffer, u"N", n));
      Variant id;
      ASSERT_OK(cursor->InsertRow(buffer, &id));
      EXPECT_EQ(ValueNamed(buffer, u"OBJECTID").AsInt64(), id.AsInt64()) << name << n;
      expected += (n > 1 ? "," : "") + std::to_string(id.AsInt64()) + ":" + std::to_string(n);
    }
    ASSERT_OK(cursor->Flush());
    ASSERT_OK(transactions->CommitTransaction());
    // The negative rows are the trigger's own and are left out, so this list holds the cursor's
    // rows alone, with the ids they really have.
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || N) FROM (SELECT * FROM " +
                                  name + " WHERE N > 0 ORDER BY OBJECTID)"),
              expected);
    // Four rows from the cursor and one echo for each give 8. When the trigger came after the
    // first row, that row has no echo, which leaves 7.
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + name), madeMeanwhile ? "7" : "8");
  }
}

/// A buffer of another make, which a cursor can only ask for each value.
class ForeignBuffer final : public Implements<IRowBuffer> {
 public:
  // Wraps a buffer and offers IRowBuffer alone, so that a cursor can't recognize the inner object
  // and has to go through get_Value. The values are the same either way, which makes the two paths
  // comparable.
  explicit ForeignBuffer(IRowBufferPtr inner) : inner_(std::move(inner)) {}

  HRESULT get_Value(int32_t index, VARIANT* value) override {
    return inner_->get_Value(index, value);
  }
  HRESULT put_Value(int32_t index, const VARIANT& value) override {
    return inner_->put_Value(index, value);
  }
  HRESULT get_Fields(IFields** fields) override { return inner_->get_Fields(fields); }

 private:
  IRowBufferPtr inner_;
};

// An insert cursor takes the values of a row object of ours from its records, and keeps a column's
// text block from row to row: it stores what it stores from a buffer that it must ask for each
// value, whether the texts grow, shrink, go null or empty, and whether the buffer carries every
// field or, fetched with fewer, only some of them.
TEST(InsertCursor, StoresFromARowOfOursWhatItStoresFromAnyBufferWithItsValues) {
  TempWorkspace workspace;
  const auto make = [&](TextView name) {
    return workspace.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(u"Code", qeltFieldTypeInteger),
               MakeField(u"Name", qeltFieldTypeString, {.length = 40}),
               MakeField(u"Built", qeltFieldTypeDate), MakeField(u"Km", qeltFieldTypeDouble)});
  };
  const ITablePtr ours = make(u"Ours");
  const ITablePtr foreign = make(u"Asked");
  // The order matters: the texts go long, short, null, empty, longest, and then shorter again, so
  // anything left in a reused block would end up in a later row.
  const struct {
    Variant code;
    Variant name;
    Variant built;
  } rows[] = {{1, u"Mill Lane", Variant::Date(45000)},
              {2, u"A", Variant::Null()},
              {Variant::Null(), Variant::Null(), Variant::Date(45000.5)},
              {4, u"", Variant::Date(1)},
              {5, u"A much longer name than any before it", Variant::Date(2)},
              {6, u"Zoë 🙂", Variant::Null()},
              {7, u"Rue de l'Église", Variant::Date(3)}};
  for (const ITablePtr& table : {ours, foreign}) {
    IRowBufferPtr buffer;
    ICursorPtr cursor;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
    // The values are put in the same kind of buffer for both tables; what differs is whether the
    // cursor gets it directly or wrapped.
    const IRowBufferPtr given =
        table == ours ? buffer : IRowBufferPtr(MakeObject<ForeignBuffer>(buffer));
    for (const auto& [code, name, built] : rows) {
      ASSERT_OK(PutValueNamed(buffer, u"Code", code));
      ASSERT_OK(PutValueNamed(buffer, u"Name", name));
      ASSERT_OK(PutValueNamed(buffer, u"Built", built));
      // A null code falls back to 0 here, so the third row stores a Km of 0 beside its nulls.
      ASSERT_OK(PutValueNamed(buffer, u"Km", Variant(code.AsInt32(0) * 0.5)));
      Variant id;
      ASSERT_OK(cursor->InsertRow(given, &id));
    }
    ASSERT_OK(cursor->Flush());
  }
  // Rows fetched with some of the fields, in another order, go in again.
  for (const ITablePtr& table : {ours, foreign}) {
    ICursorPtr fetched;
    // The rows go back into the table they are read from. The filter limits the fetch to the first
    // three, so that the rows being added do not match it.
    ASSERT_OK(
        table->Search(MakeQueryFilter(u"OBJECTID <= 3", u"Name, Code"), VARIANT_FALSE, &fetched));
    ICursorPtr cursor;
    ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
    ASSERT_OK(ForEachRow(fetched, [&](IRow* row) {
      const IRowBufferPtr given =
          table == ours ? IRowBufferPtr(row) : IRowBufferPtr(MakeObject<ForeignBuffer>(row));
      Variant id;
      return cursor->InsertRow(given, &id);
    }));
    ASSERT_OK(cursor->Flush());
  }
  const auto stored = [&](const std::string& table) {
    // quote() writes null as NULL and an empty text as '', which would look the same in plain
    // output.
    return workspace.PlainSql("SELECT OBJECTID, Code, quote(Name), Built, Km FROM " + table +
                              " ORDER BY OBJECTID");
  };
  EXPECT_EQ(stored("Ours"), stored("Asked"));
  // Checked against literal names as well, because two tables that were wrong in the same way
  // would pass the comparison above. The last three are the rows fetched and inserted again.
  EXPECT_EQ(workspace.PlainSql("SELECT group_concat(quote(Name), ',') FROM Ours"),
            "'Mill Lane','A',NULL,'','A much longer name than any before it','Zoë 🙂',"
            "'Rue de l''Église','Mill Lane','A',NULL");
}

// Rows of one class given to the insert cursor of another, whose fields come in another order,
// store every type as they do from a buffer that the cursor must ask for each value.
TEST_F(EveryFieldType, AnInsertCursorStoresRowsOfAnotherClassAsFromAnyBuffer) {
  // The same types as in Everything but in the reverse order and without Global, so that values
  // must be matched by field and not by position.
  const auto make = [&](TextView name) {
    return workspace_.CreateTable(
        name,
        {MakeOIDField(u"OBJECTID"), MakeGeometryField(u"Shape", qeltGeometryPolyline, nullptr),
         MakeField(u"Raster", qeltFieldTypeRaster), MakeField(u"Blob", qeltFieldTypeBlob),
         MakeField(u"Stamp", qeltFieldTypeTimestampOffset), MakeField(u"Xml", qeltFieldTypeXML),
         MakeField(u"Guid", qeltFieldTypeGUID), MakeField(u"Time", qeltFieldTypeTimeOnly),
         MakeField(u"Day", qeltFieldTypeDateOnly), MakeField(u"Date", qeltFieldTypeDate),
         MakeField(u"Text", qeltFieldTypeString, {.length = 8}),
         MakeField(u"Double", qeltFieldTypeDouble), MakeField(u"Single", qeltFieldTypeSingle),
         MakeField(u"Big", qeltFieldTypeBigInteger), MakeField(u"Long", qeltFieldTypeInteger),
         MakeField(u"Small", qeltFieldTypeSmallInteger)});
  };
  const ITablePtr everything = workspace_.OpenTable(u"Everything");
  // The name also selects the path: "Ours" is given the rows themselves and "Asked" the same rows
  // wrapped in a ForeignBuffer.
  for (const TextView name : {u"Ours", u"Asked"}) {
    const ITablePtr table = make(name);
    ICursorPtr cursor;
    ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
    // Twice over, so that each text, blob and shape follows one of another row.
    for (int pass = 0; pass < 2; ++pass) {
      ICursorPtr fetched;
      ASSERT_OK(everything->Search(nullptr, VARIANT_TRUE, &fetched));
      ASSERT_OK(ForEachRow(fetched, [&](IRow* row) {
        const IRowBufferPtr given =
            name == u"Ours" ? IRowBufferPtr(row)
                            : IRowBufferPtr(MakeObject<ForeignBuffer>(IRowBufferPtr(row)));
        Variant id;
        return cursor->InsertRow(given, &id);
      }));
    }
    ASSERT_OK(cursor->Flush());
  }
  const auto stored = [&](const std::string& table) {
    return workspace_.PlainSql(
        "SELECT group_concat(r, ' / ') FROM (SELECT quote(Small) || quote(Long) || quote(Big) || "
        "quote(Single) || quote(Double) || quote(Text) || quote(Date) || quote(Day) || "
        "quote(Time) || quote(Guid) || quote(Xml) || quote(Stamp) || quote(Blob) "
        "|| quote(Raster) || quote(Shape) AS r FROM " +
        table + " ORDER BY OBJECTID)");
  };
  const std::string rows = stored("Everything");
  // Two passes over the two rows of Everything, so the copy must read as the original listing
  // twice in a row.
  EXPECT_EQ(stored("Ours"), rows + " / " + rows);
  EXPECT_EQ(stored("Asked"), stored("Ours"));
}

// A stored shape that can't be read keeps no other value of its row from going into a table that
// has no shape, whichever buffer carries the row.
TEST_F(EveryFieldType, ARowWhoseShapeCanNotBeReadGoesIntoATableWithoutShapes) {
  // Replaces the stored shape with two bytes that can't be read as one, which could not be done
  // through the table's own interface.
  workspace_.PlainSql("UPDATE Everything SET Shape = X'00FF' WHERE OBJECTID = 1");
  const ITablePtr everything = workspace_.OpenTable(u"Everything");
  for (const TextView name : {u"Ours", u"Asked"}) {
    const ITablePtr table = workspace_.CreateTable(
        name, {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString, {.length = 8}),
               MakeField(u"Long", qeltFieldTypeInteger)});
    ICursorPtr cursor;
    ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
    IRowPtr row;
    // The fetch must succeed in spite of the shape; the target table has no field for it, so there
    // is no need to read it at all.
    ASSERT_OK(everything->GetRow(1, &row));
    const IRowBufferPtr given =
        name == u"Ours" ? IRowBufferPtr(row) : IRowBufferPtr(MakeObject<ForeignBuffer>(row));
    Variant id;
    EXPECT_OK(cursor->InsertRow(given, &id));
    ASSERT_OK(cursor->Flush());
    EXPECT_EQ(workspace_.PlainSql("SELECT Text || ' ' || Long FROM " + ToUtf8(name)),
              "Zoë's 🙂 -2147483648");
  }
}

TEST_F(Table, WorksWithoutAnIdField) {
  const ITablePtr bare = workspace_.CreateTable(u"Bare", {n_});
  EXPECT_FALSE(FlagOf(bare, &ITable::get_HasOID));
  // Two rows are identical, so a cursor that picked its row by comparing values would change both.
  // It has to tell them apart by position.
  for (const int32_t n : {1, 1, 2}) InsertRow(bare, {{u"N", n}});
  ICursorPtr cursor;
  IRowPtr row;
  ASSERT_OK(bare->Update(nullptr, VARIANT_TRUE, &cursor));
  ASSERT_OK(cursor->NextRow(&row));
  // The first row becomes 7 and the second, its twin, is deleted, which leaves 7 and 2.
  ASSERT_OK(row->put_Value(0, Variant(7)));
  ASSERT_OK(cursor->UpdateRow(row));
  ASSERT_OK(cursor->NextRow(&row));
  ASSERT_OK(cursor->DeleteRow());
  cursor = nullptr;
  EXPECT_EQ(ReadRows(bare, u"N"), (ValueRows{{7}, {2}}));
  EXPECT_EQ(bare->GetRow(1, &row), kErrorTableNoObjectIdField);
}

// A row of a table or a query without an object-id field says so, and answers -1 for its id
// whatever its caller's variable held.
TEST_F(Table, RowsWithoutAnIdFieldAnswerNoId) {
  workspace_.CreateTable(u"Bare", {n_});
  // Made by plain SQL and not by the library, so the missing id field has to be recognized from
  // the table itself.
  workspace_.PlainSql("CREATE TABLE Raw (N INTEGER, T TEXT)");
  for (const char* name : {"Bare", "Raw"}) {
    workspace_.PlainSql("INSERT INTO " + std::string(name) + " (N) VALUES (5)");
  }
  const auto expectNoId = [](IRow* row) {
    ASSERT_TRUE(row);
    EXPECT_FALSE(FlagOf(row, &IRow::get_HasOID));
    // Set to 777 so that the -1 must have been written by the call; it still reports success,
    // since having no id is not an error.
    int64_t oid = 777;
    EXPECT_OK(row->get_OID(&oid));
    EXPECT_EQ(oid, -1);
    EXPECT_EQ(row->get_OID(nullptr), E_POINTER);
  };
  for (const char16_t* name : {u"Bare", u"Raw"}) {
    SCOPED_TRACE(ToUtf8(name));
    const ITablePtr table = workspace_.OpenTable(name);
    ASSERT_TRUE(table);
    EXPECT_FALSE(FlagOf(table, &ITable::get_HasOID));
    EXPECT_EQ(TextOf(table, &ITable::get_OIDFieldName), u"");
    for (const VARIANT_BOOL recycling : {VARIANT_TRUE, VARIANT_FALSE}) {
      ICursorPtr cursor;
      IRowPtr row;
      ASSERT_OK(table->Search(nullptr, recycling, &cursor));
      ASSERT_OK(cursor->NextRow(&row));
      expectNoId(row);
      EXPECT_EQ(ValueNamed(row, u"N").AsInt32(), 5);
    }
    IRowPtr made;
    // A row that was created but not stored must answer the same as one that was read.
    ASSERT_OK(table->CreateRow(&made));
    expectNoId(made);
  }
  // The rows of a query definition belong to no single table object, so the same answers are
  // checked for them separately.
  const IQueryDefPtr query(ObjectOf(workspace_.Features(), &IFeatureWorkspace::CreateQueryDef));
  ASSERT_OK(query->put_Tables(u"Raw"));
  ASSERT_OK(query->put_SubFields(u"N, T"));
  ICursorPtr cursor;
  IRowPtr row;
  ASSERT_OK(query->Evaluate(&cursor));
  ASSERT_OK(cursor->NextRow(&row));
  expectNoId(row);
}

TEST_F(Table, IsRenamedWithItsIndexesAndDeleted) {
  Fill(1);
  const IIndexPtr index = MakeIndex(u"ByN", {n_});
  ASSERT_OK(table_->AddIndex(index));
  const IDatasetPtr dataset(table_);
  ASSERT_OK(dataset->Rename(u"U"));
  // The table object held from before the rename must be the one found under the new name, not a
  // second object for the same table.
  EXPECT_EQ(workspace_.OpenTable(u"U"), table_);
  EXPECT_EQ(CountRows(table_), 1);
  // SQLite allows an index name once per schema, not once per table. Adding ByN to a new T
  // therefore works only if the renamed table's index does not stand in its way.
  ASSERT_OK(workspace_.CreateTable(u"T", {n_})->AddIndex(index));
  ASSERT_OK(table_->DeleteIndex(index));

  ASSERT_OK(dataset->Delete());
  ICursorPtr cursor;
  EXPECT_EQ(table_->Search(nullptr, VARIANT_TRUE, &cursor), kErrorObjectIsDeleted);
  // table_ still holds the deleted object, so its address can't have been reused, and the pointers
  // differ only if the new table really is a new object.
  EXPECT_NE(workspace_.CreateTable(u"U", {n_}), table_);
}

/// A connection that makes tables and then can't open them.
class UnopenedTables : public sqlite::SqliteWorkspace {
 public:
  HRESULT RegisterTable(TextView, ITable*) override { return E_OUTOFMEMORY; }
};

// The caller is told that the table failed, so none of it may stay: with shapes, neither their
// tree nor their record.
TEST(TableCreation, ATableThatCanNotBeOpenedOnceMadeLeavesNothingStored) {
  const TempWorkspace workspace;
  // A second connection to the same file, on which opening fails; the file can then be checked
  // through the sound workspace.
  const auto failing = ConnectWith<UnopenedTables>(workspace);
  const IFeatureWorkspacePtr features(static_cast<IWorkspace*>(failing.Get()));
  // Counts everything in the schema, tables and indexes alike, together with the shape record kept
  // for this table name, so that a leftover of any of these kinds changes the answer.
  constexpr char kStored[] =
      "SELECT (SELECT count(*) FROM sqlite_master), "
      "(SELECT count(*) FROM KIV_ShapeColumns WHERE TableName = 'Wells')";
  const std::string before = workspace.PlainSql(kStored);
  for (const bool shaped : {false, true}) {
    SCOPED_TRACE(shaped ? "with shapes" : "plain");
    IFieldsEditPtr fields = MakeFields({MakeOIDField(u"OBJECTID")});
    if (shaped) {
      ASSERT_OK(fields->AddField(
          MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(4326))));
    }
    ITablePtr made;
    EXPECT_EQ(features->CreateTable(u"Wells", fields, nullptr, nullptr, {}, &made), E_OUTOFMEMORY);
    EXPECT_FALSE(made);
    EXPECT_EQ(workspace.PlainSql(kStored), before);
  }
  // Made through the ordinary workspace: had anything stayed behind under the name, this creation
  // would be refused.
  EXPECT_TRUE(workspace.CreateTable(u"Wells", {MakeOIDField(u"OBJECTID")})) << "the name is free";
}

// A fetch by id reads what storage holds as the table stands now: across changes of its schema,
// inside a scan of its own rows, and beside another workspace on the file.
TEST_F(Table, FetchesEachRowByIdAsTheTableStandsNow) {
  Fill(3);
  // Turns a fetch into a short text: "none" when no row has the id, "failed" for any other
  // trouble, and otherwise "N:Name" with null spelled out. An error can thus not pass for a
  // missing row.
  const auto nameOf = [&](ITable* table, int64_t id) -> std::string {
    IRowPtr row;
    const HRESULT result = table->GetRow(id, &row);
    if (result == kErrorRowNotFound) return "none";
    if (FAILED(result) || !row) return "failed";
    const Variant name = ValueNamed(row, u"Name");
    return std::to_string(ValueNamed(row, u"N").lVal) + ":" +
           (name.vt == VT_BSTR ? ToUtf8(name.AsString()) : "null");
  };
  // Characters of two, three and four UTF-8 bytes, the last of which needs two UTF-16 units.
  workspace_.PlainSql("UPDATE T SET Name = 'ä€😀' WHERE OBJECTID = 2");
  EXPECT_EQ(nameOf(table_, 2), "2:ä€😀");
  // Ids that no row has, two of them too wide for a 32-bit id field. Each must be answered as not
  // found and must not fail or be cut down to another id.
  for (const int64_t absent :
       {int64_t{0}, int64_t{-1}, int64_t{1} << 32, std::numeric_limits<int64_t>::min()}) {
    EXPECT_EQ(nameOf(table_, absent), "none") << absent;
  }
  EXPECT_EQ(nameOf(table_, 1), "1:null");

  // An index made by plain SQL, and another workspace writing, between two fetches.
  workspace_.PlainSql("CREATE INDEX ByN ON T (N)");
  const IWorkspacePtr other = workspace_.OpenAnother();
  // Written over another connection, so a row or value remembered from the earlier fetch of id 1
  // would be out of date.
  ASSERT_OK(other->ExecuteSQL(u"UPDATE T SET N = 10 WHERE OBJECTID = 1"));
  EXPECT_EQ(nameOf(table_, 1), "10:null");

  // Fields added, renamed and deleted between fetches.
  ASSERT_OK(table_->AddField(MakeField(u"Extra", qeltFieldTypeInteger)));
  workspace_.PlainSql("UPDATE T SET Extra = 5 WHERE OBJECTID = 3");
  IRowPtr row;
  ASSERT_OK(table_->GetRow(3, &row));
  EXPECT_EQ(ValueNamed(row, u"Extra"), Variant(5));
  // Deleting N moves the columns after it forward, so a fetch prepared with the old positions
  // would read Extra from the wrong place or not at all.
  ASSERT_OK(table_->DeleteField(n_));
  ASSERT_OK(table_->GetRow(3, &row));
  EXPECT_EQ(ValueNamed(row, u"Extra"), Variant(5));
  int32_t index = 0;
  ASSERT_OK(ObjectOf(row, &IRow::get_Fields)->FindField(u"N", &index));
  EXPECT_EQ(index, -1);
  // A fetch prepared earlier names the old table; the next one must follow the new name.
  ASSERT_OK(IDatasetPtr(table_)->Rename(u"Renamed"));
  ASSERT_OK(table_->GetRow(3, &row));
  EXPECT_EQ(ValueNamed(row, u"Extra"), Variant(5));

  // Inside a scan of the same rows, each fetch of the row at hand and of another.
  ICursorPtr cursor;
  // The scan must keep its place although each step runs two further fetches on the same table,
  // one of them for the very row it stands on.
  ASSERT_OK(table_->Search(nullptr, VARIANT_TRUE, &cursor));
  std::string seen;
  ASSERT_OK(ForEachRow(cursor, [&](IRow* scanned) -> HRESULT {
    const int64_t id = ValueOf(scanned, &IRow::get_OID, -1);
    IRowPtr same;
    IRowPtr first;
    RETURN_IF_FAILED(table_->GetRow(id, &same));
    RETURN_IF_FAILED(table_->GetRow(1, &first));
    seen += std::to_string(ValueOf(same, &IRow::get_OID, -1)) + "," +
            std::to_string(ValueOf(first, &IRow::get_OID, -1)) + " ";
    return S_OK;
  }));
  // Each pair is the scanned row's id and then 1. A fetch that disturbed the scan would repeat,
  // skip or end the sequence early.
  EXPECT_EQ(seen, "1,1 2,1 3,1 ");
}

}  // namespace
}  // namespace morvath
