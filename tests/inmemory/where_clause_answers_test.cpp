// One where clause on the same rows, in memory and in a SQLite workspace: the same answers, except
// where each is meant to answer otherwise.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/timestamps.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/queries/statistics_query.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/time/clock.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Takes the local reading, not UTC: 10:00 with an offset of 120 minutes is the instant 08:00 UTC.
Variant Timestamp(DATE localTime, int16_t offsetMinutes) {
  return Variant(IUnknownPtr(MakeTimestampOffset(localTime, offsetMinutes)));
}

// OLE dates: 43831 is 2020-01-01. The timestamps are all 08:00 UTC but the last, 17:00:07.25 UTC.
struct Row {
  Variant k, x, name, stamp;
};
// A row's place here, counted from 1, is the object id that the expected answers name, so
// inserting or reordering rows changes them all. Row 4 is all nulls, to show how each side treats
// unknown values.
const Row kRows[] = {
    {1, 1.5, u"Alder", Timestamp(43831.0 + 10.0 / 24, 120)},
    {2, -2.25, u"alder", Timestamp(43831.0 + 8.0 / 24, 0)},
    {3, 0.0, u"Birch  ", Timestamp(43831.0 + 3.0 / 24, -300)},
    {Variant(), Variant(), Variant(), Variant()},
    {-4, 10.0, u"a_b%", Timestamp(43831.5 + 7.25 / 86400, -300)},
};

std::vector<IFieldPtr> Fields() {
  return {MakeOIDField(u"OBJECTID"), MakeField(u"K", qeltFieldTypeInteger),
          MakeField(u"X", qeltFieldTypeDouble),
          MakeField(u"NAME", qeltFieldTypeString, {.length = 20}),
          MakeField(u"STAMP", qeltFieldTypeTimestampOffset)};
}

// Values go to fields 1 to 4, as field 0 is the object id; the order must match that of the field
// list. A failed assertion leaves only this function, not the caller.
void Fill(ITable* table) {
  for (const Row& row : kRows) {
    IRowPtr stored;
    ASSERT_EQ(table->CreateRow(&stored), S_OK);
    const Variant* values[] = {&row.k, &row.x, &row.name, &row.stamp};
    for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(stored->put_Value(i + 1, *values[i]), S_OK);
    ASSERT_EQ(stored->Store(), S_OK);
  }
}

/// The ids selected, or the failure's code.
std::string Select(ITable* table, TextView clause) {
  // Ids are joined by blanks in the order the cursor yields them, so "1 2 3" also expects that
  // order, and an empty text means that no row matched. A failure while reading rows is reported
  // like one from the search itself.
  ICursorPtr cursor;
  HRESULT read = table->Search(MakeQueryFilter(clause), VARIANT_TRUE, &cursor);
  std::string ids;
  if (SUCCEEDED(read)) {
    read = ForEachRow(cursor, [&](IRow* row) {
      int64_t id = 0;
      row->get_OID(&id);
      ids += (ids.empty() ? "" : " ") + std::to_string(id);
    });
  }
  if (SUCCEEDED(read)) return ids;
  char code[16];
  snprintf(code, sizeof code, "%08X", static_cast<uint32_t>(read));
  return code;
}

// The workspace goes back through the reference so that the caller can hold it as long as the
// table. Failures are only expectations here, since a fatal assertion can't be used in a function
// that returns a value; the fixture checks for a null table.
ITablePtr MakeMemoryTable(IUnknownPtr& workspace, const std::vector<IFieldPtr>& fields) {
  const auto factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  IWorkspaceNamePtr name;
  EXPECT_EQ(factory->Create(u"", u"scratch", nullptr, &name), S_OK);
  EXPECT_EQ(INamePtr(name)->Open(&workspace), S_OK);
  ITablePtr table;
  EXPECT_EQ(IFeatureWorkspacePtr(workspace)->CreateTable(u"T", MakeFields(fields), nullptr, nullptr,
                                                         u"", &table),
            S_OK);
  return table;
}

class WhereClauseAnswers : public testing::Test {
 protected:
  // Both tables get the same fields and rows in the same order, so equal ids mean equal rows.
  void SetUp() override {
    stored_ = sqlite_.CreateTable(u"T", Fields());
    Fill(stored_);
    held_ = MakeMemoryTable(memory_, Fields());
    ASSERT_TRUE(held_);
    Fill(held_);
  }

  // Each workspace is declared before its table, so the table is released first.
  TempWorkspace sqlite_;
  ITablePtr stored_;
  IUnknownPtr memory_;
  ITablePtr held_;
};

// Rows 1, 2 and 3 read 10:00+02:00, 08:00+00:00 and 03:00-05:00, one instant, so a comparison
// picks all three or none. EXTRACT tells them apart by their local parts. Row 4 is null and fails
// even the <> case.
TEST_F(WhereClauseAnswers, CompareTimestampsWithOffsetAsInstants) {
  const struct {
    const char16_t* clause;
    const char* ids;
  } cases[] = {
      {u"STAMP = TIMESTAMP '2020-01-01 10:00:00+02:00'", "1 2 3"},
      {u"STAMP = TIMESTAMP '2020-01-01 08:00:00 +00:00'", "1 2 3"},
      {u"STAMP = TIMESTAMP '2020-01-01 08:00:00'", "1 2 3"},  // UTC when it has no offset
      {u"STAMP <> TIMESTAMP '2020-01-01 17:00:07.250Z'", "1 2 3"},
      {u"STAMP > TIMESTAMP '2020-01-01 09:00:00+00:00'", "5"},
      {u"STAMP < TIMESTAMP '2020-01-01 12:00:00'", "1 2 3"},
      {u"TIMESTAMP '2020-01-01 12:00:00' >= STAMP", "1 2 3"},
      {u"STAMP IN (TIMESTAMP '2020-01-01 03:00:00-05:00')", "1 2 3"},
      {u"STAMP IS NULL", "4"},
      {u"EXTRACT(HOUR FROM STAMP) = 10", "1"},  // the local reading
      {u"EXTRACT(SECOND FROM STAMP) = 7.25", "5"},
      {u"EXTRACT(TIMEZONE_HOUR FROM STAMP) = -5", "3 5"},
      {u"EXTRACT(TIMEZONE_MINUTE FROM STAMP) = 0", "1 2 3 5"},
      {u"\"STAMP\" > TIMESTAMP '2020-01-01 09:00:00Z' OR K = 1", "1 5"},
  };
  for (const auto& [clause, ids] : cases) {
    EXPECT_EQ(Select(held_, clause), ids) << ToUtf8(clause) << " in memory";
    EXPECT_EQ(Select(stored_, clause), ids) << ToUtf8(clause) << " in SQLite";
  }
}

TEST_F(WhereClauseAnswers, TextLiteralsOfTimestampsWithOffsetCompareAsInstantsInSqlite) {
  // The literal that the workspace writes for such a value, and its other forms.
  EXPECT_EQ(Select(stored_, u"STAMP = '2020-01-01T10:00:00.000+02:00'"), "1 2 3");
  EXPECT_EQ(Select(stored_, u"'2020-01-01T12:00:07.250-05:00' = STAMP"), "5");
  // The nested (1) is no timestamp, and must neither break the list nor stop its first item from
  // matching.
  EXPECT_EQ(Select(stored_, u"STAMP IN ('2020-01-01 17:00:07.250Z', (1))"), "5");
  EXPECT_EQ(Select(stored_, u"STAMP LIKE '2020-01-01T10%'"), "1");  // still the text
  // Also in a query of the workspace's own, and in one over the rows of another.
  const auto firstValues = [](ICursor* cursor) {
    std::vector<int32_t> values;
    EXPECT_EQ(ForEachRow(cursor,
                         [&](IRow* row) {
                           Variant value;
                           // Both queries below select OBJECTID alone, so column 0 is the id.
                           row->get_Value(0, &value);
                           values.push_back(value.AsInt32());
                         }),
              S_OK);
    return values;
  };
  IQueryDefPtr query;
  ASSERT_EQ(sqlite_.Features()->CreateQueryDef(&query), S_OK);
  // The quoted alias checks that the column is still known as a timestamp when it is qualified by
  // a name other than its table's.
  ASSERT_EQ(query->put_Tables(u"T AS \"Stamped\""), S_OK);
  ASSERT_EQ(query->put_SubFields(u"OBJECTID"), S_OK);
  ASSERT_EQ(query->put_WhereClause(u"\"Stamped\".STAMP > TIMESTAMP '2020-01-01 09:00:00Z'"), S_OK);
  ICursorPtr cursor;
  ASSERT_EQ(query->Evaluate(&cursor), S_OK);
  EXPECT_EQ(firstValues(cursor), std::vector<int32_t>{5});
  ASSERT_EQ(
      INestedTableQueryPtr(stored_)->QueryNested(
          MakeQueryFilter(),
          MakeQueryFilter(u"STAMP < TIMESTAMP '2020-01-01 09:00:00Z'", u"OBJECTID"), u"", &cursor),
      S_OK);
  EXPECT_EQ(firstValues(cursor), (std::vector<int32_t>{1, 2, 3}));
  // One bound is plain text and the other a TIMESTAMP. Row 5, at 17:00:07.25 UTC, lies between
  // them and drops out; row 4 is unknown.
  EXPECT_EQ(Select(stored_,
                   u"STAMP NOT BETWEEN '2020-01-01 16:00:00' AND TIMESTAMP "
                   u"'2020-01-01 18:00:00'"),
            "1 2 3");
}

// Where the two are meant to answer otherwise: in memory IN is never unknown, division is real,
// trailing blanks don't count, operands must have one type, and the grammar is small; SQLite
// answers its own SQL.
TEST_F(WhereClauseAnswers, DifferWhereEachIsMeantTo) {
  // In memory a null matches a NULL in the list: row 4 is found by IN ('Alder', NULL) and dropped
  // by NOT IN (1, NULL). In SQLite that NULL makes every NOT IN unknown or false, so nothing is
  // left. K / 2 for K = 3 is 1.5 in memory but 1 in SQLite. For X = 10, LOG is the natural one in
  // memory, about 2.3, and base 10 in SQLite, exactly 1 and so not above 1.
  const struct {
    const char16_t* clause;
    const char* inMemory;
    const char* inSqlite;
  } cases[] = {
      {u"NAME NOT IN ('x', 'y')", "1 2 3 4 5", "1 2 3 5"},
      {u"NAME IN ('Alder', NULL)", "1 4", "1"},
      {u"K NOT IN (1, NULL)", "2 3 5", ""},
      {u"STAMP NOT IN (TIMESTAMP '2020-01-01 03:00:00-05:00')", "4 5", "5"},
      {u"K / 2 = 1.5", "3", ""},
      {u"NAME = 'Birch'", "3", ""},
      {u"K = '3'", "80040207", "3"},
      {u"NAME || 'x' = 'Alderx'", "80040207", "1"},
      {u"K = NULL", "80040207", ""},
      {u"K BETWEEN 1 AND 2", "80040207", "1 2"},
      {u"CHAR_LENGTH(NAME) = 5", "1 2", "80040207"},
      {u"LENGTH(NAME) = 5", "80040207", "1 2"},
      {u"LOG(X) > 1", "5", ""},
  };
  for (const auto& [clause, inMemory, inSqlite] : cases) {
    EXPECT_EQ(Select(held_, clause), inMemory) << ToUtf8(clause);
    EXPECT_EQ(Select(stored_, clause), inSqlite) << ToUtf8(clause);
  }
}

/// Runs in a time zone of its own.
class TimeZone {
 public:
  // The old value is copied before setenv, which may invalidate the pointer from getenv. TZ
  // belongs to the whole process, so tzset must follow for the C library to take up the change.
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // An empty old value means that TZ was not set, so it is removed rather than set to nothing.
  ~TimeZone() {
    old_.empty() ? unsetenv("TZ") : setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_;
};

// At any moment the local date of one of these zones is not the date in UTC.
TEST(CurrentDateInWhereClauses, IsTheLocalOne) {
  // POSIX signs run backwards: XST-14 is 14 hours ahead of UTC and YST12 is 12 behind. From 10:00
  // UTC on the first is already in the next day, and before 12:00 UTC the second is still in the
  // previous one, so the two spans cover the whole day.
  for (const char* zone : {"XST-14", "YST12"}) {
    SCOPED_TRACE(zone);
    // Must outlive the queries below, which work out the current date while they run.
    const TimeZone local(zone);
    const std::vector<IFieldPtr> fields = {MakeOIDField(u"OBJECTID"),
                                           MakeField(u"DAY", qeltFieldTypeDate)};
    TempWorkspace sqlite;
    IUnknownPtr memory;
    const ITablePtr tables[] = {sqlite.CreateTable(u"T", fields), MakeMemoryTable(memory, fields)};
    const DATE today = std::floor(LocalNow());
    for (ITable* table : tables) {
      // Yesterday, today and tomorrow become ids 1, 2 and 3 in each table.
      for (const DATE day : {today - 1, today, today + 1}) {
        IRowPtr row;
        ASSERT_EQ(table->CreateRow(&row), S_OK);
        ASSERT_EQ(row->put_Value(1, Variant::Date(day)), S_OK);
        ASSERT_EQ(row->Store(), S_OK);
      }
    }
    // Days are stored as midnights, so today's is not after CURRENT_TIMESTAMP and id 2 falls under
    // <=, while only tomorrow's is later.
    const struct {
      const char16_t* clause;
      const char* ids;
    } cases[] = {
        {u"DAY = CURRENT_DATE", "2"},
        {u"DAY < CURRENT_DATE()", "1"},
        {u"DAY <= CURRENT_TIMESTAMP", "1 2"},
        {u"DAY > CURRENT_TIMESTAMP", "3"},
    };
    for (const auto& [clause, ids] : cases) {
      EXPECT_EQ(Select(tables[0], clause), ids) << ToUtf8(clause) << " in SQLite";
      EXPECT_EQ(Select(tables[1], clause), ids) << ToUtf8(clause) << " in memory";
    }
  }
}

}  // namespace
}  // namespace morvath
