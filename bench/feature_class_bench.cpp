// A million points in a feature class, against SQLite called directly keeping the same R*Tree.
// The scan reads every point's blob, which the yardstick stores as its two coordinates.

#include <cmath>
#include <cstring>
#include <string>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/rows/feature.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

// Stores a grid of a million points through the library's cursors and through bare SQLite
// statements, then reads them back by window and in full. Both sides take their points and windows
// from the same small functions, and each timed function returns a sum of ids or a digest of what
// it read, so their work can be compared. The insert comparison starts from empty tables in each
// round, while the two reading comparisons fill a StoredWells once and then only read it.
constexpr int32_t kSide = 1'000;
constexpr int32_t kPoints = kSide * kSide;
constexpr int32_t kWindows = 1'000;
/// A window of this side holds about a hundred points.
constexpr double kWindowSide = 10;
constexpr int kRounds = 3;

/// The points lie on a grid, each in the middle of its cell.
double XOf(int32_t i) { return i % kSide + 0.5; }
// The integer division gives the row of the grid and the remainder above gives the column: point
// 2345 lies at x = 345.5, y = 2.5.
double YOf(int32_t i) { return i / kSide + 0.5; }

// The remainder keeps the lower corner at 979.25 or less, so a window ends by 989.25 and stays
// inside the grid. Window 30 starts at x = 1110 % 980 + 0.25 = 130.25 and y = 2730 % 980 + 0.25 =
// 770.25. The quarter keeps its edges away from the points, which lie at halves, so each window
// holds exactly 10 by 10 points and none depends on how an edge is treated.
WKSEnvelope Window(int32_t number) {
  const double x = (number * 37) % (kSide - 20) + 0.25;
  const double y = (number * 91) % (kSide - 20) + 0.25;
  return {x, y, x + kWindowSide, y + kWindowSide};
}

// The point (345.5, 2.5) gives 345 * 7 + 2 = 2417. Callers add these values up, so the order in
// which rows arrive does not matter. Coordinates must not be negative, as they are cast to an
// unsigned type.
uint64_t DigestOf(double x, double y) {
  return static_cast<uint64_t>(std::floor(x)) * 7 + static_cast<uint64_t>(std::floor(y));
}

// Depth stands second in this list, and InsertByCursor and ScanByCursor address it by the literal
// position 1, so a field put before it would break both.
IFeatureClassPtr CreateWells(const TempWorkspace& workspace) {
  IFeatureClassPtr wells;
  RequireOk(workspace.Features()->CreateFeatureClass(
      u"Wells",
      MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"Depth", qeltFieldTypeInteger),
                  MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(32633))}),
      nullptr, nullptr, qeltFTSimple, u"Shape", {}, &wells));
  return wells;
}

// One point and one buffer are reused for all rows, with new coordinates, depth and shape set
// before each insert. The flush comes inside the function, so writing out what the cursor still
// holds is part of the work.
uint64_t InsertByCursor(IFeatureClass* wells) {
  IFeatureBufferPtr buffer;
  IFeatureCursorPtr cursor;
  RequireOk(wells->CreateFeatureBuffer(&buffer));
  RequireOk(wells->Insert(VARIANT_TRUE, &cursor));
  const IPointPtr point = MakePoint(0, 0, MakeSpatialReference(32633));
  uint64_t idSum = 0;
  for (int32_t i = 0; i < kPoints; ++i) {
    point->PutCoords(XOf(i), YOf(i));
    buffer->put_Value(1, Variant(i % 50));
    RequireOk(buffer->putref_Shape(point));
    Variant id;
    RequireOk(cursor->InsertFeature(buffer, &id));
    idSum += id.lVal;
  }
  RequireOk(cursor->Flush());
  return idSum;
}

/// The yardstick's table: the same columns and tree, and a shape of two doubles.
void CreateDirectly(BareSqlite& database) {
  // The tree takes its bounds in pairs by axis, unlike WKSEnvelope, which holds both minima first.
  database.Execute(
      "CREATE TABLE Wells (OBJECTID INTEGER PRIMARY KEY AUTOINCREMENT, Depth INTEGER, Shape BLOB); "
      "CREATE VIRTUAL TABLE \"Wells$shapes\" USING rtree(id, minx, maxx, miny, maxy)");
}

uint64_t InsertDirectly(BareSqlite& database) {
  const auto row = database.Prepare("INSERT INTO Wells VALUES (NULL, ?, ?)");
  const auto extent = database.Prepare("INSERT INTO \"Wells$shapes\" VALUES (?, ?, ?, ?, ?)");
  database.Execute("BEGIN");
  // A new table numbers its rows from 1, so the ids add up to 500,000,500,000, too much for 32
  // bits.
  uint64_t idSum = 0;
  for (int32_t i = 0; i < kPoints; ++i) {
    const double xy[] = {XOf(i), YOf(i)};
    sqlite3_bind_int(row.get(), 1, i % 50);
    // SQLITE_STATIC makes no copy, so xy must live unchanged until the statement has run, as it
    // does within this pass.
    sqlite3_bind_blob(row.get(), 2, xy, sizeof xy, SQLITE_STATIC);
    database.Run(row.get());
    // Read before the insert into the tree, which can itself change the last rowid. The shared id
    // is what links a tree entry to its row in QueryDirectly.
    const int64_t id = sqlite3_last_insert_rowid(database.Handle());
    sqlite3_bind_int64(extent.get(), 1, id);
    // A point's box has no size, so its minimum and maximum are equal on each axis.
    sqlite3_bind_double(extent.get(), 2, xy[0]);
    sqlite3_bind_double(extent.get(), 3, xy[0]);
    sqlite3_bind_double(extent.get(), 4, xy[1]);
    sqlite3_bind_double(extent.get(), 5, xy[1]);
    database.Run(extent.get());
    idSum += id;
  }
  database.Execute("COMMIT");
  return idSum;
}

uint64_t QueryWindows(IFeatureClass* wells) {
  uint64_t digest = 0;
  for (int32_t number = 0; number < kWindows; ++number) {
    const ISpatialFilterPtr filter =
        MakeSpatialFilter(MakeEnvelope(Window(number), MakeSpatialReference(32633)),
                          qeltSpatialRelEnvelopeIntersects);
    IFeatureCursorPtr cursor;
    RequireOk(wells->Search(filter, VARIANT_TRUE, &cursor));
    IFeaturePtr feature;
    while (cursor->NextFeature(&feature) == S_OK) {
      IGeometryPtr shape;
      RequireOk(feature->get_Shape(&shape));
      double x = 0;
      double y = 0;
      RequireOk(IPointPtr(shape)->QueryCoords(&x, &y));
      digest += DigestOf(x, y);
    }
  }
  return digest;
}

uint64_t QueryDirectly(BareSqlite& database) {
  const auto query = database.Prepare(
      "SELECT Shape FROM Wells WHERE OBJECTID IN (SELECT id FROM \"Wells$shapes\" WHERE minx <= ? "
      "AND maxx >= ? AND miny <= ? AND maxy >= ?)");
  sqlite3_stmt* statement = query.get();
  uint64_t digest = 0;
  for (int32_t number = 0; number < kWindows; ++number) {
    const WKSEnvelope window = Window(number);
    // A box meets the window when it starts before the window's end and ends after its start, so
    // each maximum is bound ahead of its minimum.
    sqlite3_bind_double(statement, 1, window.XMax);
    sqlite3_bind_double(statement, 2, window.XMin);
    sqlite3_bind_double(statement, 3, window.YMax);
    sqlite3_bind_double(statement, 4, window.YMin);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      double xy[2];
      // Copied out at once, since SQLite's pointer lasts only until the next step and need not be
      // aligned for a double.
      std::memcpy(xy, sqlite3_column_blob(statement, 0), sizeof xy);
      digest += DigestOf(xy[0], xy[1]);
    }
    // A statement that has been stepped must be reset before the next window's values can be
    // bound.
    sqlite3_reset(statement);
  }
  return digest;
}

/// Every point's coordinates and depth, read through a recycling cursor.
uint64_t ScanByCursor(IFeatureClass* wells) {
  // The cursor recycles its row, so shape and depth are taken from each feature before the next is
  // fetched.
  IFeatureCursorPtr cursor;
  RequireOk(wells->Search(nullptr, VARIANT_TRUE, &cursor));
  uint64_t digest = 0;
  IFeaturePtr feature;
  while (cursor->NextFeature(&feature) == S_OK) {
    IGeometryPtr shape;
    RequireOk(feature->get_Shape(&shape));
    double x = 0;
    double y = 0;
    RequireOk(IPointPtr(shape)->QueryCoords(&x, &y));
    Variant depth;
    RequireOk(feature->get_Value(1, &depth));
    digest += DigestOf(x, y) + depth.lVal;
  }
  return digest;
}

uint64_t ScanDirectly(BareSqlite& database) {
  const auto query = database.Prepare("SELECT Depth, Shape FROM Wells");
  sqlite3_stmt* statement = query.get();
  uint64_t digest = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    double xy[2];
    std::memcpy(xy, sqlite3_column_blob(statement, 1), sizeof xy);
    digest += DigestOf(xy[0], xy[1]) + sqlite3_column_int(statement, 0);
  }
  return digest;
}

const bool kInsert = RegisterComparison("feature-insert", 1.25, [](Comparison& run) {
  for (int round = 0; round < kRounds; ++round) {
    {
      // The inner block ends our workspace before the yardstick's is made.
      const TempWorkspace workspace;
      const IFeatureClassPtr wells = CreateWells(workspace);
      run.Ours([&] { return InsertByCursor(wells); });
    }
    TempWorkspace workspace;
    // Closed first, so that SQLite opens the file on its own connection.
    workspace.Close();
    BareSqlite database(ToUtf8(workspace.Path()));
    UseOurSettings(database);
    CreateDirectly(database);
    run.Yardstick([&] { return InsertDirectly(database); });
  }
});

/// The same wells on both sides: ours in a class of the workspace, the yardstick's in a file of its
/// own with our settings.
struct StoredWells {
  // The members are initialised before this body runs, so the class and the database are already
  // open here.
  StoredWells() {
    InsertByCursor(wells);
    UseOurSettings(database);
    CreateDirectly(database);
    InsertDirectly(database);
  }

  static std::string Closed(TempWorkspace& workspace) {
    workspace.Close();
    return ToUtf8(workspace.Path());
  }

  // The order of the members matters: wells is created from ours, and database opens the path of
  // theirs after Closed has shut it. Destruction runs the other way, so each user goes before its
  // workspace.
  const TempWorkspace ours;
  const IFeatureClassPtr wells = CreateWells(ours);
  TempWorkspace theirs;
  BareSqlite database{Closed(theirs)};
};

const bool kWindowQuery = RegisterComparison("window-query", 1.3, [](Comparison& run) {
  StoredWells stored;
  const IFeatureClassPtr& wells = stored.wells;
  BareSqlite& database = stored.database;
  for (int round = 0; round < kRounds; ++round) {
    // The count passed to both sides makes the result a time per window.
    run.Ours([&] { return QueryWindows(wells); }, kWindows);
    run.Yardstick([&] { return QueryDirectly(database); }, kWindows);
  }
});

const bool kFeatureScan = RegisterComparison("feature-scan", 2.0, [](Comparison& run) {
  StoredWells stored;
  const IFeatureClassPtr& wells = stored.wells;
  BareSqlite& database = stored.database;
  for (int round = 0; round < kRounds; ++round) {
    run.Ours([&] { return ScanByCursor(wells); });
    run.Yardstick([&] { return ScanDirectly(database); });
  }
});

}  // namespace
}  // namespace morvath
