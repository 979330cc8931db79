/*
 * Times a full scan of a million points, stored as a shapefile with its dBASE table, against the
 * same scan of one SQLite table. A single loop writes each record to both stores, and the
 * shapefile pair is then reopened for the scans. Each scan folds every column of every row into a
 * digest, and the comparison fails when two digests differ, so both scans must add up the same
 * values with the same rounding.
 */
#include <sqlite3.h>

#include <cstring>
#include <string>

#include "morvath/formats/dbase/dbase_table.h"
#include "morvath/formats/shapefile/shape_file.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/temp_folder.h"

namespace morvath {
namespace {

constexpr int32_t kRecords = 1'000'000;

// The coordinates follow a four-byte type, where a double may be misaligned, so they are copied
// out. Record 3 holds 1.5 and 6.0, and its sum of 7.5 counts as 7.
uint64_t DigestOfPoint(const void* shape) {
  double xy[2];
  std::memcpy(xy, static_cast<const uint8_t*>(shape) + sizeof(int32_t), sizeof xy);
  return static_cast<uint64_t>(xy[0] + xy[1]);
}

void Fill(ShpFile& shapes, DBase& table, BareSqlite& database) {
  Require(shapes.Create(1, nullptr) && table.Create() &&
              table.AddColumn(u"CODE", DBase::kNumeric, 9, 0) &&
              table.AddColumn(u"LANES", DBase::kNumeric, 5, 0) &&
              table.AddColumn(u"HEIGHT", DBase::kNumeric, 12, 2) &&
              table.AddColumn(u"NAME", DBase::kText, 16, 0) &&
              table.AddColumn(u"KIND", DBase::kText, 8, 0) && table.Open(false, false),
          "creating the shapefile");
  // One transaction spans all the inserts; without it SQLite would commit each row separately.
  database.Execute("CREATE TABLE t (shape, code, lanes, height, name, kind); BEGIN");
  const auto insert = database.Prepare("INSERT INTO t VALUES (?, ?, ?, ?, ?, 'road')");

  for (int32_t i = 0; i < kRecords; ++i) {
    ByteWriter point;
    point.Write<int32_t>(1);
    point.WriteArray(std::array{i * 0.5, i * 2.0});
    const std::string name = "Street " + std::to_string(i);
    Require(shapes.InsertRecord(point.Bytes().data(), point.Size()) && table.AddRecord() &&
                table.SetFieldInteger(0, i) && table.SetFieldInteger(1, i % 7) &&
                table.SetFieldDouble(2, i * 0.25) && table.SetFieldString(3, FromUtf8(name)) &&
                table.SetFieldString(4, u"road"),
            "writing a record");

    // SQLITE_STATIC leaves the bytes uncopied, so point and name must live until Run returns. Each
    // pass binds all five parameters anew before the statement runs again.
    sqlite3_bind_blob(insert.get(), 1, point.Bytes().data(), point.Size(), SQLITE_STATIC);
    sqlite3_bind_int(insert.get(), 2, i);
    sqlite3_bind_int(insert.get(), 3, i % 7);
    sqlite3_bind_double(insert.get(), 4, i * 0.25);
    sqlite3_bind_text(insert.get(), 5, name.data(), name.size(), SQLITE_STATIC);
    database.Run(insert.get());
  }
  database.Execute("COMMIT");
  Require(shapes.Open(true, false) && table.Open(true, false), "reopening the shapefile");
}

uint64_t ScanShapefile(ShpFile& shapes, DBase& table) {
  uint64_t digest = 0;
  Variant values[5];
  for (int32_t i = 0, length; i < shapes.GetNumRecs(); ++i) {
    const uint8_t* shape = shapes.ReadRecord(i, &length);
    // Stopping with 0 can't pass for a short scan, since it differs from the digest of the filled
    // table.
    if (!shape || !table.MoveTo(i)) return 0;
    for (int32_t field = 0; field < 5; ++field) table.GetValue(field, values[field]);
    // Record 3 adds 7 for the point, 3 for the code, 3 for the lanes, 0 for a height of 0.75, 8
    // for "Street 3" and 4 for "road": 25 in all.
    digest += DigestOfPoint(shape) + values[0].lVal + values[1].lVal +
              static_cast<uint64_t>(values[2].dblVal) + TextOf(values[3]).size() +
              TextOf(values[4]).size();
  }
  return digest;
}

uint64_t ScanSqlite(BareSqlite& database) {
  uint64_t digest = 0;
  const auto select = database.Prepare("SELECT * FROM t");
  for (sqlite3_stmt* row = select.get(); sqlite3_step(row) == SQLITE_ROW;) {
    // These are lengths in bytes; they equal the text sizes of the other scan because the names
    // are plain ASCII.
    digest += DigestOfPoint(sqlite3_column_blob(row, 0)) + sqlite3_column_int(row, 1) +
              sqlite3_column_int(row, 2) + static_cast<uint64_t>(sqlite3_column_double(row, 3)) +
              sqlite3_column_bytes(row, 4) + sqlite3_column_bytes(row, 5);
  }
  return digest;
}

const bool kScan = RegisterComparison("shapefile-scan", 2.0, [](Comparison& run) {
  // Declared first, the folder is destroyed last, after the files and the database in it.
  const TempFolder folder;
  ShpFile shapes(folder / u"roads.shp");
  DBase table(folder / u"roads.dbf");
  BareSqlite database(ToUtf8(folder / u"roads.sqlite"));
  Fill(shapes, table, database);
  for (int round = 0; round < 3; ++round) {
    run.Ours([&] { return ScanShapefile(shapes, table); });
    run.Yardstick([&] { return ScanSqlite(database); });
  }
});

}  // namespace
}  // namespace morvath
