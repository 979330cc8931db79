/*
 * Runs the SQLite-backed store against real files in a temporary folder: opening, queries, schema
 * lookups, transactions, typed values, dates and blob buffers. The fixture opens store.kiv and
 * creates one three-column table; tests then write through ExecuteSQL or an insert cursor and read
 * back through a select cursor. Next steps a select cursor, giving S_OK for a row and S_FALSE past
 * the end. Columns are numbered from 0, and results come back as HRESULT codes beside output
 * arguments.
 */
#include "morvath/quality/store/local_store.h"

#include <gtest/gtest.h>

#include <fstream>

#include "morvath/model/errors/sql.h"
#include "morvath/model/errors/workspace.h"
#include "morvath/platform/framework/time/ole_date.h"
#include "morvath/quality/utilities/local_store_text.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

// ASSERT macros cannot be used in a constructor, so a failed setup is only recorded and the test
// body still runs. The table name mixes case and holds a hyphen, so SQL has to put it in double
// quotes.
class LocalStore : public testing::Test {
 protected:
  LocalStore() {
    EXPECT_OK(store_.OpenDatabase(folder_ / u"store.kiv"));
    EXPECT_OK(
        store_.ExecuteSQL(u"CREATE TABLE \"owner_Parcel-Lines\" (A INTEGER, B TEXT, C BLOB)"));
  }

  /// The first column of each row of a query, as text.
  std::vector<String> Texts(TextView sql) {
    std::shared_ptr<VettorSelectCursor> cursor;
    EXPECT_OK(store_.Select(sql, cursor));
    std::vector<String> texts;
    // Any result but S_OK ends the loop, be it the end of the rows or a failed step. The null test
    // covers a Select that gave no cursor.
    while (cursor && cursor->Next() == S_OK) {
      BString text;
      EXPECT_OK(cursor->GetString(0, &text));
      texts.emplace_back(text.View());
    }
    return texts;
  }

  // Declared before store_, so it is destroyed after it: the store goes first, while its folder
  // still exists.
  TempFolder folder_;
  VettorSQLiteWrapper store_;
};

TEST_F(LocalStore, SelectsOnlyWhatBeginsAsAQuery) {
  std::shared_ptr<VettorSelectCursor> cursor;
  EXPECT_OK(store_.Select(u"select 1", cursor));
  // SQLite itself would run this query and the next. The refusal comes from a test of how the text
  // begins, which allows neither a leading blank nor WITH, though lower case passes.
  EXPECT_EQ(store_.Select(u" SELECT 1", cursor), kErrorStatementFailed);
  EXPECT_EQ(store_.Select(u"WITH x AS (SELECT 1) SELECT * FROM x", cursor), kErrorStatementFailed);
  EXPECT_EQ(store_.Select(u"SEL", cursor), E_INVALIDARG);
  EXPECT_OK(store_.SelectPragma(u"pragma table_info(\"owner_Parcel-Lines\")", cursor));
  // The INSERT is valid by itself, so the error comes from the text after the semicolon.
  EXPECT_EQ(store_.ExecuteSQL(u"INSERT INTO \"owner_Parcel-Lines\" (A) VALUES (1); DELETE FROM x"),
            kErrorStatementFailed)
      << "a second statement is refused, not dropped";
  EXPECT_EQ(store_.ExecuteSQL(u"INSERT INTO nowhere VALUES (1)"), kErrorStatementFailed);
}

TEST_F(LocalStore, KeepsNoJournalAndWritesWithoutSyncing) {
  const auto first = [&](TextView pragma) {
    std::shared_ptr<VettorSelectCursor> cursor;
    EXPECT_OK(store_.SelectPragma(pragma, cursor));
    BString text;
    if (cursor && cursor->Next() == S_OK) {
      EXPECT_OK(cursor->GetString(0, &text));
    }
    return String(text.View());
  };
  // With the journal off SQLite has nothing to roll back from, and synchronous 0 means OFF: writes
  // go to the operating system without waiting for the disk.
  EXPECT_EQ(first(u"PRAGMA journal_mode"), u"off");
  EXPECT_EQ(first(u"PRAGMA synchronous"), u"0");
}

TEST_F(LocalStore, FindsTablesWithoutCaseAndColumnsWithIt) {
  VARIANT_BOOL exists = VARIANT_FALSE;
  ASSERT_OK(store_.TableExists(u"OWNER_parcel-lines", &exists));
  EXPECT_TRUE(exists);
  // Pasted between single quotes in a query, this text would make the condition true for any row.
  // A false answer shows it was compared as a name.
  ASSERT_OK(store_.TableExists(u"x' OR '1'='1", &exists));
  EXPECT_FALSE(exists) << "the name is a value, not SQL";
  ASSERT_OK(store_.ColumnExists(u"owner_Parcel-Lines", u"B", &exists));
  EXPECT_TRUE(exists);
  ASSERT_OK(store_.ColumnExists(u"owner_Parcel-Lines", u"b", &exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(store_.TableExists(u"", &exists), E_INVALIDARG);
  EXPECT_EQ(store_.TableExists(u"t", nullptr), E_POINTER);

  // The entry put in beforehand must survive: GetFields appends the columns in table order and
  // does not clear the vector.
  std::vector<std::pair<String, String>> fields{{u"kept", u"first"}};
  ASSERT_OK(store_.GetFields(u"owner_Parcel-Lines", fields));
  EXPECT_EQ(fields,
            (std::vector<std::pair<String, String>>{
                {u"kept", u"first"}, {u"A", u"INTEGER"}, {u"B", u"TEXT"}, {u"C", u"BLOB"}}));
  BString insert;
  // One quoted name and one placeholder per column, in table order. BindsAndReadsBackEachType
  // binds by the same positions.
  ASSERT_OK(store_.BuildInsertSQL(u"owner_Parcel-Lines", &insert));
  EXPECT_EQ(insert.View(),
            u"INSERT INTO \"owner_Parcel-Lines\" (\"A\",\"B\",\"C\") VALUES (?,?,?)");
}

TEST_F(LocalStore, AFailingStepEndsTheCursorOnceAndAQuotedNameIsNoText) {
  std::shared_ptr<VettorSelectCursor> cursor;
  // The argument is the smallest 64-bit integer. Its absolute value, 9223372036854775808, is one
  // more than the largest, so SQLite raises an error. Select still succeeds, because the value is
  // computed only when the row is stepped to.
  ASSERT_OK(store_.Select(u"SELECT abs(-9223372036854775807 - 1)", cursor));
  EXPECT_EQ(cursor->Next(), kErrorStatementFailed) << "the integer overflows";
  EXPECT_EQ(cursor->Next(), S_FALSE) << "the statement is gone";
  // The step's error is not reported a second time here, whereas sqlite3_finalize by itself would
  // return it again.
  EXPECT_OK(cursor->Finalize());
  // SQLite can be built to take an unknown name in double quotes as a string literal; the query
  // would then succeed instead of failing.
  EXPECT_EQ(store_.Select(u"SELECT \"nosuch\" FROM \"owner_Parcel-Lines\"", cursor),
            kErrorStatementFailed)
      << "a misspelt name in double quotes is refused, not read as a string";
}

TEST(LocalStores, CursorsMayOutliveTheirStore) {
  TempFolder folder;
  auto store = std::make_unique<VettorSQLiteWrapper>();
  ASSERT_OK(store->OpenDatabase(folder / u"store.kiv"));
  ASSERT_OK(store->ExecuteSQL(u"CREATE TABLE T (A INTEGER)"));
  std::shared_ptr<VettorSelectCursor> rows;
  ASSERT_OK(store->Select(u"SELECT 1 UNION ALL SELECT 2", rows));
  // Standing on the first of two rows keeps the query unfinished, and the bind below leaves an
  // insert ready to run, so both cursors are in use when the store is destroyed.
  ASSERT_EQ(rows->Next(), S_OK);
  std::shared_ptr<VettorInsertCursor> insert;
  ASSERT_OK(store->CreateInsertCursor(u"T", insert));
  ASSERT_OK(insert->BindInteger(0, 1));
  store.reset();
  // The connection is closed, so their statements fail; the cursors still let go of them safely.
  EXPECT_TRUE(FAILED(rows->Next()));
  EXPECT_TRUE(FAILED(insert->InsertRow()));
  rows.reset();
  insert.reset();
}

TEST_F(LocalStore, AQueryAskedAgainSeesTheColumnsAddedMeanwhile) {
  // The SQL text is the same on both calls, so a column list remembered from the first would still
  // have three names after the ALTER TABLE. The names are read without calling Next, as the table
  // has no rows.
  const auto columns = [&] {
    std::shared_ptr<VettorSelectCursor> cursor;
    EXPECT_OK(store_.Select(u"SELECT * FROM \"owner_Parcel-Lines\"", cursor));
    std::vector<String> names;
    if (cursor) {
      EXPECT_OK(cursor->GetColumnNames(names));
    }
    return names;
  };
  EXPECT_EQ(columns().size(), 3u);
  ASSERT_OK(store_.ExecuteSQL(u"ALTER TABLE \"owner_Parcel-Lines\" ADD COLUMN D INTEGER"));
  EXPECT_EQ(columns(), (std::vector<String>{u"A", u"B", u"C", u"D"}));
}

TEST_F(LocalStore, CommitsOnlyWhatItBegan) {
  // No transaction is open yet, and SQLite refuses a COMMIT outside one.
  EXPECT_EQ(store_.CommitTransaction(), E_FAIL);
  ASSERT_OK(store_.BeginTransaction());
  ASSERT_OK(store_.ExecuteSQL(u"INSERT INTO \"owner_Parcel-Lines\" (A) VALUES (5)"));
  ASSERT_OK(store_.CommitTransaction());
  EXPECT_EQ(store_.CommitTransaction(), E_FAIL) << "COMMIT runs again, and fails";
  EXPECT_EQ(Texts(u"SELECT A FROM \"owner_Parcel-Lines\""), std::vector<String>{u"5"});

  // An uncommitted transaction ends with the connection, which has no journal to roll it back
  // from; the committed row stays, and the file opens again.
  ASSERT_OK(store_.BeginTransaction());
  ASSERT_OK(store_.ExecuteSQL(u"INSERT INTO \"owner_Parcel-Lines\" (A) VALUES (6)"));
  ASSERT_OK(store_.CloseDatabase());
  ASSERT_OK(store_.OpenDatabase(folder_ / u"store.kiv"));
  // Whether row 6 is still there is left open. Sorting by A puts 5 first in either case, so only
  // the front is checked.
  const auto kept = Texts(u"SELECT A FROM \"owner_Parcel-Lines\" ORDER BY A");
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.front(), u"5");
}

TEST_F(LocalStore, BindsAndReadsBackEachType) {
  std::shared_ptr<VettorInsertCursor> insert;
  ASSERT_OK(store_.CreateInsertCursor(u"owner_Parcel-Lines", insert));
  // The table has three columns, so the valid indexes are 0 to 2; one past the end and a negative
  // one are both refused.
  EXPECT_EQ(insert->BindInteger(3, 1), E_INVALIDARG);
  EXPECT_EQ(insert->BindInteger(-1, 1), E_INVALIDARG);
  const uint8_t bytes[] = {1, 2, 3};
  // 2 to the power 40 does not fit in 32 bits; cut down to them it would read back as 0.
  ASSERT_OK(insert->BindInteger64(0, int64_t{1} << 40));
  ASSERT_OK(insert->BindString(1, u"text"));
  ASSERT_OK(insert->BindBlob(2, std::make_shared<BlobBuffer>(bytes, 3)));
  ASSERT_OK(insert->InsertRow());
  // Only column 0 is bound for this row. InsertRow does not carry values over, so a caller binds
  // each column anew for each row or gets NULL.
  ASSERT_OK(insert->BindInteger(0, 2));
  ASSERT_OK(insert->InsertRow());  // the text and blob went NULL again

  std::shared_ptr<VettorSelectCursor> rows;
  // Descending order puts the row with the large number first and the row with 2 second.
  ASSERT_OK(store_.Select(u"SELECT A, B, C FROM \"owner_Parcel-Lines\" ORDER BY A DESC", rows));
  ASSERT_EQ(rows->Next(), S_OK);
  int64_t big = 0;
  ASSERT_OK(rows->GetInteger64(0, &big));
  EXPECT_EQ(big, int64_t{1} << 40);
  BlobBufferPtr blob;
  ASSERT_OK(rows->GetBlob(2, blob));
  EXPECT_EQ(std::vector<uint8_t>(blob->Bytes(), blob->Bytes() + blob->Size()),
            (std::vector<uint8_t>{1, 2, 3}));
  ASSERT_EQ(rows->Next(), S_OK);
  VARIANT_BOOL flag = VARIANT_FALSE;
  ASSERT_OK(rows->GetBoolean(0, &flag));
  EXPECT_EQ(flag, VARIANT_TRUE) << "2 reads as true";
  // Starts as another type, so that kNull below can only come from the call.
  VettorColumnType type = VettorColumnType::kText;
  ASSERT_OK(rows->GetColumnType(1, &type));
  EXPECT_EQ(type, VettorColumnType::kNull);
  EXPECT_EQ(rows->GetColumnType(3, &type), E_INVALIDARG);
  EXPECT_EQ(rows->GetInteger(0, nullptr), E_POINTER);
  EXPECT_EQ(rows->Next(), S_FALSE);
  EXPECT_EQ(rows->Next(), S_FALSE) << "and again after the end";
  // Starts at 7 to show that reading past the end succeeds and writes 0, rather than leaving the
  // variable alone.
  int32_t value = 7;
  ASSERT_OK(rows->GetInteger(0, &value));
  EXPECT_EQ(value, 0);
  EXPECT_OK(rows->Finalize());
  EXPECT_OK(rows->Finalize()) << "finalizing twice frees nothing twice";
  BString id;
  // The ID can still be read after Finalize.
  ASSERT_OK(rows->GetCursorID(&id));
  EXPECT_EQ(id.View().size(), 36u);
}

TEST_F(LocalStore, WritesDatesAsIsoTextAndReadsThemBack) {
  ASSERT_OK(store_.ExecuteSQL(u"CREATE TABLE Dates (D TEXT)"));
  std::shared_ptr<VettorInsertCursor> insert;
  ASSERT_OK(store_.CreateInsertCursor(u"Dates", insert));
  SYSTEMTIME fields{.wYear = 2021,
                    .wMonth = 3,
                    .wDay = 1,
                    .wHour = 13,
                    .wMinute = 4,
                    .wSecond = 5,
                    .wMilliseconds = 7};
  DATE date = 0;
  ASSERT_TRUE(JoinDate(fields, &date));
  // 0.0 is stored as empty text. OLE dates run from -657434 (year 100) to 2958465 (the end of year
  // 9999), so the last two values lie outside at either end and are stored as a marker instead of
  // a date.
  for (const DATE value : {date, 0.0, 3000000.0, -700000.0}) {
    ASSERT_OK(insert->BindDate(0, value));
    ASSERT_OK(insert->InsertRow());
  }
  EXPECT_EQ(Texts(u"SELECT D FROM Dates ORDER BY rowid"),
            (std::vector<String>{u"2021-03-01 13:04:05.007", u"", u"<?>", u"<?>"}));
  std::shared_ptr<VettorSelectCursor> rows;
  ASSERT_OK(store_.Select(u"SELECT D FROM Dates ORDER BY rowid", rows));
  DATE read = 1;
  ASSERT_EQ(rows->Next(), S_OK);
  ASSERT_OK(rows->GetDate(0, &read));
  // The unit is days: 1e-9 is about 0.09 milliseconds, while one millisecond is about 1.2e-8, so
  // losing the 7 milliseconds would fail here.
  EXPECT_NEAR(read, date, 1e-9);
  ASSERT_EQ(rows->Next(), S_OK);
  ASSERT_OK(rows->GetDate(0, &read));
  EXPECT_EQ(read, 0.0) << "empty";
  ASSERT_EQ(rows->Next(), S_OK);
  ASSERT_OK(rows->GetDate(0, &read));
  EXPECT_EQ(read, 0.0) << "unreadable";
}

TEST_F(LocalStore, RefusesAFileThatIsNoStore) {
  const String path = folder_ / u"other.db";
  // The stream is a temporary, closed at the end of this statement, so the text is in the file
  // before the store opens it.
  std::ofstream(ToUtf8(path)) << "not a database";
  VettorSQLiteWrapper other;
  // SQLite puts off reading a file's header until its first access, yet OpenDatabase must report
  // the bad file itself. The store then stays unconnected, as the next call shows.
  EXPECT_EQ(other.OpenDatabase(path), kErrorWorkspaceNotConnected);
  EXPECT_EQ(other.ExecuteSQL(u"SELECT 1"), kErrorWorkspaceNotConnected);
  ASSERT_OK(store_.CloseDatabase());
  // Closing a store that is already closed succeeds.
  ASSERT_OK(store_.CloseDatabase());
  ASSERT_OK(other.OpenDatabase(folder_ / u"store.kiv")) << "a store of its own opens again";
  VARIANT_BOOL exists = VARIANT_FALSE;
  ASSERT_OK(other.TableExists(u"owner_Parcel-Lines", &exists));
  EXPECT_TRUE(exists);
}

TEST(BlobBuffers, RefuseBadSizesAndMissingBytes) {
  EXPECT_THROW(BlobBuffer(nullptr, -1), std::out_of_range);
  EXPECT_THROW(BlobBuffer(nullptr, 2), std::invalid_argument);
  // The cast selects the constructor that takes a Byte_buffer pointer.
  EXPECT_THROW(BlobBuffer(static_cast<const Frondel::Byte_buffer*>(nullptr)), std::runtime_error);
  const BlobBuffer zeroes(4);
  EXPECT_EQ(zeroes.Size(), 4);
  EXPECT_EQ(zeroes.Bytes()[3], 0);
  const Frondel::Byte_buffer shape(6);
  // The view borrows the bytes, as the equal pointers show, so shape has to outlive it. Declaring
  // shape first ensures that.
  const BlobBuffer view(&shape);
  EXPECT_FALSE(view.Owns());
  EXPECT_EQ(view.Bytes(), shape.bytes().data());
}

}  // namespace
}  // namespace morvath
