/*
 * Copies a staged route table into a second table of the same SQLite store and adds the M of each
 * route's first and last vertex. CreateIntermediateRouteTable makes and empties the target,
 * CopyRoutes fills it inside a transaction, and a failed fill makes the former drop the table
 * again. The target repeats the column order of the source, so one zero-based index serves for
 * reading a value, binding it and looking up how to copy it.
 */
#include "morvath/quality/utilities/route_measures_table.h"

#include "morvath/core/names/server_names.h"
#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/model/errors/sql.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/store/local_store.h"

namespace morvath::VettorUtilities {
namespace {

/// The staged shape: the data manager stages objectid, the global id, four bounds and the
/// geometry type before it.
constexpr int32_t kShapeColumn = 7;

// How CopyColumn moves a value between the cursors. The shape is not copied this way; CopyRoutes
// binds it as a blob.
enum class Copy { kInteger, kReal, kText, kNothing };

// Matches whole type names except for varchar, which is matched by its start because a length may
// follow: "varchar(38)" gives kText. A type that is not listed gives kNothing, and CopyColumn then
// binds NULL.
Copy CopyOf(TextView declaredType) {
  if (EqualsNoCase(declaredType, u"integer") || EqualsNoCase(declaredType, u"smallint")) {
    return Copy::kInteger;
  }
  if (EqualsNoCase(declaredType, u"real")) return Copy::kReal;
  if (StartsWithNoCase(declaredType, u"varchar") || EqualsNoCase(declaredType, u"text") ||
      EqualsNoCase(declaredType, u"globalid")) {
    return Copy::kText;
  }
  return Copy::kNothing;
}

// Names become part of the SQL text, since SQLite takes bound parameters for values but not for
// identifiers.
String Quoted(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

/// The M of a route's first and last vertex.
HRESULT MeasuresOf(const BlobBuffer& shape, double& first, double& last) {
  // The staged bytes are imported into a polyline, which can then be asked for its end points and
  // their M.
  const IPolylinePtr line = CreateEmptyPolyline();
  if (!line) return E_FAIL;
  int32_t read = shape.Size();
  RETURN_IF_FAILED(IShapeBufferPtr(line)->ImportFromShape(kShapeImportDefault, shape.Size(),
                                                          shape.Bytes(), &read));
  IPointPtr from, to;
  RETURN_IF_FAILED(line->get_FromPoint(&from));
  RETURN_IF_FAILED(line->get_ToPoint(&to));
  if (!from || !to) return E_FAIL;
  RETURN_IF_FAILED(from->get_M(&first));
  return to->get_M(&last);
}

HRESULT CopyColumn(VettorSelectCursor& rows, VettorInsertCursor& insert, int32_t column,
                   Copy copy) {
  VettorColumnType type = VettorColumnType::kNull;
  // In SQLite a value's type belongs to the row and not to the column, so it is asked for each
  // value. A NULL is bound as NULL before a typed read could turn it into 0 or empty text.
  RETURN_IF_FAILED(rows.GetColumnType(column, &type));
  if (copy == Copy::kNothing || type == VettorColumnType::kNull) return insert.BindNull(column);
  switch (copy) {
    case Copy::kInteger: {
      int64_t value = 0;
      RETURN_IF_FAILED(rows.GetInteger64(column, &value));
      return insert.BindInteger64(column, value);
    }
    case Copy::kReal: {
      double value = 0;
      RETURN_IF_FAILED(rows.GetDouble(column, &value));
      return insert.BindDouble(column, value);
    }
    default: {
      BString text;
      RETURN_IF_FAILED(rows.GetString(column, &text));
      const String value(text.View());
      return insert.BindString(column, value.c_str());
    }
  }
}

/// Copies the staged rows into the table, which exists and is empty, in one transaction.
HRESULT CopyRoutes(VettorSQLiteWrapper& store, TextView routeTable, TextView target,
                   const std::vector<std::pair<String, String>>& fields) {
  // The columns are listed by name in the order of the fields, which makes column i of the select
  // the same as fields[i] and copies[i].
  String columns;
  for (const auto& [name, type] : fields) {
    if (!columns.empty()) columns += u",";
    columns += Quoted(name);
  }
  std::shared_ptr<VettorSelectCursor> rows;
  RETURN_IF_FAILED(store.Select(u"select " + columns + u" from " + Quoted(routeTable), rows));
  std::shared_ptr<VettorInsertCursor> insert;
  RETURN_IF_FAILED(store.CreateInsertCursor(target, insert));
  RETURN_IF_FAILED(store.BeginTransaction());
  std::vector<Copy> copies;
  for (const auto& [name, type] : fields) copies.push_back(CopyOf(type));
  // The measures follow the copied columns: with 10 fields, 0 to 9 are copies, 10 is
  // RouteFromMeasure and 11 RouteToMeasure. Extra columns come after these and are not bound.
  const auto count = static_cast<int32_t>(fields.size());
  HRESULT stepped;
  while ((stepped = rows->Next()) == S_OK) {
    BlobBufferPtr shape;
    RETURN_IF_FAILED(rows->GetBlob(kShapeColumn, shape));
    RETURN_IF_FAILED(insert->BindBlob(kShapeColumn, shape));
    double first = 0, last = 0;
    RETURN_IF_FAILED(MeasuresOf(*shape, first, last));
    RETURN_IF_FAILED(insert->BindDouble(count, first));
    RETURN_IF_FAILED(insert->BindDouble(count + 1, last));
    for (int32_t i = 0; i < count; ++i) {
      if (i != kShapeColumn) RETURN_IF_FAILED(CopyColumn(*rows, *insert, i, copies[i]));
    }
    RETURN_IF_FAILED(insert->InsertRow());
  }
  // The loop ends on anything but S_OK; a success code means that the rows ran out, and a failure
  // must not be committed as a complete copy.
  if (FAILED(stepped)) return kErrorStatementFailed;
  return store.CommitTransaction();
}

}  // namespace

String IntermediateRouteTableName(TextView routeTable) {
  return KivCoreUtil::GetUnQualifiedNameForServer(routeTable) + u"_withMValues";
}

HRESULT CreateIntermediateRouteTable(TextView databasePath, TextView routeTable,
                                     std::vector<std::pair<String, String>> extraColumns) {
  const String target = IntermediateRouteTableName(routeTable);
  VettorSQLiteWrapper store;
  RETURN_IF_FAILED(store.OpenDatabase(databasePath));
  std::vector<std::pair<String, String>> fields;
  RETURN_IF_FAILED(store.GetFields(routeTable, fields));
  // The shape is read at index 7, so the table needs at least eight columns.
  if (fields.size() <= kShapeColumn) return kErrorStatementFailed;

  String create = u"create table if not exists " + Quoted(target) + u"(";
  // Each source column brings its own trailing comma, so the measures can follow directly; the
  // extra columns bring a leading one instead.
  for (const auto& [name, type] : fields) create += Quoted(name) + u" " + type + u",";
  create += u"RouteFromMeasure REAL,RouteToMeasure REAL";
  for (const auto& [name, type] : extraColumns) create += u"," + Quoted(name) + u" " + type;
  create += u")";
  RETURN_IF_FAILED(store.ExecuteSQL(create));
  // Each event check of a run asks for the table again; its rows must be there once.
  RETURN_IF_FAILED(store.ExecuteSQL(u"delete from " + Quoted(target)));

  const HRESULT copied = CopyRoutes(store, routeTable, target, fields);
  if (FAILED(copied)) {
    // CopyRoutes can return with its transaction still open. The drop then runs inside that
    // transaction, and the commit ends it so that the drop takes effect. Their results are not
    // looked at, because the caller is to get the failure of the copy.
    store.ExecuteSQL(u"drop table if exists " + Quoted(target));
    store.CommitTransaction();
  }
  return copied;
}

}  // namespace morvath::VettorUtilities
