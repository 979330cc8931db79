// Editing every row of a table in an edit session, one row at a time by its id, against SQLite
// called directly; and how the time per row holds up as the session grows.

#include <string>

#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/workspace/workspace_edit.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/roads.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

/// A workspace with the roads in a class of objects, open.
struct Roads {
  explicit Roads(int32_t rows) {
    CreateRoads(workspace, kObjectClass);
    workspace.Close();
    {
      BareSqlite filling(ToUtf8(workspace.Path()));
      FillRoads(filling, rows);
    }
    workspace.Reopen();
    table = workspace.OpenTable(u"Roads");
  }

  TempWorkspace workspace;
  ITablePtr table;
};

/// Fetches each road by its id, doubles its length and stores it, and saves the session. Answers
/// the sum of the ids written.
uint64_t EditInSession(IWorkspace* workspace, ITable* table, int32_t rows) {
  const IWorkspaceEditPtr edit(workspace);
  RequireOk(edit->StartEditing(VARIANT_TRUE));
  uint64_t idSum = 0;
  for (int64_t oid = 1; oid <= rows; ++oid) {
    IRowPtr row;
    RequireOk(table->GetRow(oid, &row));
    Variant km;
    RequireOk(row->get_Value(kRoadLengthField, &km));
    RequireOk(row->put_Value(kRoadLengthField, Variant(km.dblVal * 2)));
    RequireOk(row->Store());
    idSum += oid;
  }
  RequireOk(edit->StopEditing(VARIANT_TRUE));
  return idSum;
}

uint64_t EditDirectly(BareSqlite& database, int32_t rows) {
  const auto reading = database.Prepare("SELECT Km FROM Roads WHERE OBJECTID = ?");
  const auto writing = database.Prepare("UPDATE Roads SET Km = ? WHERE OBJECTID = ?");
  sqlite3_stmt* read = reading.get();
  sqlite3_stmt* write = writing.get();
  database.Execute("BEGIN");
  uint64_t idSum = 0;
  for (int64_t oid = 1; oid <= rows; ++oid) {
    sqlite3_bind_int64(read, 1, oid);
    Require(sqlite3_step(read) == SQLITE_ROW, "every road is there");
    sqlite3_bind_double(write, 1, sqlite3_column_double(read, 0) * 2);
    sqlite3_reset(read);
    sqlite3_bind_int64(write, 2, oid);
    database.Run(write);
    idSum += oid;
  }
  database.Execute("COMMIT");
  return idSum;
}

std::string Lengths(BareSqlite& database) { return database.Query("SELECT sum(Km) FROM Roads"); }

constexpr int32_t kMillion = 1'000'000;

const bool kSessionEdit = RegisterComparison("session-edit", 3.5, [](Comparison& run) {
  Roads ours(kMillion);
  TempWorkspace theirs;
  CreateRoads(theirs, kObjectClass);
  theirs.Close();
  BareSqlite database(ToUtf8(theirs.Path()));
  UseOurSettings(database);
  FillRoads(database, kMillion);

  // The sides take turns, and each keeps its best round: a burst of other work on the machine
  // then slows one round of one side, not the figure. Every round doubles every length again, on
  // both sides alike.
  for (int round = 0; round < 3; ++round) {
    run.Ours([&] { return EditInSession(ours.workspace, ours.table, kMillion); });
    run.Yardstick([&] { return EditDirectly(database, kMillion); });
  }
  const double peak = PeakMegabytes();
  run.Note("peak " + std::to_string(static_cast<int>(peak)) + " MB");
  Require(peak < 200, "the session stays within 200 MB");
  BareSqlite stored(ToUtf8(ours.workspace.Path()));
  Require(Lengths(stored) == Lengths(database), "both sides stored the same lengths");
});

// The yardstick is our own session on a tenth of the rows: a row costs the same however many the
// session has changed before it.
const bool kSessionGrowth = RegisterComparison("session-growth", 1.3, [](Comparison& run) {
  constexpr int32_t kTenth = kMillion / 10;
  Roads large(kMillion);
  Roads small(kTenth);
  const auto written = [](uint64_t idSum, int32_t rows) {
    return idSum == static_cast<uint64_t>(rows) * (rows + 1) / 2 ? 1u : 0u;
  };
  run.Ours([&] { return written(EditInSession(large.workspace, large.table, kMillion), kMillion); },
           kMillion);
  run.Yardstick(
      [&] { return written(EditInSession(small.workspace, small.table, kTenth), kTenth); }, kTenth);
});

}  // namespace
}  // namespace morvath
