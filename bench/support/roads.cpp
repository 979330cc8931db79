/*
 * Makes the "Roads" table through the workspace and fills it through SQLite directly, as two
 * separate steps. The INSERT binds its values by position, so it depends on the column order set
 * at creation.
 */
#include "support/roads.h"

#include <iterator>
#include <string>

namespace morvath {
namespace {

const std::string kNames[] = {"High Street", "Station Road", "Rue de l'Église", "Mill Lane"};

}  // namespace

void CreateRoads(const TempWorkspace& workspace, const GUID& rowClassId) {
  workspace.CreateTable(
      u"Roads",
      {MakeOIDField(u"OBJECTID"), MakeField(u"Code", qeltFieldTypeInteger),
       MakeField(u"Lanes", qeltFieldTypeSmallInteger), MakeField(u"Km", qeltFieldTypeDouble),
       MakeField(u"Name", qeltFieldTypeString, {.length = 40})},
      rowClassId);
}

void FillRoads(BareSqlite& database, int32_t rows) {
  const auto statement = database.Prepare("INSERT INTO Roads VALUES (NULL, ?, ?, ?, ?)");
  sqlite3_stmt* insert = statement.get();
  database.Execute("BEGIN");
  for (int32_t i = 0; i < rows; ++i) {
    const std::string& name = kNames[i % std::size(kNames)];
    sqlite3_bind_int(insert, 1, i);
    sqlite3_bind_int(insert, 2, i % 7);
    sqlite3_bind_double(insert, 3, i * 0.25);
    // SQLITE_STATIC makes SQLite read the text in place without a copy, which holds because kNames
    // outlives the statement.
    sqlite3_bind_text(insert, 4, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    database.Run(insert);
  }
  database.Execute("COMMIT");
}

}  // namespace morvath
