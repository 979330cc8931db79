// Rows that a buffered insert cursor has taken are rows of the table for everything that runs on
// the connection after them, and a row that storage refuses is told of without taking the rows
// before it along. A buffered cursor inserts rows several at a time, so each case meets rows both
// written and held back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/persistence/blobs.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/editing/spatial_cache.h"
#include "morvath/model/values/progress.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/transactions.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "morvath/platform/com/implements.h"
#include "morvath/platform/framework/text/string.h"
#include "support/errors.h"
#include "support/filling_disk.h"
#include "support/geometries.h"
#include "support/scripted_cancel.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// More than one statement of held rows.
constexpr int32_t kManyRows = 75;

class BufferedInserts : public testing::TestWithParam<SchemaForm> {
 protected:
  void SetUp() override { Make(); }

  /// A table of its own for each case of a test, made afresh, with a buffered cursor on it.
  void Make() {
    name_ = "T" + std::to_string(++made_);
    const IFieldPtr name = MakeField(u"Name", qeltFieldTypeString, {.length = 8});
    table_ = workspace_.CreateTable(
        FromUtf8(name_), {MakeOIDField(u"OBJECTID"), name, MakeField(u"N", qeltFieldTypeInteger)});
    ASSERT_OK(table_->AddIndex(MakeIndex(u"ByName", {name}, true)));
    ASSERT_OK(table_->CreateRowBuffer(&buffer_));
    ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
  }

  HRESULT Insert(const char16_t* name, int32_t n = 0) {
    RETURN_IF_FAILED(PutValueNamed(buffer_, u"Name", Variant(name)));
    RETURN_IF_FAILED(PutValueNamed(buffer_, u"N", Variant(n)));
    Variant id;
    return cursor_->InsertRow(buffer_, &id);
  }

  /// "id:name:n" of each stored row, by plain SQL once the cursor is gone.
  std::string Stored() {
    cursor_ = nullptr;
    return workspace_.PlainSql(
        "SELECT coalesce(group_concat(OBJECTID || ':' || Name || ':' || N, ' '), '') FROM "
        "(SELECT * FROM " +
        name_ + " ORDER BY OBJECTID)");
  }

  int64_t Count(ITable* table) {
    int64_t count = -1;
    EXPECT_OK(table->RowCount(nullptr, &count));
    return count;
  }

  /// Inserts rows named "r<i>" with N = i, and their ids.
  std::vector<int64_t> InsertMany(ICursor* cursor, int32_t from, int32_t to) {
    std::vector<int64_t> ids;
    for (int32_t i = from; i < to; ++i) {
      EXPECT_OK(PutValueNamed(buffer_, u"Name", Variant(FromUtf8("r" + std::to_string(i)))));
      EXPECT_OK(PutValueNamed(buffer_, u"N", Variant(i)));
      Variant id;
      EXPECT_OK(cursor->InsertRow(buffer_, &id));
      ids.push_back(id.AsInt64());
    }
    return ids;
  }

  /// A table of integer fields "F0", "F1", ... besides its object id.
  ITablePtr CreateTableOfNumbers(const char16_t* name, int32_t count) {
    std::vector<IFieldPtr> fields{MakeOIDField(u"OBJECTID")};
    for (int32_t i = 0; i < count; ++i) {
      fields.push_back(MakeField(FromUtf8("F" + std::to_string(i)), qeltFieldTypeInteger));
    }
    return workspace_.CreateTable(name, fields);
  }

  TempWorkspace workspace_{GetParam()};
  int made_ = 0;
  std::string name_;
  ITablePtr table_;
  IRowBufferPtr buffer_;
  ICursorPtr cursor_;
};

TEST_P(BufferedInserts, EveryReadAndWriteAfterThemMeetsTheRows) {
  const struct {
    const char* what;
    std::function<void()> run;
    const char* stored;
  } cases[] = {
      {"a count", [&] { EXPECT_EQ(Count(table_), 3); }, "1:a:1 2:b:2 3:c:3"},
      {"a fetch by id",
       [&] {
         IRowPtr row;
         ASSERT_OK(table_->GetRow(3, &row));
         EXPECT_EQ(ValueNamed(row, u"Name"), Variant(u"c"));
       },
       "1:a:1 2:b:2 3:c:3"},
      {"a search", [&] { EXPECT_EQ(ReadRows(table_, u"Name", u"N >= 2").size(), 2u); },
       "1:a:1 2:b:2 3:c:3"},
      {"plain SQL",
       [&] {
         ASSERT_OK(workspace_->ExecuteSQL(u"UPDATE " + FromUtf8(name_) + u" SET N = N * 10"));
       },
       "1:a:10 2:b:20 3:c:30"},
      {"an update cursor",
       [&] {
         ICursorPtr updating;
         ASSERT_OK(table_->Update(nullptr, VARIANT_TRUE, &updating));
         for (IRowPtr row; updating->NextRow(&row) == S_OK && row;) {
           ASSERT_OK(PutValueNamed(row, u"N", Variant(ValueNamed(row, u"N").lVal + 100)));
           ASSERT_OK(updating->UpdateRow(row));
         }
       },
       "1:a:101 2:b:102 3:c:103"},
      {"a row stored",
       [&] {
         IRowPtr row;
         ASSERT_OK(table_->CreateRow(&row));
         ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"d")));
         ASSERT_OK(PutValueNamed(row, u"N", Variant(4)));
         ASSERT_OK(row->Store());
         EXPECT_EQ(ValueOf(row, &IRow::get_OID), 4);
       },
       "1:a:1 2:b:2 3:c:3 4:d:4"},
      {"another insert cursor",
       [&] {
         ICursorPtr other;
         ASSERT_OK(table_->Insert(VARIANT_FALSE, &other));
         ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(u"e")));
         Variant id;
         ASSERT_OK(other->InsertRow(buffer_, &id));
         EXPECT_EQ(id.AsInt64(), 4);
       },
       "1:a:1 2:b:2 3:c:3 4:e:3"},
      {"a delete of them all", [&] { ASSERT_OK(table_->DeleteSearchedRows(nullptr)); }, ""},
      {"a field added",
       [&] {
         ASSERT_OK(table_->AddField(MakeField(u"Extra", qeltFieldTypeInteger)));
         EXPECT_EQ(Count(table_), 3);
       },
       "1:a:1 2:b:2 3:c:3"},
      {"another table made",
       [&] {
         workspace_.CreateTable(FromUtf8(name_ + "Other"), {MakeOIDField(u"OBJECTID")});
         EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + name_), "3");
       },
       "1:a:1 2:b:2 3:c:3"},
      {"another buffered cursor, which holds rows of its own",
       [&] {
         ICursorPtr other;
         ASSERT_OK(table_->Insert(VARIANT_TRUE, &other));
         ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(u"e")));
         for (const int64_t expected : {4, 5}) {
           Variant id;
           ASSERT_OK(other->InsertRow(buffer_, &id));
           EXPECT_EQ(id.AsInt64(), expected);
           ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(u"f")));
         }
         Variant id;
         ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(u"g")));
         ASSERT_OK(cursor_->InsertRow(buffer_, &id));
         EXPECT_EQ(id.AsInt64(), 6);
         ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(u"h")));
         ASSERT_OK(other->InsertRow(buffer_, &id));
         EXPECT_EQ(id.AsInt64(), 7);
       },
       "1:a:1 2:b:2 3:c:3 4:e:3 5:f:3 6:g:3 7:h:3"},
      {"the cursor's release",
       [&] {
         cursor_ = nullptr;
         EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + name_), "3");
         ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
       },
       "1:a:1 2:b:2 3:c:3"},
  };
  for (const auto& [what, run, stored] : cases) {
    SCOPED_TRACE(what);
    Make();
    ASSERT_OK(Insert(u"a", 1));
    ASSERT_OK(Insert(u"b", 2));
    ASSERT_OK(Insert(u"c", 3));
    run();
    ASSERT_OK(cursor_->Flush());
    EXPECT_EQ(Stored(), stored);
  }
}

// A row that breaks a unique index, or that a trigger refuses, is told of by the insert or by the
// flush after it; the rows before it are stored, and the cursor goes on with the rows after it.
TEST_P(BufferedInserts, ARefusedRowKeepsTheRowsBeforeItAndTheCursorGoesOn) {
  for (const auto& [name, n] : {std::pair{u"a", 1}, {u"z", 13}}) {
    SCOPED_TRACE(n);
    Make();
    workspace_.PlainSql("CREATE TRIGGER NoThirteen" + name_ + " BEFORE INSERT ON " + name_ +
                        " WHEN new.N = 13 BEGIN SELECT RAISE(ABORT, 'thirteen'); END");
    ASSERT_OK(Insert(u"a", 1));
    ASSERT_OK(Insert(u"b", 2));
    const HRESULT refused = Insert(name, n);
    const HRESULT flushed = cursor_->Flush();
    EXPECT_TRUE(FAILED(refused) || FAILED(flushed));
    ASSERT_OK(Insert(u"c", 3));
    ASSERT_OK(cursor_->Flush());
    EXPECT_EQ(Stored(), "1:a:1 2:b:2 3:c:3");
  }
}

// A held row was handed its id as it was taken, before storage refused it: no row taken after it
// gets that id too, of the same cursor, of another or made by the class, in a transaction of the
// caller's or not, in an edit session or not.
TEST_P(BufferedInserts, NoRowGetsTheIdThatARefusedHeldRowWasHanded) {
  const auto transactions = workspace_.As<ITransactions>();
  const auto edit = workspace_.As<IWorkspaceEdit>();
  const auto insertInto = [&](ICursor* cursor, const char16_t* name, int32_t n) {
    EXPECT_OK(PutValueNamed(buffer_, u"Name", Variant(name)));
    EXPECT_OK(PutValueNamed(buffer_, u"N", Variant(n)));
    Variant id;
    EXPECT_OK(cursor->InsertRow(buffer_, &id));
    return id.AsInt64();
  };
  enum class Around { kNothing, kTransaction, kSession };
  for (const Around around : {Around::kNothing, Around::kTransaction, Around::kSession}) {
    SCOPED_TRACE(static_cast<int>(around));
    Make();
    if (around == Around::kTransaction) {
      ASSERT_OK(transactions->StartTransaction());
    } else if (around == Around::kSession) {
      ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    }
    ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
    EXPECT_EQ(insertInto(cursor_, u"a", 1), 1);
    EXPECT_EQ(insertInto(cursor_, u"b", 2), 2);
    EXPECT_EQ(insertInto(cursor_, u"a", 3), 3);  // held, and refused as it is written
    EXPECT_FALSE(Succeeded(cursor_->Flush()));

    EXPECT_EQ(insertInto(cursor_, u"c", 4), 4);
    ICursorPtr other;
    ASSERT_OK(table_->Insert(VARIANT_FALSE, &other));
    EXPECT_EQ(insertInto(other, u"d", 5), 5);
    other = nullptr;
    IRowPtr row;
    ASSERT_OK(table_->CreateRow(&row));
    ASSERT_OK(PutValueNamed(row, u"Name", Variant(u"e")));
    ASSERT_OK(PutValueNamed(row, u"N", Variant(6)));
    ASSERT_OK(row->Store());
    EXPECT_EQ(ValueOf(row, &IRow::get_OID), 6);
    ASSERT_OK(cursor_->Flush());
    if (around == Around::kTransaction) {
      ASSERT_OK(transactions->CommitTransaction());
    } else if (around == Around::kSession) {
      ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    }
    EXPECT_EQ(Stored(), "1:a:1 2:b:2 4:c:4 5:d:5 6:e:6");
  }
}

// The same when storing a held row makes SQLite take back the whole transaction by itself, as a
// full file does: the ids handed out in it are given to no later row, whether the transaction was
// the caller's, an edit session's, or the cursor's own batch, which no caller's abort takes back.
TEST_P(BufferedInserts, NoRowGetsAnIdHandedOutInWhatSqliteTookBackByItself) {
  const auto transactions = workspace_.As<ITransactions>();
  const auto edit = workspace_.As<IWorkspaceEdit>();
  enum class Around { kNothing, kTransaction, kSession };
  for (const Around around : {Around::kNothing, Around::kTransaction, Around::kSession}) {
    SCOPED_TRACE(static_cast<int>(around));
    const std::string name = "Full" + std::to_string(static_cast<int>(around));
    const ITablePtr table = workspace_.CreateTable(
        FromUtf8(name),
        {MakeOIDField(u"OBJECTID"), MakeField(u"Text", qeltFieldTypeString, {.length = 100000})});
    IRowBufferPtr buffer;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    const auto insert = [&](ICursor* cursor, size_t length) {
      EXPECT_OK(PutValueNamed(buffer, u"Text", Variant(String(length, u'x'))));
      Variant id;
      EXPECT_OK(cursor->InsertRow(buffer, &id));
      return id.AsInt64();
    };
    if (around == Around::kTransaction) {
      ASSERT_OK(transactions->StartTransaction());
    } else if (around == Around::kSession) {
      ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    }
    ICursorPtr cursor;
    ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
    EXPECT_EQ(insert(cursor, 1), 1);
    // The file may grow no more: a row that needs a page of its own fails to go in.
    ASSERT_OK(workspace_->ExecuteSQL(u"PRAGMA max_page_count = 1"));
    EXPECT_EQ(insert(cursor, 1), 2);
    EXPECT_EQ(insert(cursor, 20000), 3);  // held, and refused as it is written
    EXPECT_EQ(insert(cursor, 20000), 4);
    EXPECT_FALSE(Succeeded(cursor->Flush()));
    TakeErrorText();
    cursor = nullptr;
    if (around == Around::kTransaction) {
      EXPECT_OK(transactions->AbortTransaction());
    } else if (around == Around::kSession) {
      EXPECT_OK(edit->StopEditing(VARIANT_FALSE));
    }
    ASSERT_OK(workspace_->ExecuteSQL(u"PRAGMA max_page_count = 1000000"));

    IRowPtr row;
    ASSERT_OK(table->CreateRow(&row));
    ASSERT_OK(row->Store());
    EXPECT_EQ(ValueOf(row, &IRow::get_OID), 5);
    ASSERT_OK(table->Insert(VARIANT_FALSE, &cursor));
    EXPECT_EQ(insert(cursor, 1), 6);
    cursor = nullptr;
    EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID, ' ') FROM (SELECT OBJECTID FROM " +
                                  name + " ORDER BY OBJECTID)"),
              around == Around::kNothing ? "1 5 6" : "5 6");
  }
}

// The same on a disk so full that the tables' sequences can't be raised past those ids either, as
// SQLite takes back the batch or as a disconnection does: once there is room again, no later row
// gets one of them, whether it is the next write or the reconnection that finds the room.
TEST(IdsOfABatchLostOnAFullDisk, AreGivenToNoLaterRow) {
  // A buffered cursor hands out an id before anything is written; a row made blank is inserted as
  // it is made; a caller's own insert gets the id that SQLite gives. A table that the caller made
  // by SQL without AUTOINCREMENT has no sequence: the raise gives it a record that the workspace
  // reads and SQLite does not, which gives a caller's own insert there the highest id plus one, as
  // after any deletion of its last row.
  enum class By { kCursor, kRow, kSql };
  for (const bool sequenced : {true, false}) {
    for (const bool disconnected : {false, true}) {
      for (const By first : {By::kCursor, By::kRow, By::kSql}) {
        if (!sequenced && first == By::kSql) continue;
        SCOPED_TRACE(testing::Message() << (sequenced ? "" : "made by SQL, ")
                                        << (disconnected ? "lost as the connection closes"
                                                         : "lost as the cursor flushes")
                                        << ", then made by " << static_cast<int>(first));
        FillingDisk disk;
        TempWorkspace workspace;
        if (!sequenced) {
          workspace.PlainSql("CREATE TABLE Full (OBJECTID INTEGER PRIMARY KEY, Text TEXT)");
        }
        const ITablePtr table =
            sequenced ? workspace.CreateTable(u"Full", {MakeOIDField(u"OBJECTID"),
                                                        MakeField(u"Text", qeltFieldTypeString)})
                      : workspace.OpenTable(u"Full");
        ASSERT_TRUE(table);
        IRowBufferPtr buffer;
        ASSERT_OK(table->CreateRowBuffer(&buffer));
        ICursorPtr cursor;
        const auto insert = [&](const char16_t* text) {
          EXPECT_OK(PutValueNamed(buffer, u"Text", Variant(text)));
          Variant id;
          EXPECT_OK(cursor->InsertRow(buffer, &id));
          return id.AsInt64();
        };
        const IWorkspaceConnectionPtr connection(workspace.Get());
        ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
        EXPECT_EQ(insert(u"kept"), 1);
        ASSERT_OK(cursor->Flush());

        disk.Fill(FillingDisk::kLog | FillingDisk::kDatabase);
        EXPECT_EQ(insert(u"lost"), 2);
        EXPECT_EQ(insert(u"lost"), 3);
        // Writing them, as the cursor flushes or as the connection closes, meets the full disk.
        EXPECT_FALSE(Succeeded(disconnected ? connection->Disconnect() : cursor->Flush()));
        cursor = nullptr;
        EXPECT_GT(disk.FailedWrites(), 0);
        TakeErrorText();
        disk.Empty();
        if (disconnected) {
          ASSERT_OK(connection->Connect());
        }

        const auto make = [&](By by) -> int64_t {
          if (by == By::kCursor) {
            Must(table->Insert(VARIANT_TRUE, &cursor));
            const int64_t id = insert(u"after");
            cursor = nullptr;
            return id;
          }
          if (by == By::kSql) {
            Must(workspace->ExecuteSQL(u"INSERT INTO Full (Text) VALUES ('after')"));
            return std::stoll(workspace.PlainSql("SELECT max(OBJECTID) FROM Full"));
          }
          IRowPtr row;
          Must(table->CreateRow(&row));
          Must(PutValueNamed(row, u"Text", Variant(u"after")));
          Must(row->Store());
          return ValueOf(row, &IRow::get_OID);
        };
        const int64_t madeFirst = make(first);
        EXPECT_EQ(madeFirst, 4);
        EXPECT_EQ(make(By::kRow), 5);
        EXPECT_EQ(workspace.PlainSql("SELECT group_concat(OBJECTID || ':' || Text, ' ') FROM "
                                     "(SELECT * FROM Full ORDER BY OBJECTID)"),
                  "1:kept 4:after 5:after");
      }
    }
  }
}

// The same when another connection holds the file's write lock as the connection opens again after
// a disconnection took the ids back: the sequences are raised once the lock is free, and no later
// row gets them meanwhile.
TEST(IdsTakenBackByADisconnection, AreGivenToNoLaterRowWhileTheFileIsBusy) {
  TempWorkspace file;
  InsertRow(file.CreateTable(u"Busy", {MakeOIDField(u"OBJECTID")}), {});
  const IWorkspacePtr ours = file.OpenAnother(0);
  const IWorkspacePtr blocker = file.OpenAnother(0);
  ITablePtr table;
  ASSERT_OK(IFeatureWorkspacePtr(ours)->OpenTable(u"Busy", &table));
  const auto create = [&] {
    IRowPtr row;
    EXPECT_OK(table->CreateRow(&row));
    EXPECT_OK(row->Store());
    return ValueOf(row, &IRow::get_OID, -1);
  };
  const IWorkspaceConnectionPtr connection(ours);
  ASSERT_OK(ITransactionsPtr(ours)->StartTransaction());
  EXPECT_EQ(create(), 2);
  ASSERT_OK(connection->Disconnect());

  ASSERT_OK(blocker->ExecuteSQL(u"BEGIN IMMEDIATE"));
  const HRESULT connected = connection->Connect();
  TakeErrorText();
  ASSERT_OK(blocker->ExecuteSQL(u"COMMIT"));
  if (FAILED(connected)) {
    ASSERT_OK(connection->Connect());
  }
  EXPECT_EQ(create(), 3);
  ASSERT_OK(blocker->ExecuteSQL(u"INSERT INTO Busy DEFAULT VALUES"));
  EXPECT_EQ(
      file.PlainSql("SELECT group_concat(OBJECTID) FROM (SELECT OBJECTID FROM Busy ORDER BY 1)"),
      "1,3,4");
}

// A write made at once, a new row's insert or an update cursor's store or deletion of its only row,
// commits the writes that the connection defers with it. Where readers of another connection keep
// the commit from the file, or a foreign key that is checked at the commit refuses the write, the
// write fails, and is taken back: the writes deferred before it still wait, and the commit that
// then writes them stores nothing that the caller was told was not written.
TEST(WritesMadeAtOnce, AreTakenBackWhenTheCommitOfTheDeferredWritesFails) {
  enum class Write { kNewRow, kCursorUpdate, kCursorDeletion, kCursorDeletionOfAReferredRow };
  for (const Write write : {Write::kNewRow, Write::kCursorUpdate, Write::kCursorDeletion,
                            Write::kCursorDeletionOfAReferredRow}) {
    SCOPED_TRACE(write == Write::kNewRow           ? "new row"
                 : write == Write::kCursorUpdate   ? "update cursor"
                 : write == Write::kCursorDeletion ? "deletion by an update cursor"
                                                   : "deletion of a row that another refers to");
    TempWorkspace file;
    InsertRow(file.CreateTable(
                  u"Pumps", {MakeOIDField(u"OBJECTID"), MakeField(u"Name", qeltFieldTypeString)}),
              {{u"Name", Variant(u"Idle")}});
    file.CreateTable(u"Notes", {MakeOIDField(u"OBJECTID")});
    const bool refers = write == Write::kCursorDeletionOfAReferredRow;
    if (refers) {
      file.PlainSql(
          "CREATE TABLE Links (Pump INTEGER REFERENCES Pumps (OBJECTID) DEFERRABLE INITIALLY "
          "DEFERRED); INSERT INTO Links VALUES (1)");
    }
    file.Close();
    const IWorkspacePtr ours = file.OpenAnother(0);
    ASSERT_OK(ours->ExecuteSQL(u"PRAGMA journal_mode = DELETE"));
    if (refers) {
      ASSERT_OK(ours->ExecuteSQL(u"PRAGMA foreign_keys = ON"));
    }
    ITablePtr pumps, notes;
    ASSERT_OK(IFeatureWorkspacePtr(ours)->OpenTable(u"Pumps", &pumps));
    ASSERT_OK(IFeatureWorkspacePtr(ours)->OpenTable(u"Notes", &notes));
    ICursorPtr deferred = InsertBuffered(notes);
    {
      const std::shared_ptr<void> read = refers ? nullptr : file.HoldPlainRead();
      if (write != Write::kNewRow) {
        ICursorPtr cursor;
        ASSERT_OK(pumps->Update(MakeQueryFilter(u"OBJECTID = 1"), VARIANT_FALSE, &cursor));
        IRowPtr pump;
        ASSERT_OK(cursor->NextRow(&pump));
        ASSERT_OK(PutValueNamed(pump, u"Name", Variant(u"Running")));
        EXPECT_FALSE(Succeeded(write == Write::kCursorUpdate ? cursor->UpdateRow(pump)
                                                             : cursor->DeleteRow()));
      } else {
        IRowPtr pump;
        EXPECT_FALSE(Succeeded(pumps->CreateRow(&pump)));
        EXPECT_FALSE(pump);
      }
      TakeErrorText();
    }
    ASSERT_OK(deferred->Flush());
    deferred = nullptr;
    EXPECT_EQ(file.PlainSql("SELECT count(*) FROM Notes"), "1");
    EXPECT_EQ(
        file.PlainSql("SELECT group_concat(OBJECTID || ':' || ifnull(Name, '-'), ' ') FROM Pumps"),
        "1:Idle");
  }
}

// Rows inserted in an edit operation and still waiting when it stops are taken back by its undo
// and put back by its redo.
TEST_P(BufferedInserts, AnUndoTakesBackTheRowsThatWaitedAtTheEndOfTheOperation) {
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
  ASSERT_OK(Insert(u"a", 1));
  ASSERT_OK(Insert(u"b", 2));
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(Insert(u"c", 3));
  ASSERT_OK(cursor_->Flush());
  cursor_ = nullptr;
  EXPECT_EQ(Count(table_), 3);
  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(ReadRows(table_, u"Name"), (ValueRows{{u"c"}}));
  ASSERT_OK(edit->RedoEditOperation());
  EXPECT_EQ(Count(table_), 3);
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  EXPECT_EQ(Stored(), "1:a:1 2:b:2 3:c:3");
}

// Held rows are stored, and their ids handed out, as the rows of a cursor without buffering are,
// however many there are, wherever a flush or another statement cuts them, inside an edit session
// and outside one.
TEST_P(BufferedInserts, StoreAndNumberTheRowsAsACursorWithoutBufferingDoes) {
  const struct {
    const char* what;
    std::function<void(ITable*, ICursor*, int32_t)> cut;
  } cuts[] = {
      {"nothing", [](ITable*, ICursor*, int32_t) {}},
      {"a flush", [](ITable*, ICursor* cursor, int32_t) { EXPECT_OK(cursor->Flush()); }},
      {"a count", [&](ITable* table, ICursor*, int32_t from) { EXPECT_EQ(Count(table), from); }},
      {"plain SQL",
       [&](ITable* table, ICursor*, int32_t from) {
         const String name(TextOf(IDatasetPtr(table), &IDataset::get_Name));
         EXPECT_OK(workspace_->ExecuteSQL(u"UPDATE " + name + u" SET N = N + 1000 WHERE N = " +
                                          FromUtf8(std::to_string(from - 1))));
       }},
  };
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  for (const bool session : {false, true}) {
    for (const auto& [what, cut] : cuts) {
      SCOPED_TRACE(std::string(what) + (session ? " in an edit session" : ""));
      std::vector<int64_t> ids[2];
      std::string stored[2];
      std::string names[2];
      ITablePtr tables[2];
      IRowBufferPtr buffers[2];
      for (int way = 0; way < 2; ++way) {
        Make();
        names[way] = name_;
        tables[way] = table_;
        buffers[way] = buffer_;
      }
      cursor_ = nullptr;
      if (session) {
        ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
      }
      for (int way = 0; way < 2; ++way) {
        ICursorPtr cursor;
        ASSERT_OK(tables[way]->Insert(way == 0 ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
        buffer_ = buffers[way];
        for (int32_t from = 0; from < kManyRows; from += 25) {
          const std::vector<int64_t> some = InsertMany(cursor, from, from + 25);
          ids[way].insert(ids[way].end(), some.begin(), some.end());
          cut(tables[way], cursor, from + 25);
        }
        ASSERT_OK(cursor->Flush());
      }
      if (session) {
        ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
      }
      for (int way = 0; way < 2; ++way) {
        name_ = names[way];
        stored[way] = Stored();
      }
      EXPECT_EQ(ids[0], ids[1]);
      EXPECT_EQ(stored[0], stored[1]);
      EXPECT_EQ(ids[0].back(), kManyRows);
    }
  }
}

// A row refused among held rows is told once, with the code and the words that inserting it alone
// gives, by the next insert, whose row is not taken, or by the flush; the rows around it are stored
// under the ids that they were handed.
TEST_P(BufferedInserts, ARowRefusedAmongHeldRowsIsToldAsAloneAndCostsNoOther) {
  // Row 0 goes in alone, rows 1 to 32 go in together, and the rest is held at the flush.
  for (const std::vector<int32_t>& refused :
       {std::vector<int32_t>{1}, {16}, {32}, {10, 20}, {33}, {kManyRows - 1}}) {
    SCOPED_TRACE(testing::PrintToString(refused));
    Make();
    std::string expected;
    std::vector<std::pair<HRESULT, std::string>> told;
    int32_t taken = 0;
    for (int32_t i = 0; i < kManyRows && told.size() <= refused.size(); ++i) {
      const bool refuses = std::ranges::find(refused, i) != refused.end();
      const std::string name = refuses ? "r0" : "r" + std::to_string(i);
      ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(FromUtf8(name))));
      ASSERT_OK(PutValueNamed(buffer_, u"N", Variant(i)));
      Variant id;
      const HRESULT inserted = cursor_->InsertRow(buffer_, &id);
      if (FAILED(inserted)) {
        // The row was not taken, and goes again.
        told.emplace_back(inserted, TakeErrorText());
        --i;
        continue;
      }
      if (!refuses) {
        expected += (expected.empty() ? "" : " ") + std::to_string(id.AsInt64()) + ":" + name +
                    ":" + std::to_string(i);
      }
      ++taken;
    }
    for (HRESULT flushed; told.size() <= refused.size() && FAILED(flushed = cursor_->Flush());) {
      told.emplace_back(flushed, TakeErrorText());
    }
    EXPECT_EQ(taken, kManyRows);
    EXPECT_EQ(Stored(), expected);

    // The refusal as the row alone meets it.
    ICursorPtr alone;
    ASSERT_OK(table_->Insert(VARIANT_FALSE, &alone));
    ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(u"r0")));
    Variant unused;
    const HRESULT refusedAlone = alone->InsertRow(buffer_, &unused);
    ASSERT_TRUE(FAILED(refusedAlone));
    const std::pair<HRESULT, std::string> asAlone{refusedAlone, TakeErrorText()};
    EXPECT_EQ(told, decltype(told)(refused.size(), asAlone));
  }
}

// A value missing where the column takes no null is refused the same way.
TEST_P(BufferedInserts, ARowWithoutARequiredValueIsToldAsAlone) {
  const ITablePtr table = workspace_.CreateTable(
      u"Required",
      {MakeOIDField(u"OBJECTID"), MakeField(u"M", qeltFieldTypeInteger, {.nullable = false})});
  IRowBufferPtr buffer;
  ASSERT_OK(table->CreateRowBuffer(&buffer));
  const auto insert = [&](ICursor* cursor, int32_t i, Variant& id) {
    EXPECT_OK(buffer->put_Value(1, i == 20 ? Variant::Null() : Variant(i)));
    return cursor->InsertRow(buffer, &id);
  };
  ICursorPtr alone;
  ASSERT_OK(table->Insert(VARIANT_FALSE, &alone));
  Variant id;
  const HRESULT refusedAlone = insert(alone, 20, id);
  ASSERT_TRUE(FAILED(refusedAlone));
  const std::string wordsAlone = TakeErrorText();
  alone = nullptr;

  ICursorPtr cursor;
  ASSERT_OK(table->Insert(VARIANT_TRUE, &cursor));
  std::vector<int64_t> stored;
  int told = 0;
  for (int32_t i = 0; i < 40; ++i) {
    const HRESULT inserted = insert(cursor, i, id);
    if (FAILED(inserted)) {
      ++told;
      EXPECT_EQ(inserted, refusedAlone);
      EXPECT_EQ(TakeErrorText(), wordsAlone);
      --i;
      if (told > 1) break;
      continue;
    }
    if (i != 20) stored.push_back(id.AsInt64());
  }
  ASSERT_OK(cursor->Flush());
  cursor = nullptr;
  EXPECT_EQ(told, 1);
  std::string expected;
  for (const int64_t each : stored)
    expected += (expected.empty() ? "" : "\n") + std::to_string(each);
  EXPECT_EQ(workspace_.PlainSql("SELECT OBJECTID FROM Required ORDER BY OBJECTID"), expected);
}

// Rows held when an edit operation ends belong to it: its undo takes them back, and the rows of the
// next operation stay. The ids that an aborted operation gave are not given again.
TEST_P(BufferedInserts, HeldRowsBelongToTheOperationThatTookThem) {
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
  InsertMany(cursor_, 0, 40);
  ASSERT_OK(edit->StopEditOperation());
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
  InsertMany(cursor_, 40, 50);
  ASSERT_OK(edit->AbortEditOperation());
  ASSERT_OK(edit->StartEditOperation());
  ASSERT_OK(table_->Insert(VARIANT_TRUE, &cursor_));
  const std::vector<int64_t> ids = InsertMany(cursor_, 50, 53);
  ASSERT_OK(edit->StopEditOperation());
  EXPECT_EQ(ids, (std::vector<int64_t>{51, 52, 53}));
  EXPECT_EQ(Count(table_), 43);
  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(Count(table_), 40);
  ASSERT_OK(edit->UndoEditOperation());
  EXPECT_EQ(Count(table_), 0);
  ASSERT_OK(edit->RedoEditOperation());
  ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
  cursor_ = nullptr;
  EXPECT_EQ(
      workspace_.PlainSql("SELECT count(*), min(OBJECTID), max(OBJECTID), sum(N) FROM " + name_),
      "40|1|40|780");
}

// A table of more columns than one statement takes values for, times the rows that a cursor holds,
// takes its rows one by one.
TEST_P(BufferedInserts, RowsOfATableOfVeryManyColumnsGoInOneByOne) {
  const ITablePtr wide = CreateTableOfNumbers(u"Wide", 1100);
  IRowBufferPtr buffer;
  ASSERT_OK(wide->CreateRowBuffer(&buffer));
  ICursorPtr cursor;
  ASSERT_OK(wide->Insert(VARIANT_TRUE, &cursor));
  for (int32_t i = 0; i < 40; ++i) {
    ASSERT_OK(buffer->put_Value(1100, Variant(i)));
    Variant id;
    ASSERT_OK(cursor->InsertRow(buffer, &id));
    EXPECT_EQ(id.AsInt64(), i + 1);
  }
  ASSERT_OK(cursor->Flush());
  cursor = nullptr;
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*), sum(F1099) FROM Wide"), "40|780");
}

// A value that is an object, such as a blob's stream, is stored as it stood at the insert, even
// when the caller fills the same object again for the next row while the row is held.
TEST_P(BufferedInserts, HeldRowsKeepTheBytesOfAStreamFilledAgainAfterTheirInsert) {
  const ITablePtr blobs = workspace_.CreateTable(
      u"Blobs", {MakeOIDField(u"OBJECTID"), MakeField(u"N", qeltFieldTypeInteger),
                 MakeField(u"B", qeltFieldTypeBlob)});
  IRowBufferPtr buffer;
  ASSERT_OK(blobs->CreateRowBuffer(&buffer));
  const IMemoryBlobStreamPtr stream = NewBlob();
  for (const VARIANT_BOOL buffering : {VARIANT_TRUE, VARIANT_FALSE}) {
    ICursorPtr cursor;
    ASSERT_OK(blobs->Insert(buffering, &cursor));
    for (int32_t i = 0; i < 40; ++i) {
      const uint8_t byte = static_cast<uint8_t>(i);
      ASSERT_OK(stream->ImportFromMemory(&byte, 1));
      ASSERT_OK(buffer->put_Value(1, Variant(i)));
      ASSERT_OK(buffer->put_Value(2, Variant(stream)));
      Variant id;
      ASSERT_OK(cursor->InsertRow(buffer, &id));
    }
    ASSERT_OK(cursor->Flush());
  }
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM Blobs WHERE hex(B) = printf('%02X', N)"),
            "80");
}

// What runs between held rows and the next ones sees them as rows of the table, and the rows after
// it meet what it made: a temporary trigger, an edit session begun, a new row that waits for its
// insert in the session.
TEST_P(BufferedInserts, HeldRowsAndWhatRunsBetweenThem) {
  const IWorkspaceEditPtr edit = workspace_.As<IWorkspaceEdit>();
  {
    SCOPED_TRACE("a temporary trigger");
    Make();
    workspace_.PlainSql("CREATE TABLE Heard" + name_ + " (N INTEGER)");
    InsertMany(cursor_, 0, 40);
    ASSERT_OK(workspace_->ExecuteSQL(
        u"CREATE TEMP TRIGGER Hear" + FromUtf8(name_) + u" AFTER INSERT ON " + FromUtf8(name_) +
        u" BEGIN INSERT INTO Heard" + FromUtf8(name_) + u" VALUES (new.N); END"));
    InsertMany(cursor_, 40, 80);
    ASSERT_OK(cursor_->Flush());
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*), min(N) FROM Heard" + name_), "40|40");
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*), max(OBJECTID) FROM " + name_), "80|80");
  }
  {
    SCOPED_TRACE("an edit session begun and discarded");
    Make();
    InsertMany(cursor_, 0, 40);
    ASSERT_OK(edit->StartEditing(VARIANT_TRUE));
    ASSERT_OK(edit->StartEditOperation());
    InsertMany(cursor_, 40, 50);
    ASSERT_OK(edit->StopEditOperation());
    ASSERT_OK(edit->UndoEditOperation());
    EXPECT_EQ(Count(table_), 40);
    ASSERT_OK(edit->StopEditing(VARIANT_FALSE));
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*), max(OBJECTID) FROM " + name_), "40|40");
  }
  {
    SCOPED_TRACE("new rows that wait in an edit session");
    Make();
    ASSERT_OK(edit->StartEditing(VARIANT_FALSE));
    std::vector<IRowPtr> created;
    for (int32_t from = 0; from < 120; from += 20) {
      InsertMany(cursor_, from, from + 20);
      for (int i = 0; i < 2; ++i) {
        IRowPtr row;
        ASSERT_OK(table_->CreateRow(&row));
        ASSERT_OK(PutValueNamed(row, u"Name", Variant(FromUtf8("w" + std::to_string(from + i)))));
        ASSERT_OK(PutValueNamed(row, u"N", Variant(-1)));
        created.push_back(row);
      }
    }
    for (const IRowPtr& row : created) ASSERT_OK(row->Store());
    ASSERT_OK(cursor_->Flush());
    ASSERT_OK(edit->StopEditing(VARIANT_TRUE));
    EXPECT_EQ(
        workspace_.PlainSql("SELECT count(*), count(DISTINCT OBJECTID), sum(N = -1) FROM " + name_),
        "132|132|12");
  }
}

// A table whose own definition passes over or keeps part of a statement that breaks a constraint,
// as a file written elsewhere may hold, stores each row that it takes under the id that the cursor
// handed out for it, and every row after one that it passed over, as a cursor without buffering
// does.
TEST_P(BufferedInserts, RowsOfATableThatPassesOverConflictsKeepTheIdsHandedOut) {
  constexpr int32_t kRows = 40;
  constexpr int32_t kPassedOver = 10;
  for (const char* conflict : {"IGNORE", "FAIL", "ignore"}) {
    for (const bool buffering : {true, false}) {
      SCOPED_TRACE(std::string(conflict) + (buffering ? " buffered" : ""));
      const std::string name = std::string("Conflicts") + conflict + (buffering ? "B" : "U") +
                               (std::islower(conflict[0]) ? "L" : "");
      workspace_.PlainSql("CREATE TABLE " + name +
                          " (OBJECTID INTEGER PRIMARY KEY, Name TEXT UNIQUE on conflict " +
                          conflict + ", N INTEGER)");
      const ITablePtr table = workspace_.OpenTable(FromUtf8(name));
      ASSERT_TRUE(table);
      IRowBufferPtr buffer;
      ICursorPtr cursor;
      ASSERT_OK(table->CreateRowBuffer(&buffer));
      ASSERT_OK(table->Insert(buffering ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
      std::string expected;
      for (int32_t i = 0; i < kRows; ++i) {
        const int32_t named = i == kPassedOver ? 5 : i;
        ASSERT_OK(PutValueNamed(buffer, u"Name", Variant(FromUtf8("r" + std::to_string(named)))));
        ASSERT_OK(PutValueNamed(buffer, u"N", Variant(i)));
        Variant id;
        const HRESULT inserted = cursor->InsertRow(buffer, &id);
        if (i == kPassedOver) continue;
        ASSERT_OK(inserted) << i;
        expected += std::to_string(id.AsInt64()) + ":" + std::to_string(i) + " ";
      }
      cursor->Flush();
      cursor = nullptr;
      EXPECT_EQ(workspace_.PlainSql("SELECT group_concat(OBJECTID || ':' || N || ' ', '') FROM "
                                    "(SELECT * FROM " +
                                    name + " WHERE N <> " + std::to_string(kPassedOver) +
                                    " ORDER BY OBJECTID)"),
                expected);
    }
  }
}

// Where the connection enforces foreign keys, a row that refers to a row inserted after it is
// refused, as inserting it alone refuses it, and the rows around it are stored.
TEST_P(BufferedInserts, ARowThatRefersToALaterOneIsRefusedAsAlone) {
  ASSERT_OK(workspace_->ExecuteSQL(u"PRAGMA foreign_keys = ON"));
  for (const bool buffering : {true, false}) {
    SCOPED_TRACE(buffering ? "buffered" : "");
    const std::string name = buffering ? "PartsB" : "PartsU";
    workspace_.PlainSql("CREATE TABLE " + name + " (OBJECTID INTEGER PRIMARY KEY, Up INTEGER " +
                        "REFERENCES " + name + " (OBJECTID), N INTEGER)");
    const ITablePtr table = workspace_.OpenTable(FromUtf8(name));
    ASSERT_TRUE(table);
    IRowBufferPtr buffer;
    ICursorPtr cursor;
    ASSERT_OK(table->CreateRowBuffer(&buffer));
    ASSERT_OK(table->Insert(buffering ? VARIANT_TRUE : VARIANT_FALSE, &cursor));
    for (int32_t i = 0; i < 40; ++i) {
      ASSERT_OK(PutValueNamed(buffer, u"Up", i == 10 ? Variant(12) : Variant()));
      ASSERT_OK(PutValueNamed(buffer, u"N", Variant(i)));
      Variant id;
      cursor->InsertRow(buffer, &id);
    }
    cursor->Flush();
    cursor = nullptr;
    EXPECT_EQ(workspace_.PlainSql("SELECT count(*), count(Up) FROM " + name), "39|0");
  }
}

// Held rows belong to the inserts that took them, not to whatever runs next: a cancel that stops
// the statements of a later operation neither stops them nor undoes the transaction with them.
TEST_P(BufferedInserts, ACancelOfWhatRunsNextLeavesTheHeldRowsAndTheTransaction) {
  const ITablePtr wide = CreateTableOfNumbers(u"WideRows", 40);
  IFeatureClassPtr wells;
  ASSERT_OK(workspace_.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(4326))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  IRowBufferPtr buffer;
  ASSERT_OK(wide->CreateRowBuffer(&buffer));
  const auto transactions = workspace_.As<ITransactions>();
  ASSERT_OK(transactions->StartTransaction());
  ASSERT_OK(PutValueNamed(buffer_, u"Name", Variant(u"before")));
  ASSERT_OK(cursor_->InsertRow(buffer_, nullptr));
  ASSERT_OK(cursor_->Flush());
  ICursorPtr cursor;
  ASSERT_OK(wide->Insert(VARIANT_TRUE, &cursor));
  // One row alone, then a whole statement of them held.
  for (int32_t i = 0; i < 33; ++i) {
    for (int32_t field = 1; field <= 40; ++field) ASSERT_OK(buffer->put_Value(field, Variant(i)));
    Variant id;
    ASSERT_OK(cursor->InsertRow(buffer, &id));
  }
  const IEnvelopePtr extent = MakeEnvelope({0, 0, 10, 10}, MakeSpatialReference(4326));
  ISpatialCacheManagerImplPtr(wells)->FillCache(
      extent, MakeObject<ScriptedCancel>([](int32_t asked) { return asked == 1; }));
  EXPECT_OK(cursor->Flush());
  cursor = nullptr;
  EXPECT_OK(transactions->CommitTransaction());
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*), sum(F39) FROM WideRows"), "33|528");
  EXPECT_EQ(workspace_.PlainSql("SELECT count(*) FROM " + name_), "1");
}

INSTANTIATE_TEST_SUITE_P(BothSchemaForms, BufferedInserts, testing::ValuesIn(kBothSchemaForms));

}  // namespace
}  // namespace morvath
