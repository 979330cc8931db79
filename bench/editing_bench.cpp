// Editing a million rows through the classes' cursors, against SQLite called directly.

#include <string>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/values/getters.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/roads.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kRows = 1'000'000;
constexpr int kRounds = 2;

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

const bool kCursorUpdate = RegisterComparison("cursor-update", 3.0, [](Comparison& run) {
  TempWorkspace ours;
  CreateRoads(ours);
  const ITablePtr table = ours.OpenTable(u"Roads");
  {
    BareSqlite filling(ToUtf8(ours.Path()));
    FillRoads(filling, kRows);
  }
  TempWorkspace theirs;
  CreateRoads(theirs);
  theirs.Close();
  BareSqlite database(ToUtf8(theirs.Path()));
  UseOurSettings(database);
  FillRoads(database, kRows);

  for (int round = 0; round < kRounds; ++round) {
    run.Ours([&] { return UpdateByCursor(table); });
    run.Yardstick([&] { return UpdateDirectly(database); });
  }
  BareSqlite stored(ToUtf8(ours.Path()));
  Require(Lengths(stored) == Lengths(database), "both sides stored the same lengths");
});

}  // namespace
}  // namespace morvath
