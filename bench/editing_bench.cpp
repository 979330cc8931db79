// Editing rows through the classes' cursors and through the rows themselves, against SQLite called
// directly.

#include <string>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/workspace/transactions.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/roads.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kRows = 1'000'000;
constexpr int kRounds = 2;
/// The rows stored one by one, every tenth of a million.
constexpr int32_t kStoredRows = 100'000;
constexpr int32_t kStoredEvery = kRows / kStoredRows;

/// Doubles each road's length, and answers the sum of the ids it wrote.
uint64_t UpdateByCursor(ITable* table) {
  ICursorPtr cursor;
  RequireOk(table->Update(nullptr, VARIANT_TRUE, &cursor));
  uint64_t idSum = 0;
  RequireOk(ForEachRow(cursor, [&](IRow* row) {
    Variant km;
    RequireOk(row->get_Value(kRoadLengthField, &km));
    RequireOk(row->put_Value(kRoadLengthField, Variant(km.dblVal * 2)));
    RequireOk(cursor->UpdateRow(row));
    idSum += ValueOf(row, &IRow::get_OID, 0);
  }));
  return idSum;
}

uint64_t UpdateDirectly(BareSqlite& database) {
  const auto reading = database.Prepare("SELECT OBJECTID, Km FROM Roads");
  const auto writing = database.Prepare("UPDATE Roads SET Km = ? WHERE OBJECTID = ?");
  sqlite3_stmt* read = reading.get();
  sqlite3_stmt* write = writing.get();
  database.Execute("BEGIN");
  uint64_t idSum = 0;
  while (sqlite3_step(read) == SQLITE_ROW) {
    const int64_t id = sqlite3_column_int64(read, 0);
    sqlite3_bind_double(write, 1, sqlite3_column_double(read, 1) * 2);
    sqlite3_bind_int64(write, 2, id);
    database.Run(write);
    idSum += id;
  }
  sqlite3_reset(read);
  database.Execute("COMMIT");
  return idSum;
}

std::string Lengths(BareSqlite& database) { return database.Query("SELECT sum(Km) FROM Roads"); }

/// The same roads on both sides: ours in the workspace's table, open, and the yardstick's in a file
/// of its own with our settings.
struct FilledRoads {
  FilledRoads() {
    {
      BareSqlite filling(ToUtf8(ours.Path()));
      FillRoads(filling, kRows);
    }
    UseOurSettings(database);
    FillRoads(database, kRows);
  }

  static ITablePtr Created(TempWorkspace& workspace) {
    CreateRoads(workspace);
    return workspace.OpenTable(u"Roads");
  }
  static std::string CreatedAndClosed(TempWorkspace& workspace) {
    CreateRoads(workspace);
    workspace.Close();
    return ToUtf8(workspace.Path());
  }

  TempWorkspace ours;
  const ITablePtr table = Created(ours);
  TempWorkspace theirs;
  BareSqlite database{CreatedAndClosed(theirs)};
};

const bool kCursorUpdate = RegisterComparison("cursor-update", 1.4, [](Comparison& run) {
  FilledRoads roads;
  TempWorkspace& ours = roads.ours;
  const ITablePtr& table = roads.table;
  BareSqlite& database = roads.database;

  for (int round = 0; round < kRounds; ++round) {
    run.Ours([&] { return UpdateByCursor(table); });
    run.Yardstick([&] { return UpdateDirectly(database); });
  }
  BareSqlite stored(ToUtf8(ours.Path()));
  Require(Lengths(stored) == Lengths(database), "both sides stored the same lengths");
});

/// The rows whose ids are a multiple of ten, fetched one by one as an editor would fetch them.
std::vector<IRowPtr> FetchEveryTenth(ITable* table) {
  std::vector<IRowPtr> rows;
  rows.reserve(kStoredRows);
  for (int32_t id = kStoredEvery; id <= kRows; id += kStoredEvery) {
    IRowPtr row;
    RequireOk(table->GetRow(id, &row));
    rows.push_back(row);
  }
  return rows;
}

/// Doubles the length of each row and stores it by itself, outside an edit session. The stores
/// share one transaction, so that the time is the library's and not that of syncing the disk.
uint64_t StoreEach(IWorkspace* workspace, const std::vector<IRowPtr>& rows) {
  const ITransactionsPtr transactions(workspace);
  RequireOk(transactions->StartTransaction());
  uint64_t idSum = 0;
  for (const IRowPtr& row : rows) {
    Variant km;
    RequireOk(row->get_Value(kRoadLengthField, &km));
    RequireOk(row->put_Value(kRoadLengthField, Variant(km.dblVal * 2)));
    RequireOk(row->Store());
    idSum += ValueOf(row, &IRow::get_OID, 0);
  }
  RequireOk(transactions->CommitTransaction());
  return idSum;
}

/// The lengths of the same rows, read by id.
std::vector<double> ReadEveryTenth(BareSqlite& database) {
  const auto reading = database.Prepare("SELECT Km FROM Roads WHERE OBJECTID = ?");
  std::vector<double> lengths;
  lengths.reserve(kStoredRows);
  for (int32_t id = kStoredEvery; id <= kRows; id += kStoredEvery) {
    sqlite3_bind_int64(reading.get(), 1, id);
    Require(sqlite3_step(reading.get()) == SQLITE_ROW, "the row is there");
    lengths.push_back(sqlite3_column_double(reading.get(), 0));
    sqlite3_reset(reading.get());
  }
  return lengths;
}

/// The same writes, each a prepared UPDATE by id, in one transaction.
uint64_t UpdateEachDirectly(BareSqlite& database, const std::vector<double>& lengths) {
  const auto writing = database.Prepare("UPDATE Roads SET Km = ? WHERE OBJECTID = ?");
  sqlite3_stmt* write = writing.get();
  database.Execute("BEGIN");
  uint64_t idSum = 0;
  for (int32_t i = 0; i < kStoredRows; ++i) {
    const int64_t id = int64_t{i + 1} * kStoredEvery;
    sqlite3_bind_double(write, 1, lengths[i] * 2);
    sqlite3_bind_int64(write, 2, id);
    database.Run(write);
    idSum += id;
  }
  database.Execute("COMMIT");
  return idSum;
}

const bool kStoreRow = RegisterComparison("store-row", 1.5, [](Comparison& run) {
  FilledRoads roads;
  TempWorkspace& ours = roads.ours;
  const ITablePtr& table = roads.table;
  BareSqlite& database = roads.database;

  for (int round = 0; round < kRounds; ++round) {
    const std::vector<IRowPtr> rows = FetchEveryTenth(table);
    run.Ours([&] { return StoreEach(ours, rows); });
    const std::vector<double> lengths = ReadEveryTenth(database);
    run.Yardstick([&] { return UpdateEachDirectly(database, lengths); });
  }
  BareSqlite stored(ToUtf8(ours.Path()));
  Require(Lengths(stored) == Lengths(database), "both sides stored the same lengths");
});

}  // namespace
}  // namespace morvath
