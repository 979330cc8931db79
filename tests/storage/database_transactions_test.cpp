// The transactions, scopes and batch of one connection, against a model of what each commits.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/result_reader.h"
#include "morvath/storage/sqlite/engine/database.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

/// What each kind of write leaves where, as the connection's contract says.
struct Model {
  std::vector<int64_t> committed;
  std::vector<int64_t> transaction;
  std::vector<int64_t> batch;
  bool inTransaction = false;
  bool inBatch = false;

  void FlushBatch() {
    committed.insert(committed.end(), batch.begin(), batch.end());
    batch.clear();
    inBatch = false;
  }
  std::vector<int64_t>& Target() {
    return inTransaction ? transaction : inBatch ? batch : committed;
  }
};

class DatabaseTransactions : public testing::Test {
 protected:
  void SetUp() override {
    const String path = folder_ / u"model.sqlite";
    String draft;
    ASSERT_OK(database_.CreateDraft(path, draft));
    database_.Close();
    ASSERT_OK(sqlite::Database::Publish(draft, path));
    ASSERT_OK(database_.Open(path));
    ASSERT_OK(database_.Execute("CREATE TABLE t (x INTEGER CHECK (x >= 0))"));
    ASSERT_EQ(sqlite3_open_v2(ToUtf8(folder_ / u"model.sqlite").c_str(), &other_,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
  }
  void TearDown() override { sqlite3_close(other_); }

  /// The values as a connection sees them, in order.
  static std::string Values(sqlite3* connection) {
    std::string values;
    sqlite3_exec(
        connection, "SELECT x FROM t ORDER BY rowid",
        [](void* text, int, char** columns, char**) {
          static_cast<std::string*>(text)->append(columns[0]).push_back(' ');
          return 0;
        },
        &values, nullptr);
    return values;
  }
  static std::string Values(const std::vector<int64_t>& values) {
    std::string text;
    for (const int64_t value : values) text += std::to_string(value) + ' ';
    return text;
  }

  /// The values as the connection under test sees them.
  std::string OwnValues() {
    std::string values;
    sqlite::Statement select;
    EXPECT_OK(database_.Prepare("SELECT x FROM t ORDER BY rowid", select));
    EXPECT_OK(select.ForEachRow([&] {
      values += std::to_string(select.Column(0).Integer()) + ' ';
      return S_OK;
    }));
    return values;
  }

  /// Inserts `value`, which fails when it is negative.
  HRESULT Insert(int64_t value) {
    sqlite::Statement insert;
    RETURN_IF_FAILED(database_.Prepare("INSERT INTO t VALUES (?)", insert));
    insert.BindInteger(1, value);
    return insert.Run();
  }

  HRESULT InsertBoth(int64_t first, int64_t second) {
    RETURN_IF_FAILED(Insert(first));
    return Insert(second);
  }

  TempFolder folder_;
  sqlite::Database database_;
  sqlite3* other_ = nullptr;
};

TEST_F(DatabaseTransactions, ARandomRunAgreesWithAModel) {
  std::mt19937 random(20261229);
  Model model;
  int64_t next = 0;
  for (int step = 0; step < 1500; ++step) {
    const int kind = static_cast<int>(random() % 9);
    const bool fails = random() % 4 == 0;
    const int64_t first = next++;
    const int64_t second = fails ? -1 : next++;
    SCOPED_TRACE(testing::Message() << "step " << step << ", kind " << kind);
    switch (kind) {
      case 0: {  // a caller's transaction begins, after the batch is committed
        const HRESULT begun = database_.Begin();
        ASSERT_EQ(begun, model.inTransaction ? S_FALSE : S_OK);
        if (!model.inTransaction) model.FlushBatch();
        model.inTransaction = true;
        break;
      }
      case 1:
        ASSERT_EQ(database_.Commit(), model.inTransaction ? S_OK : S_FALSE);
        model.committed.insert(model.committed.end(), model.transaction.begin(),
                               model.transaction.end());
        model.transaction.clear();
        model.inTransaction = false;
        break;
      case 2:
        ASSERT_EQ(database_.Rollback(), model.inTransaction ? S_OK : S_FALSE);
        model.transaction.clear();
        model.inTransaction = false;
        break;
      case 3: {  // two rows together, or neither
        const HRESULT written = database_.Atomically([&] { return InsertBoth(first, second); });
        ASSERT_EQ(SUCCEEDED(written), !fails);
        if (!model.inTransaction) model.FlushBatch();
        if (!fails) model.Target().insert(model.Target().end(), {first, second});
        break;
      }
      case 4: {  // the same, joining the batch
        const HRESULT written =
            database_.AtomicallyDeferred([&] { return InsertBoth(first, second); });
        ASSERT_EQ(SUCCEEDED(written), !fails);
        if (!model.inTransaction) model.inBatch = true;
        if (!fails) model.Target().insert(model.Target().end(), {first, second});
        break;
      }
      case 5: {  // one deferred row, as a buffering cursor writes it
        ASSERT_OK(database_.Defer());
        if (!model.inTransaction) model.inBatch = true;
        const HRESULT written = Insert(fails ? -1 : first);
        ASSERT_EQ(SUCCEEDED(written), !fails);
        if (!fails) model.Target().push_back(first);
        break;
      }
      case 6:
        ASSERT_OK(database_.Flush());
        if (!model.inTransaction) model.FlushBatch();
        break;
      case 7:
        ASSERT_EQ(database_.AbandonBatch(), model.inBatch ? S_OK : S_FALSE);
        model.batch.clear();
        model.inBatch = false;
        break;
      case 8: {  // a row, and inside the same scope a second one whose failure is let go
        ASSERT_OK(database_.Atomically([&] {
          RETURN_IF_FAILED(Insert(first));
          const HRESULT inner = database_.Atomically([&] { return Insert(second); });
          return FAILED(inner) ? S_OK : inner;
        }));
        if (!model.inTransaction) model.FlushBatch();
        model.Target().push_back(first);
        if (!fails) model.Target().push_back(second);
        break;
      }
    }
    ASSERT_EQ(database_.InTransaction(), model.inTransaction);
    ASSERT_EQ(database_.InBatch(), model.inBatch);
    ASSERT_EQ(Values(other_), Values(model.committed));
    std::vector<int64_t> seen = model.committed;
    seen.insert(seen.end(), model.batch.begin(), model.batch.end());
    seen.insert(seen.end(), model.transaction.begin(), model.transaction.end());
    ASSERT_EQ(OwnValues(), Values(seen));
  }
}

// Whoever keeps state for a transaction learns how much of it each rollback took back: a savepoint
// is marked as it is made, and the rollback to it tells that mark.
/// Inserts the values that it holds when the connection has them written.
class HeldValues final : public sqlite::HeldWrites {
 public:
  explicit HeldValues(sqlite::Database& database) : database_(database) {}

  void Hold(std::vector<int64_t> values) {
    values_ = std::move(values);
    sqlite::Statement insert;
    Must(database_.Prepare("INSERT INTO t VALUES (?)", insert));
    database_.Hold(*this, insert.Use());
  }
  void WriteHeld() override {
    ++writes;
    for (const int64_t value : std::exchange(values_, {})) {
      sqlite::Statement insert;
      Must(database_.Prepare("INSERT INTO t VALUES (?)", insert));
      insert.BindInteger(1, value);
      Must(insert.Run());
    }
  }

  int writes = 0;

 private:
  sqlite::Database& database_;
  std::vector<int64_t> values_;
};

// Held writes are made before the next statement of the connection, whatever it is, and before it
// closes; a query that is part-way through its rows when they are held reads on as across a write.
TEST_F(DatabaseTransactions, HeldWritesAreMadeBeforeAnythingElseRuns) {
  ASSERT_OK(InsertBoth(1, 2));
  HeldValues held(database_);
  const auto readAll = [](sqlite::ResultReader& reader) {
    std::string values;
    while (reader.Next([&](sqlite::StoredRow row) {
      values += std::to_string(row[0].Integer()) + ' ';
      return S_OK;
    }) == S_OK) {
    }
    return values;
  };

  sqlite::ResultReader before(database_);
  sqlite::Statement query;
  ASSERT_OK(database_.Prepare("SELECT x FROM t ORDER BY rowid", query));
  ASSERT_OK(before.Open(std::move(query)));
  held.Hold({5, 6});
  EXPECT_EQ(held.writes, 0);
  EXPECT_EQ(readAll(before), "1 2 ");

  // A query opened now finds them as it first steps.
  sqlite::ResultReader after(database_);
  ASSERT_OK(database_.Prepare("SELECT x FROM t ORDER BY rowid", query));
  ASSERT_OK(after.Open(std::move(query)));
  EXPECT_EQ(held.writes, 1);
  EXPECT_EQ(readAll(after), "1 2 5 6 ");

  held.Hold({7});
  ASSERT_OK(database_.Begin());
  EXPECT_EQ(held.writes, 2);
  ASSERT_OK(database_.Rollback());
  EXPECT_EQ(OwnValues(), "1 2 5 6 7 ");

  // Let go of, they wait for nothing.
  held.Hold({8});
  database_.LetGo(held);
  EXPECT_EQ(OwnValues(), "1 2 5 6 7 ");

  held.Hold({9});
  database_.Close();
  EXPECT_EQ(held.writes, 3);
  EXPECT_EQ(Values(other_), "1 2 5 6 7 9 ");
}

TEST_F(DatabaseTransactions, ARollbackTellsTheMarkOfTheSavepointItWentBackTo) {
  uint64_t next = 0;
  std::vector<std::pair<bool, uint64_t>> heard;
  database_.OnSavepoint([&] { return next; });
  database_.OnRollback([&](bool whole, uint64_t since) { heard.emplace_back(whole, since); });
  ASSERT_OK(database_.Begin());
  next = 5;
  EXPECT_TRUE(FAILED(database_.Atomically([&] { return InsertBoth(1, -1); })));
  next = 7;
  ASSERT_OK(database_.Savepoint("\"Outer\""));
  next = 9;
  ASSERT_OK(database_.Savepoint("inner"));
  ASSERT_OK(database_.RollbackToSavepoint("OUTER", sqlite::Database::AfterRollback::kKeep));
  ASSERT_OK(database_.ReleaseSavepoint("outer"));
  ASSERT_OK(database_.Rollback());
  EXPECT_EQ(heard, (std::vector<std::pair<bool, uint64_t>>{{false, 5}, {false, 7}, {true, 0}}));

  // Released, the savepoint that began a transaction commits it.
  ASSERT_OK(database_.Savepoint("alone"));
  ASSERT_OK(Insert(3));
  ASSERT_TRUE(database_.InTransaction());
  ASSERT_OK(database_.ReleaseSavepoint("alone"));
  EXPECT_FALSE(database_.InTransaction());
  EXPECT_EQ(Values(other_), "3 ");
}

TEST_F(DatabaseTransactions, ASavepointThatTheConnectionDidNotMakeLeavesItsOwnAsTheyAre) {
  uint64_t next = 0;
  std::vector<uint64_t> heard;
  database_.OnSavepoint([&] { return next; });
  database_.OnRollback([&](bool, uint64_t since) { heard.push_back(since); });
  ASSERT_OK(database_.Begin());
  next = 3;
  ASSERT_OK(database_.Savepoint("kept"));
  next = 6;
  ASSERT_OK(database_.Execute("SAVEPOINT unknown"));
  ASSERT_OK(database_.ReleaseSavepoint("unknown"));
  ASSERT_OK(database_.RollbackToSavepoint("kept", sqlite::Database::AfterRollback::kKeep));

  // Not knowing what came after it, a rollback to one it did not make takes back nothing.
  ASSERT_OK(database_.Execute("SAVEPOINT unknown"));
  next = 8;
  ASSERT_OK(database_.RollbackToSavepoint("unknown"));
  ASSERT_OK(database_.RollbackToSavepoint("kept"));
  ASSERT_OK(database_.Rollback());
  EXPECT_EQ(heard, (std::vector<uint64_t>{3, 8, 3, 0}));
}

// The count of the connection's own schema changes moves with each that may change the file's
// schema or its triggers, and with each rollback that may take one back; a temporary table, and
// a rollback that takes back nothing but one, leave it where it was.
TEST_F(DatabaseTransactions, CountOwnSchemaChangesThatARollbackMayTakeBack) {
  const auto moved = [&](const std::function<HRESULT()>& step) {
    const int64_t before = database_.OwnSchemaChanges();
    EXPECT_OK(step());
    return database_.OwnSchemaChanges() != before;
  };
  const auto run = [&](const char* sql) { return [this, sql] { return database_.Execute(sql); }; };
  const auto rollBackTo = [&](const char* name) {
    return [this, name] {
      return database_.RollbackToSavepoint(name, sqlite::Database::AfterRollback::kKeep);
    };
  };
  ASSERT_OK(database_.Begin());
  EXPECT_TRUE(moved(run("CREATE TABLE u (y)")));
  ASSERT_OK(database_.Savepoint("first"));
  EXPECT_FALSE(moved(run("CREATE TEMP TABLE scratch (z)")));
  EXPECT_FALSE(moved(run("CREATE UNIQUE INDEX temp.byZ ON scratch (z)")));
  EXPECT_FALSE(moved(rollBackTo("first")));  // the table made before it stays
  EXPECT_TRUE(moved(run("CREATE TEMP TRIGGER Noting AFTER INSERT ON t BEGIN SELECT 1; END")));
  EXPECT_TRUE(moved(rollBackTo("first")));
  EXPECT_FALSE(moved(rollBackTo("first")));
  EXPECT_TRUE(moved([&] { return database_.Rollback(); }));  // the table goes

  EXPECT_TRUE(moved(run("CREATE TRIGGER Kept AFTER INSERT ON t BEGIN SELECT 1; END")));
  ASSERT_OK(database_.Begin());
  EXPECT_FALSE(moved([&] { return database_.Rollback(); }));  // what came before was committed
  EXPECT_TRUE(moved(run("DROP TABLE t")));
}

// A rollback tells whether it may have taken back a change of the schema, temporary tables too:
// its listener, and whoever asks until the next rollback, can keep what it made before the
// savepoint.
TEST_F(DatabaseTransactions, TellWhetherARollbackMayHaveTakenBackAChangeOfTheSchema) {
  bool heard = false;
  database_.OnRollback([&](bool, uint64_t) { heard = database_.RollbackTookBackSchema(); });
  const auto rollBackTo = [&](const char* name) {
    EXPECT_OK(database_.RollbackToSavepoint(name, sqlite::Database::AfterRollback::kKeep));
    EXPECT_EQ(heard, database_.RollbackTookBackSchema());
    return database_.RollbackTookBackSchema();
  };
  ASSERT_OK(database_.Begin());
  ASSERT_OK(database_.Execute("CREATE TEMP TABLE before (z)"));
  ASSERT_OK(database_.Savepoint("outer"));
  ASSERT_OK(database_.Execute("INSERT INTO t VALUES (1)"));
  EXPECT_FALSE(rollBackTo("outer")) << "rows alone";
  ASSERT_OK(database_.Execute("CREATE TEMP TABLE within (z)"));
  ASSERT_OK(database_.Savepoint("inner"));
  ASSERT_OK(database_.Execute("INSERT INTO within VALUES (1)"));
  EXPECT_FALSE(rollBackTo("inner")) << "the table was made before the savepoint";
  ASSERT_OK(database_.Execute("CREATE INDEX byZ ON within (z)"));
  EXPECT_TRUE(rollBackTo("inner"));
  EXPECT_FALSE(rollBackTo("inner")) << "as the last rollback left it";
  ASSERT_OK(database_.ReleaseSavepoint("inner"));
  EXPECT_TRUE(rollBackTo("outer"));
  EXPECT_FALSE(rollBackTo("outer"));
  // One that the connection did not make itself is taken to have changed it.
  ASSERT_OK(database_.Execute("SAVEPOINT unmarked"));
  ASSERT_OK(database_.Execute("INSERT INTO t VALUES (2)"));
  EXPECT_TRUE(rollBackTo("unmarked"));
  ASSERT_OK(database_.Savepoint("last"));
  EXPECT_FALSE(rollBackTo("last"));
  EXPECT_OK(database_.Rollback());
  EXPECT_TRUE(heard) << "the whole transaction";
  EXPECT_EQ(OwnValues(), "");
}

// While kept, a rollback tells the tables that writes may have written since its savepoint, those
// of their triggers and of the triggers that theirs fire too; what a released savepoint wrote is
// the one around's. Tables that were not kept all that while can't be told.
TEST_F(DatabaseTransactions, TellTheTablesThatARollbackMayHaveTakenWritesOfBack) {
  ASSERT_OK(database_.Execute("CREATE TABLE a (x)"));
  ASSERT_OK(database_.Execute("CREATE TABLE b (x)"));
  ASSERT_OK(database_.Execute("CREATE TABLE c (x)"));
  ASSERT_OK(database_.Execute(
      "CREATE TRIGGER ab AFTER INSERT ON a BEGIN INSERT INTO b VALUES (NEW.x); END"));
  ASSERT_OK(database_.Execute(
      "CREATE TRIGGER bc AFTER INSERT ON b BEGIN INSERT INTO c VALUES (NEW.x); END"));
  const auto told = [&]() -> std::string {
    const auto& written = database_.TablesWrittenInRollback();
    if (!written) return "unknown";
    std::string names;
    for (const char16_t* name : {u"t", u"a", u"b", u"c"}) {
      if (std::ranges::find(*written, HashNoCase(name)) != written->end()) names += ToUtf8(name);
    }
    return names;
  };
  ASSERT_OK(database_.Begin());
  ASSERT_OK(database_.Savepoint("outer"));
  ASSERT_OK(database_.Execute("INSERT INTO t VALUES (1)"));
  ASSERT_OK(database_.RollbackToSavepoint("outer", sqlite::Database::AfterRollback::kKeep));
  EXPECT_EQ(told(), "unknown") << "not kept";
  ASSERT_OK(database_.Rollback());
  EXPECT_EQ(told(), "unknown");

  database_.KeepTablesWritten(true);
  ASSERT_OK(database_.Begin());
  ASSERT_OK(database_.Execute("INSERT INTO t VALUES (1)"));
  ASSERT_OK(database_.Savepoint("outer"));
  ASSERT_OK(database_.Savepoint("inner"));
  ASSERT_OK(database_.Execute("INSERT INTO a VALUES (2)"));
  ASSERT_OK(database_.RollbackToSavepoint("inner", sqlite::Database::AfterRollback::kKeep));
  EXPECT_EQ(told(), "abc") << "a trigger of a trigger";
  ASSERT_OK(database_.RollbackToSavepoint("outer", sqlite::Database::AfterRollback::kKeep));
  EXPECT_EQ(told(), "") << "taken back by the inner rollback";
  ASSERT_OK(database_.Savepoint("inner"));
  ASSERT_OK(database_.Execute("INSERT INTO b VALUES (3)"));
  ASSERT_OK(database_.ReleaseSavepoint("inner"));
  ASSERT_OK(database_.RollbackToSavepoint("outer", sqlite::Database::AfterRollback::kKeep));
  EXPECT_EQ(told(), "bc") << "released into the outer";
  ASSERT_OK(database_.Rollback());
  EXPECT_EQ(told(), "t");

  ASSERT_OK(database_.Begin());
  ASSERT_OK(database_.Execute("INSERT INTO t VALUES (1)"));
  database_.KeepTablesWritten(false);
  database_.KeepTablesWritten(true);
  ASSERT_OK(database_.Savepoint("outer"));
  ASSERT_OK(database_.Execute("INSERT INTO b VALUES (3)"));
  ASSERT_OK(database_.RollbackToSavepoint("outer"));
  EXPECT_EQ(told(), "bc");
  ASSERT_OK(database_.Rollback());
  EXPECT_EQ(told(), "unknown") << "kept only since the write of t";
  EXPECT_EQ(OwnValues(), "");
}

/// Terms that hand the test the connection as it opens, so that another connection can be made to
/// write at the very start of one of its statements.
class ReachableTerms final : public sqlite::ConnectionTerms {
 public:
  int64_t ApplicationId() const override { return 0x4D565454; }
  int AddFunctions(sqlite3* connection) const override {
    opened = connection;
    return SQLITE_OK;
  }
  std::string Rewrite(std::string_view sql) const override { return std::string(sql); }
  HRESULT Report(const sqlite::ConnectionFailure& failure) const override {
    ADD_FAILURE() << failure.reason;
    return E_FAIL;
  }

  mutable sqlite3* opened = nullptr;
};

// While the schema's version is watched, another connection gives the file a trigger, or commits
// rows, just as a write of this one begins: after the version was last read, before the write
// takes the file's lock. The write goes through, and the listener has followed the schema that it
// ran on, so that the rows that the trigger deleted are noted; another connection may write until
// the first write of a savepoint, as where nothing is watched, whatever that savepoint wrote to
// its temporary tables before.
TEST(WatchedSchema, AWriteRunsOnTheSchemaThatTheListenerFollowed) {
  const struct {
    const char* name;
    std::function<HRESULT(sqlite::Connection&)> write;
  } roads[] = {
      {"outside a transaction",
       [](sqlite::Connection& database) {
         return database.Execute("INSERT INTO notes VALUES (1)");
       }},
      {"first of a savepoint",
       [](sqlite::Connection& database) {
         RETURN_IF_FAILED(database.Savepoint("outer"));
         RETURN_IF_FAILED(database.Execute("INSERT INTO notes VALUES (1)"));
         return database.ReleaseSavepoint("outer");
       }},
      {"answering rows, outside a transaction",
       [](sqlite::Connection& database) {
         return database.Execute("INSERT INTO notes VALUES (1) RETURNING x");
       }},
      {"answering rows, let go of after its first",
       [](sqlite::Connection& database) {
         {
           sqlite::Statement write;
           RETURN_IF_FAILED(database.Prepare("INSERT INTO notes VALUES (1) RETURNING x", write));
           if (write.Step() != S_OK) return E_FAIL;
         }
         // The rows that its trigger deleted are told as the next write ends.
         return database.Execute("INSERT INTO scratch VALUES (1)");
       }},
      {"after a temporary table's in a savepoint",
       [](sqlite::Connection& database) {
         RETURN_IF_FAILED(database.Savepoint("outer"));
         RETURN_IF_FAILED(database.Execute("INSERT INTO scratch VALUES (1)"));
         RETURN_IF_FAILED(database.Execute("INSERT INTO notes VALUES (1)"));
         return database.ReleaseSavepoint("outer");
       }},
  };
  const char* const others[] = {
      "CREATE TRIGGER take AFTER INSERT ON notes BEGIN DELETE FROM parcels WHERE id = 2; END",
      "INSERT INTO parcels VALUES (9)",
  };
  for (const char* mode : {"WAL", "DELETE"}) {
    for (const auto& [name, write] : roads) {
      for (const char* other : others) {
        SCOPED_TRACE(testing::Message() << mode << ", " << name << ": " << other);
        TempFolder folder;
        const String path = folder / u"watched.sqlite";
        ReachableTerms terms;
        sqlite::Connection database(terms);
        String draft;
        ASSERT_OK(database.CreateDraft(path, draft));
        database.Close();
        ASSERT_OK(sqlite::Connection::Publish(terms, draft, path));
        ASSERT_OK(database.Open(path));
        ASSERT_OK(database.Execute(std::string("PRAGMA journal_mode = ") + mode));
        ASSERT_OK(database.Execute("CREATE TABLE notes (x)"));
        ASSERT_OK(database.Execute("CREATE TABLE parcels (id INTEGER PRIMARY KEY)"));
        ASSERT_OK(database.Execute("INSERT INTO parcels VALUES (1), (2), (3)"));
        ASSERT_OK(database.Execute("CREATE TEMP TABLE scratch (x)"));

        // As the workspace follows triggered deletions: once the file has a trigger, its hook
        // notes them, and the version is watched no more.
        int64_t noted = 0;
        std::function<void()> follow = [&] {
          int64_t triggers = 0;
          ASSERT_OK(database.QueryInteger(
              "SELECT count(*) FROM sqlite_schema WHERE type = 'trigger'", triggers));
          if (triggers == 0) return;
          database.WatchSchemaAtBegin(nullptr, -1);
          database.NoteTriggeredDeletions(
              [&] { noted += std::ssize(database.TakeTriggeredDeletions().rows); });
        };
        int64_t version = 0;
        ASSERT_OK(database.QueryInteger("PRAGMA schema_version", version));
        database.WatchSchemaAtBegin(follow, version);

        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open_v2(ToUtf8(path).c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        struct Window {
          sqlite3* writer;
          const char* sql;
          int result = -1;
        } window{writer, other};
        sqlite3_trace_v2(
            terms.opened, SQLITE_TRACE_STMT,
            [](unsigned, void* context, void* statement, void*) {
              auto& window = *static_cast<Window*>(context);
              const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
              if (window.result == -1 && sql &&
                  std::string_view(sql).starts_with("INSERT INTO notes VALUES (1)")) {
                window.result = sqlite3_exec(window.writer, window.sql, nullptr, nullptr, nullptr);
              }
              return 0;
            },
            &window);

        EXPECT_OK(write(database));
        EXPECT_FALSE(database.InTransaction()) << "the write is committed";
        EXPECT_EQ(window.result, SQLITE_OK) << sqlite3_errmsg(writer);
        sqlite3_trace_v2(terms.opened, 0, nullptr, nullptr);
        int64_t left = 0;
        ASSERT_OK(database.QueryInteger("SELECT count(*) FROM parcels WHERE id = 2", left));
        EXPECT_EQ(noted, 1 - left) << "the trigger's deletions are noted";
        int64_t notes = 0;
        ASSERT_OK(database.QueryInteger("SELECT count(*) FROM notes", notes));
        EXPECT_EQ(notes, 1);
        sqlite3_close(writer);
      }
    }
  }
}

}  // namespace
}  // namespace morvath
