// A million points with five attributes in an in-memory class, against a SQLite table in memory
// with prepared statements. The rows are read by a where clause, and by long lists of ids and of
// other values.

#include <string>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/workspaces.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/naming/name.h"
#include "morvath/model/naming/workspace_name.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/workspace_factory.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"
#include "support/bare_sqlite.h"
#include "support/comparison.h"

namespace morvath {
namespace {

constexpr int32_t kRows = 1'000'000;
constexpr int kRounds = 3;
constexpr DATE kFirstDay = 40000;
// Each name must begin with an ASCII letter: the scans add the first unit of the text, UTF-16 on
// one side and a UTF-8 byte on the other, and these agree only for ASCII.
const std::string kNames[] = {"High Street", "Station Road", "Rue de l'Église", "Mill Lane"};
// Both sides get this same text. It selects 71,428 rows, from code 500,006 to 999,995 in steps of
// 7.
constexpr const char* kWhere = "Code >= 500000 AND Lanes = 3";
// Gives the 100,000 ids 1, 11, 21 and so on up to 999,991.
constexpr int32_t kListedIdStep = 10;
// Gives 10,001 codes from 0 to 1,000,000; the last matches no row, as the codes end at 999,999.
constexpr int32_t kListedCodeStep = 100;

IFeatureClassPtr CreateWells(IWorkspaceFactory* factory) {
  IWorkspaceNamePtr name;
  RequireOk(factory->Create(u"", u"bench", nullptr, &name));
  IUnknownPtr opened;
  RequireOk(INamePtr(name)->Open(&opened));
  const IFeatureWorkspacePtr workspace(opened);
  // The order of the fields sets the indexes 0 to 6 that the inserts and scans use, and must stay
  // the same as the column order in CreateDirectly.
  const auto fields = MakeFields(
      {MakeOIDField(u"OBJECTID"),
       MakeGeometryField(u"SHAPE", qeltGeometryPoint, MakeSpatialReference(4326)),
       MakeField(u"Code", qeltFieldTypeInteger), MakeField(u"Lanes", qeltFieldTypeSmallInteger),
       MakeField(u"Km", qeltFieldTypeDouble),
       MakeField(u"Name", qeltFieldTypeString, {.length = 40}),
       MakeField(u"Built", qeltFieldTypeDate)});
  IFeatureClassPtr wells;
  RequireOk(workspace->CreateFeatureClass(u"Wells", fields, nullptr, nullptr, qeltFTSimple,
                                          u"SHAPE", u"", &wells));
  return wells;
}

// The sum of the new ids lets the caller compare both sides: ids 1 to 1,000,000 give
// 500,000,500,000.
uint64_t InsertByCursor(IFeatureClass* wells) {
  const ITablePtr table(wells);
  std::vector<Variant> names;
  for (const std::string& name : kNames) names.emplace_back(FromUtf8(name));
  IRowBufferPtr buffer;
  ICursorPtr cursor;
  RequireOk(table->CreateRowBuffer(&buffer));
  RequireOk(table->Insert(VARIANT_TRUE, &cursor));
  const IPointPtr point = MakePoint(0, 0);
  uint64_t idSum = 0;
  for (int32_t i = 0; i < kRows; ++i) {
    // The integer division starts a new row of points every 3600, so x runs from -180 to 179.9 and
    // y rises by 0.0005 per row. The one point is moved and put into the buffer again each time.
    point->PutCoords(-180 + (i % 3600) * 0.1, -90 + (i / 3600) * 0.0005);
    // Index 0 is left out, as the id is assigned on insert and comes back from InsertRow.
    buffer->put_Value(1, Variant(point));
    buffer->put_Value(2, Variant(i));
    // The cast makes this a 16-bit variant, in keeping with the small integer field and with the
    // iVal that the scan reads.
    buffer->put_Value(3, Variant(static_cast<int16_t>(i % 7)));
    buffer->put_Value(4, Variant(i * 0.25));
    buffer->put_Value(5, names[i % names.size()]);
    buffer->put_Value(6, Variant::Date(kFirstDay + i % 5000));
    Variant id;
    RequireOk(cursor->InsertRow(buffer, &id));
    idSum += id.lVal;
  }
  RequireOk(cursor->Flush());
  return idSum;
}

void CreateDirectly(BareSqlite& database) {
  database.Execute(
      "CREATE TABLE Wells (OBJECTID INTEGER PRIMARY KEY, SHAPE BLOB, Code INTEGER, "
      "Lanes INTEGER, Km REAL, Name TEXT, Built REAL)");
}

uint64_t InsertDirectly(BareSqlite& database) {
  const auto statement = database.Prepare("INSERT INTO Wells VALUES (NULL, ?, ?, ?, ?, ?, ?)");
  sqlite3_stmt* insert = statement.get();
  // One transaction spans all the inserts; without it SQLite would commit each row on its own.
  database.Execute("BEGIN");
  uint64_t idSum = 0;
  double xy[2];
  for (int32_t i = 0; i < kRows; ++i) {
    const std::string& name = kNames[i % std::size(kNames)];
    xy[0] = -180 + (i % 3600) * 0.1;
    xy[1] = -90 + (i / 3600) * 0.0005;
    // SQLITE_STATIC means SQLite makes no copy, so xy must stay unchanged until the row has been
    // run, and the names must outlive the statement.
    sqlite3_bind_blob(insert, 1, xy, sizeof xy, SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, i);
    sqlite3_bind_int(insert, 3, i % 7);
    sqlite3_bind_double(insert, 4, i * 0.25);
    sqlite3_bind_text(insert, 5, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_double(insert, 6, kFirstDay + i % 5000);
    database.Run(insert);
    idSum += sqlite3_last_insert_rowid(database.Handle());
  }
  database.Execute("COMMIT");
  return idSum;
}

/// An IN clause on the column that lists every `step`-th value from `first` to the number of rows.
std::string Listed(const char* column, int32_t first, int32_t step) {
  std::string clause = std::string(column) + " IN (";
  // The step must be positive or the loop never ends. With 0 and 100 the clause begins "Code IN
  // (0, 100, 200".
  for (int32_t value = first; value <= kRows; value += step) {
    if (value > first) clause += ", ";
    clause += std::to_string(value);
  }
  return clause + ")";
}

uint64_t ScanByCursor(IFeatureClass* wells, const std::string& where) {
  ICursorPtr cursor;
  RequireOk(ITablePtr(wells)->Search(MakeQueryFilter(FromUtf8(where)), VARIANT_TRUE, &cursor));
  uint64_t digest = 0;
  RequireOk(ForEachRow(cursor, [&](IRow* row) {
    Variant values[7];
    // The shape, index 1, isn't fetched, and ScanDirectly leaves its column alone as well.
    for (int32_t i : {0, 2, 3, 4, 5, 6}) row->get_Value(i, &values[i]);
    // The double and the date are added before the cast, as in ScanDirectly, so that both drop the
    // same fraction: for i = 3, 0.75 + 40003 becomes 40003. Casting each alone could give another
    // total.
    digest += values[0].lVal + values[2].lVal + values[3].iVal + TextOf(values[5])[0] +
              static_cast<uint64_t>(values[4].dblVal + values[6].date);
  }));
  return digest;
}

// The digest is a plain sum, so the two sides may return the rows in different orders and still
// agree.
uint64_t ScanDirectly(BareSqlite& database, const std::string& where) {
  const auto statement = database.Prepare("SELECT * FROM Wells WHERE " + where);
  sqlite3_stmt* row = statement.get();
  uint64_t digest = 0;
  while (sqlite3_step(row) == SQLITE_ROW) {
    digest += sqlite3_column_int(row, 0) + sqlite3_column_int(row, 2) + sqlite3_column_int(row, 3) +
              sqlite3_column_text(row, 5)[0] +
              static_cast<uint64_t>(sqlite3_column_double(row, 4) + sqlite3_column_double(row, 6));
  }
  return digest;
}

const bool kInsert = RegisterComparison("memory-insert", 1.5, [](Comparison& run) {
  const auto factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  for (int round = 0; round < kRounds; ++round) {
    uint64_t ours = 0, theirs = 0;
    {
      // The inner block lets go of the class, after the cache is emptied, before the SQLite side
      // starts, so the two sets of rows needn't be held at once.
      const IFeatureClassPtr wells = CreateWells(factory);
      run.Ours([&] { return ours = InsertByCursor(wells); });
      RequireOk(IWorkspaceFactoryImplPtr(factory)->RemoveAllFromCache());
    }
    // A new database each round starts empty, so its ids begin at 1 again and the sums can match.
    BareSqlite database(":memory:");
    CreateDirectly(database);
    run.Yardstick([&] { return theirs = InsertDirectly(database); });
    Require(ours == theirs, "both sides gave the same ids");
  }
});

/// Reads the rows that `where` selects, from the same rows in both.
void CompareScans(Comparison& run, const std::string& where) {
  const auto factory = CreateObject<IWorkspaceFactory>(kInMemoryWorkspaceFactoryClass);
  const IFeatureClassPtr wells = CreateWells(factory);
  // Both stores are filled before the rounds, outside the timed lambdas, so only the reading is
  // measured.
  InsertByCursor(wells);
  BareSqlite database(":memory:");
  CreateDirectly(database);
  InsertDirectly(database);
  for (int round = 0; round < kRounds; ++round) {
    uint64_t ours = 0, theirs = 0;
    run.Ours([&] { return ours = ScanByCursor(wells, where); });
    run.Yardstick([&] { return theirs = ScanDirectly(database, where); });
    // Differing digests mean the sides read different rows or values, and their times would not be
    // comparable.
    Require(ours == theirs, "both sides selected the same rows");
  }
  RequireOk(IWorkspaceFactoryImplPtr(factory)->RemoveAllFromCache());
}

const bool kScan =
    RegisterComparison("memory-scan", 1.3, [](Comparison& run) { CompareScans(run, kWhere); });

// The clause is built once, but both sides take it as text in every round, so handling the long
// list is part of the time.
const bool kIdList = RegisterComparison("memory-id-list", 2.0, [](Comparison& run) {
  CompareScans(run, Listed("OBJECTID", 1, kListedIdStep));
});

const bool kValueList = RegisterComparison("memory-value-list", 2.0, [](Comparison& run) {
  CompareScans(run, Listed("Code", 0, kListedCodeStep));
});

}  // namespace
}  // namespace morvath
