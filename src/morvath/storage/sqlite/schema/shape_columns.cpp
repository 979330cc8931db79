/*
 * Keeps one record for each feature class in a table of its own, keyed by the class's table name.
 * Only writing a record creates that table; reads and changes first ask whether it exists and
 * treat its absence as having no records. The changes share one helper that runs a statement whose
 * last parameter is the table name. Extents pass through one binding function, so that an empty
 * one is nulls wherever it is stored.
 */
#include "morvath/storage/sqlite/schema/shape_columns.h"

#include <cmath>
#include <string>

#include "morvath/platform/sqlite/statement.h"

namespace morvath::sqlite {
namespace {

// NOCASE on the key makes every comparison with TableName ignore the case of ASCII letters, so a
// record written for "ROADS" replaces that of "Roads". Only the four bounds may be null.
constexpr std::string_view kCreateTable =
    "CREATE TABLE IF NOT EXISTS KIV_ShapeColumns (TableName TEXT PRIMARY KEY COLLATE NOCASE NOT "
    "NULL, ShapeField TEXT NOT NULL, GeometryType INTEGER NOT NULL, HasZ INTEGER NOT NULL, HasM "
    "INTEGER NOT NULL, SRID INTEGER NOT NULL, MinX REAL, MinY REAL, MaxX REAL, MaxY REAL)";
// Looked up by name in the schema that SQLite holds, which a search of sqlite_schema is not: that
// would take longer with every table in the file, for each class opened.
constexpr std::string_view kHasTable =
    "SELECT count(*) > 0 FROM pragma_table_info('KIV_ShapeColumns')";

/// An empty extent is stored as nulls.
void BindExtent(Statement& statement, int first, const WKSEnvelope& extent) {
  // The order must match that of the columns in each statement: with `first` at 7, the parameters
  // 7 to 10 take MinX, MinY, MaxX and MaxY.
  const double bounds[] = {extent.XMin, extent.YMin, extent.XMax, extent.YMax};
  for (int i = 0; i < 4; ++i) {
    if (extent.IsEmpty() || std::isnan(bounds[i])) {
      statement.BindNull(first + i);
    } else {
      statement.BindReal(first + i, bounds[i]);
    }
  }
}

HRESULT HasTable(Database& database, bool& has) {
  int64_t count = 0;
  RETURN_IF_FAILED(database.QueryInteger(kHasTable, count));
  has = count > 0;
  return S_OK;
}

/// Runs `sql`, whose last parameter is the table's name, when there are records at all.
template <class Bind>
HRESULT ChangeRecord(Database& database, std::string_view sql, TextView table, Bind bind) {
  bool has = false;
  RETURN_IF_FAILED(HasTable(database, has));
  // Without the table there is nothing to change, and SQLite would refuse to prepare the
  // statement.
  if (!has) return S_OK;
  Statement statement;
  RETURN_IF_FAILED(database.Prepare(sql, statement));
  // `bind` sets the parameters before the name and returns the number of the name's own: 1 for a
  // delete, 2 after one new value, 5 after an extent.
  const int last = bind(statement);
  const std::string name = ToUtf8(table);
  statement.BindText(last, name);
  return statement.Run();
}

}  // namespace

// A record that the table already has is replaced whole, its stored extent included.
HRESULT WriteShapeColumn(Database& database, const ShapeColumn& column) {
  RETURN_IF_FAILED(database.Execute(kCreateTable));
  Statement insert;
  RETURN_IF_FAILED(database.Prepare(
      "INSERT OR REPLACE INTO KIV_ShapeColumns (TableName, ShapeField, GeometryType, HasZ, HasM, "
      "SRID, MinX, MinY, MaxX, MaxY) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      insert));
  const std::string table = ToUtf8(column.table);
  const std::string field = ToUtf8(column.field);
  insert.BindText(1, table);
  insert.BindText(2, field);
  insert.BindInteger(3, column.type);
  insert.BindInteger(4, column.hasZ);
  insert.BindInteger(5, column.hasM);
  insert.BindInteger(6, column.spatialReferenceId);
  BindExtent(insert, 7, column.extent);
  return insert.Run();
}

HRESULT ReadShapeColumn(Database& database, TextView table, ShapeColumn& column) {
  bool has = false;
  RETURN_IF_FAILED(HasTable(database, has));
  if (!has) return S_FALSE;
  Statement select;
  RETURN_IF_FAILED(database.Prepare(
      "SELECT ShapeField, GeometryType, HasZ, HasM, SRID, MinX, MinY, MaxX, MaxY FROM "
      "KIV_ShapeColumns WHERE TableName = ?",
      select));
  const std::string name = ToUtf8(table);
  select.BindText(1, name);
  const HRESULT found = select.Step();
  // No record comes back as S_FALSE, like a missing table, and `column` is still as the caller
  // passed it.
  if (found != S_OK) return found;
  // The name as the caller spelled it, which may differ in case from the one in the record.
  column.table = table;
  column.field = FromUtf8(select.Column(0).Text());
  column.type = static_cast<qeltGeometryType>(select.Column(1).Integer());
  column.hasZ = select.Column(2).Integer() != 0;
  column.hasM = select.Column(3).Integer() != 0;
  column.spatialReferenceId = static_cast<int32_t>(select.Column(4).Integer());
  column.extent.SetEmpty();
  // MinX stands for all four bounds, since an empty extent is stored with every one of them null.
  if (!select.Column(5).IsNull()) {
    column.extent = {select.Column(5).Real(), select.Column(6).Real(), select.Column(7).Real(),
                     select.Column(8).Real()};
  }
  return S_OK;
}

HRESULT RenameShapeColumn(Database& database, TextView oldTable, TextView newTable) {
  const std::string newName = ToUtf8(newTable);
  return ChangeRecord(database, "UPDATE KIV_ShapeColumns SET TableName = ? WHERE TableName = ?",
                      oldTable, [&](Statement& statement) {
                        // The new name comes first in the SQL, so the old one, which picks the
                        // record, is parameter 2.
                        statement.BindText(1, newName);
                        return 2;
                      });
}

HRESULT DeleteShapeColumn(Database& database, TextView table) {
  return ChangeRecord(database, "DELETE FROM KIV_ShapeColumns WHERE TableName = ?", table,
                      [](Statement&) { return 1; });
}

// Only the id changes; the extent in the record keeps its numbers.
HRESULT StoreShapeReference(Database& database, TextView table, int32_t spatialReferenceId) {
  return ChangeRecord(database, "UPDATE KIV_ShapeColumns SET SRID = ? WHERE TableName = ?", table,
                      [&](Statement& statement) {
                        statement.BindInteger(1, spatialReferenceId);
                        return 2;
                      });
}

// Replaces the bounds outright, so unlike `WidenShapeExtent` it can shrink the extent or empty it.
HRESULT StoreShapeExtent(Database& database, TextView table, const WKSEnvelope& extent) {
  return ChangeRecord(
      database,
      "UPDATE KIV_ShapeColumns SET MinX = ?, MinY = ?, MaxX = ?, MaxY = ? WHERE TableName = ?",
      table, [&](Statement& statement) {
        BindExtent(statement, 1, extent);
        return 5;
      });
}

HRESULT WidenShapeExtent(Database& database, TextView table, const WKSEnvelope& extent) {
  if (extent.IsEmpty()) return S_OK;
  // The bounds are compared inside the UPDATE, so they meet what the record holds at that moment,
  // not a value read earlier. SQLite's two-argument min and max give null if either side is null,
  // hence the coalesce both ways: a stored null and a new 5 give min(5, 5) = 5, and a stored 2
  // gives min(2, 5) = 2. A numbered parameter is bound once however often it appears.
  return ChangeRecord(
      database,
      "UPDATE KIV_ShapeColumns SET MinX = min(coalesce(MinX, ?1), coalesce(?1, MinX)), "
      "MinY = min(coalesce(MinY, ?2), coalesce(?2, MinY)), "
      "MaxX = max(coalesce(MaxX, ?3), coalesce(?3, MaxX)), "
      "MaxY = max(coalesce(MaxY, ?4), coalesce(?4, MaxY)) WHERE TableName = ?5",
      table, [&](Statement& statement) {
        BindExtent(statement, 1, extent);
        return 5;
      });
}

}  // namespace morvath::sqlite
