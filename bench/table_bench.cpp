// A million rows of five attributes, against SQLite called directly with the same settings.

#include <string>

#include "morvath/core/cursors/for_each_row.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int32_t kRows = 1'000'000;
constexpr int kRounds = 3;
// The object ID and the five attributes, which sizes the array of values in ScanByCursor.
constexpr int32_t kValuesPerRow = 6;
/// Little more than SQLite's page cache.
constexpr double kMostGrowthInMegabytes = 48;

constexpr DATE kFirstDay = 40000;
// A DATE counts days from midnight of 30 December 1899, which is this Julian day. Day 40000 is
// therefore stored as 2455018.5.
constexpr double kJulianDayOfDateZero = 2415018.5;
const std::string kNames[] = {"High Street", "Station Road", "Rue de l'Église", "Mill Lane"};

// The order of the fields fixes the indexes 1 to 5 that the cursor code uses and the columns that
// SELECT * returns.
ITablePtr CreateRoads(const TempWorkspace& workspace) {
  return workspace.CreateTable(
      u"Roads",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Code", qeltFieldTypeInteger),
       MakeField(u"Lanes", qeltFieldTypeSmallInteger), MakeField(u"Km", qeltFieldTypeDouble),
       MakeField(u"Name", qeltFieldTypeString, {.length = 40}),
       MakeField(u"Built", qeltFieldTypeDate)});
}

uint64_t InsertByCursor(ITable* table) {
  // The names are converted from UTF-8 four times here instead of once for each row inside the
  // timed loop.
  std::vector<Variant> names;
  for (const std::string& name : kNames) names.emplace_back(FromUtf8(name));
  IRowBufferPtr buffer;
  ICursorPtr cursor;
  // One buffer serves every row. Each pass sets all five attributes again, so nothing carries over
  // from the row before.
  RequireOk(table->CreateRowBuffer(&buffer));
  RequireOk(table->Insert(VARIANT_TRUE, &cursor));
  uint64_t idSum = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    buffer->put_Value(1, Variant(i));
    buffer->put_Value(2, Variant(static_cast<int16_t>(i % 7)));
    buffer->put_Value(3, Variant(i * 0.25));
    buffer->put_Value(4, names[i % names.size()]);
    buffer->put_Value(5, Variant::Date(kFirstDay + i % 5000));
    Variant id;
    RequireOk(cursor->InsertRow(buffer, &id));
    // With ids running from 1 to 1,000,000 the sum is 500,000,500,000, too large for 32 bits.
    idSum += id.lVal;
  }
  // Rows may still be waiting in the cursor, so the sum is returned only once the flush has
  // succeeded.
  RequireOk(cursor->Flush());
  return idSum;
}

// Binds the same values as InsertByCursor, row for row, and returns the same sum of ids. The date
// is shifted to a Julian day here, as no library code does it on this path.
uint64_t InsertDirectly(BareSqlite& database) {
  const auto statement = database.Prepare("INSERT INTO Roads VALUES (NULL, ?, ?, ?, ?, ?)");
  sqlite3_stmt* insert = statement.get();
  database.Execute("BEGIN");
  uint64_t idSum = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    const std::string& name = kNames[i % std::size(kNames)];
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_int(insert, 2, i % 7);
    sqlite3_bind_double(insert, 3, i * 0.25);
    sqlite3_bind_text(insert, 4, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_double(insert, 5, kJulianDayOfDateZero + kFirstDay + i % 5000);
    database.Run(insert);
    idSum += sqlite3_last_insert_rowid(database.Handle());
  }
  database.Execute("COMMIT");
  return idSum;
}

uint64_t ScanByCursor(ITable* table) {
  ICursorPtr cursor;
  RequireOk(table->Search(nullptr, VARIANT_TRUE, &cursor));
  uint64_t digest = 0;
  RequireOk(ForEachRow(cursor, [&](IRow* row) {
    Variant values[kValuesPerRow];
    for (int32_t i = 0; i < kValuesPerRow; ++i) row->get_Value(i, &values[i]);
    // The first row adds 1 + 0 + 0 + 72 for the "H" + 40000 = 40073. Length and date are added
    // before the cast drops the fraction, and ScanDirectly must do the same to agree. The names
    // begin with ASCII letters, so the first UTF-16 unit equals the first UTF-8 byte.
    digest += values[0].lVal + values[1].lVal + values[2].iVal + TextOf(values[4])[0] +
              static_cast<uint64_t>(values[3].dblVal + values[5].date);
  }));
  return digest;
}

uint64_t ScanDirectly(BareSqlite& database) {
  const auto statement = database.Prepare("SELECT * FROM Roads");
  sqlite3_stmt* row = statement.get();
  uint64_t digest = 0;
  while (sqlite3_step(row) == SQLITE_ROW) {
    // Undoes the shift to Julian days, so that the digest is built from the same DATE that the
    // cursor returns.
    const DATE built = sqlite3_column_double(row, 5) - kJulianDayOfDateZero;
    digest += sqlite3_column_int(row, 0) + sqlite3_column_int(row, 1) + sqlite3_column_int(row, 2) +
              sqlite3_column_text(row, 4)[0] +
              static_cast<uint64_t>(sqlite3_column_double(row, 3) + built);
  }
  return digest;
}

const bool kInsert = RegisterComparison("table-insert", 1.2, [](Comparison& run) {
  // Taken once, ahead of all rounds. A peak never falls, so the check below measures growth since
  // this point, including earlier rounds.
  const double before = PeakMegabytes();
  for (int round = 0; round < kRounds; ++round) {
    uint64_t ourRows = 0;
    {
      // The scope ends the library's workspace and table before the yardstick makes its own; only
      // the digest of the stored rows outlives it.
      const TempWorkspace workspace;
      const ITablePtr table = CreateRoads(workspace);
      run.Ours([&] { return InsertByCursor(table); });
      BareSqlite stored(ToUtf8(workspace.Path()));
      ourRows = ScanDirectly(stored);
    }
    Require(PeakMegabytes() - before < kMostGrowthInMegabytes, "memory stays flat");

    TempWorkspace workspace;
    CreateRoads(workspace);
    // The library lets go of the file before SQLite opens it for the direct inserts.
    workspace.Close();
    BareSqlite database(ToUtf8(workspace.Path()));
    UseOurSettings(database);
    run.Yardstick([&] { return InsertDirectly(database); });
    // The ids alone are the timed answer; the rows themselves must be the same too.
    Require(ScanDirectly(database) == ourRows, "both sides stored the same rows");
  }
});

const bool kScan = RegisterComparison("table-scan", 1.5, [](Comparison& run) {
  const TempWorkspace workspace;
  const ITablePtr table = CreateRoads(workspace);
  InsertByCursor(table);
  BareSqlite database(ToUtf8(workspace.Path()));
  UseOurSettings(database);
  // Measured after the table is filled, so the memory that the inserts needed does not count as
  // growth of the scans.
  const double before = PeakMegabytes();
  for (int round = 0; round < kRounds; ++round) {
    run.Ours([&] { return ScanByCursor(table); });
    run.Yardstick([&] { return ScanDirectly(database); });
  }
  Require(PeakMegabytes() - before < kMostGrowthInMegabytes, "memory stays flat");
});

}  // namespace
}  // namespace morvath
