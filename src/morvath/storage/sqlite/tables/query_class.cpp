// Tables over SELECT statements, and the descriptions that they are opened from.

#include "morvath/storage/sqlite/tables/query_class.h"

#include <algorithm>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/core/errors/chain_error.h"
#include "morvath/core/fields/field_access.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/errors/fields.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/values/clone.h"
#include "morvath/objectclass/opening/field_cache.h"
#include "morvath/objectclass/schema/spatial_properties.h"
#include "morvath/storage/sqlite/cursors/query_cursor.h"
#include "morvath/storage/sqlite/schema/names.h"

namespace morvath::sqlite {
namespace {

// Given as the shape column's name, in upper or lower case, this turns shapes off. It is tested
// before the columns are searched, so a column of this very name can't be chosen through
// `put_ShapeColumn`.
constexpr TextView kNoShapes = u"NULL";

HRESULT RefuseColumn(TextView name) {
  return FdaCoreUtil::ChainError(kErrorFieldNotFound, IQueryDescription::kId, name);
}

bool IsValidShapeType(qeltGeometryType type) {
  return type == qeltGeometryPoint || type == qeltGeometryMultipoint ||
         type == qeltGeometryPolyline || type == qeltGeometryPolygon ||
         type == qeltGeometryMultiPatch;
}

}  // namespace

// ---- The description

HRESULT SqliteQueryDescription::Describe(TextView statement) {
  // Everything is worked out in locals and moved into the members only after the last step that
  // can fail, so a refused statement leaves the earlier description whole.
  std::string accepted;
  RETURN_IF_FAILED(AcceptClause(statement, accepted));
  if (accepted.find_first_not_of(" \t\r\n") == std::string::npos) return E_INVALIDARG;
  // Within parentheses only a query compiles, so nothing that the statement says can write.
  Query query{.columns = "*", .tables = "(" + accepted + ")", .selection = {}};
  Columns columns;
  std::vector<String> origins;
  RETURN_IF_FAILED(DescribeQueryColumns(*workspace_, query, columns, origins));
  for (Column& column : columns) column.name = BareName(column.name);

  statement_ = std::move(accepted);
  columns_ = std::move(columns);
  origins_ = std::move(origins);
  // An index into the former columns would mean nothing in the new ones, so the choice of ids is
  // dropped and has to be made again after each call. The shape column instead defaults to the
  // first geometry column: for columns ID, G1 and G2, the last two of them geometries, it is G1.
  objectIdColumn_ = -1;
  const auto shapes = std::ranges::find(columns_, qeltFieldTypeGeometry, &Column::type);
  shapeColumn_ = shapes == columns_.end() ? String() : shapes->name;
  return S_OK;
}

// The shape column is kept by name and looked up on each call. Both the empty name, when the
// statement has no geometry, and the name that turns shapes off give -1.
int32_t SqliteQueryDescription::ShapeColumn() const {
  if (shapeColumn_.empty() || EqualsNoCase(shapeColumn_, kNoShapes)) return -1;
  return IndexOfColumn(columns_, shapeColumn_);
}

HRESULT SqliteQueryDescription::put_ShapeColumn(TextView name) {
  if (name.IsNull()) return E_POINTER;
  if (EqualsNoCase(name, kNoShapes)) {
    shapeColumn_ = kNoShapes;
    return S_OK;
  }
  const int32_t column = IndexOfColumn(columns_, name);
  if (column < 0) return RefuseColumn(name);
  if (columns_[column].type != qeltFieldTypeGeometry) return E_INVALIDARG;
  shapeColumn_ = columns_[column].name;
  return S_OK;
}

HRESULT SqliteQueryDescription::get_ShapeColumn(BSTR* name) { return Answer(name, shapeColumn_); }

// A null or empty name clears the choice, whereas `put_ShapeColumn` refuses a null one. An unknown
// name is refused and leaves the earlier choice standing.
HRESULT SqliteQueryDescription::put_ObjectIdColumn(TextView name) {
  if (name.IsNull() || name.empty()) {
    objectIdColumn_ = -1;
    return S_OK;
  }
  const int32_t column = IndexOfColumn(columns_, name);
  if (column < 0) return RefuseColumn(name);
  objectIdColumn_ = column;
  return S_OK;
}

HRESULT SqliteQueryDescription::put_SpatialReference(ISpatialReference* spatialReference) {
  spatialReference_ = spatialReference;
  return S_OK;
}

HRESULT SqliteQueryDescription::put_GeometryType(qeltGeometryType type) {
  if (!IsValidShapeType(type)) return E_INVALIDARG;
  geometryType_ = type;
  return S_OK;
}

// Describes the statement first, which resets the choices of id and shape columns, then fills in
// column types from the fields. Without fields, the columns stay as described.
HRESULT SqliteQueryDescription::SetJoinQuery(TextView statement, IFields* fields) {
  RETURN_IF_FAILED(Describe(statement));
  if (!fields) return S_OK;
  // The columns that are expressions, as a cast is, take their types from the fields given.
  return ForEachField(fields, [&](int32_t, IField* field) {
    Column given;
    // A field that has no column form is passed over. Returning the failure would end the loop and
    // refuse the whole join.
    if (FAILED(ColumnOfField(field, given))) return S_OK;
    const int32_t column = IndexOfColumn(columns_, given.name);
    // Only a column whose type the statement left unknown is filled in; a type found by `Describe`
    // wins over the one given.
    if (column >= 0 && columns_[column].type == qeltFieldTypeUnknown) {
      given.name = columns_[column].name;
      // The shape column was already picked in `Describe`. As a blob, an expression can't become
      // one later either, since `put_ShapeColumn` takes only geometry columns.
      if (given.type == qeltFieldTypeGeometry) given.type = qeltFieldTypeBlob;
      columns_[column] = std::move(given);
    }
    return S_OK;
  });
}

// ---- The table

SqliteQueryClass::SqliteQueryClass(SqliteWorkspace& workspace, TableSchema schema,
                                   std::string statement, String shapeTable)
    : SqliteTable(workspace, std::move(schema)),
      statement_(std::move(statement)),
      shapeTable_(std::move(shapeTable)) {}

HRESULT SqliteQueryClass::Open() {
  RETURN_IF_FAILED(PutFieldsInPlace());
  if (!shapeTable_.empty()) RETURN_IF_FAILED(TakeShapesOfSource());
  RETURN_IF_FAILED(SetDefaultClassInfo());
  // Without an id column the rows get the plain row class. This follows `SetDefaultClassInfo` so
  // that the choice made here is the one that stays.
  if (schema_.idColumn < 0) RETURN_IF_FAILED(SetCLSID(kRowClass));
  Fields().ResetFieldIndexes();
  RETURN_IF_FAILED(Fields().SetupGlobalID());
  RETURN_IF_FAILED(Fields().CacheSubtypeFieldIndex());
  return PostOpenSetup();
}

// The rows' ids and shapes are those of one feature class, so the query is a feature class too, on
// the same spatial reference.
HRESULT SqliteQueryClass::TakeShapesOfSource() {
  ITablePtr source;
  RETURN_IF_FAILED(workspace_->OpenTable(shapeTable_, &source));
  const IFeatureClassPtr features(source);
  const IGeoDatasetPtr geo(source);
  // A source that is no feature class is not an error: the query then opens as a plain table.
  // Nothing has been changed on this object by that point.
  if (!features || !geo) return S_OK;
  const auto shapes = std::ranges::find(schema_.columns, qeltFieldTypeGeometry, &Column::type);
  if (shapes == schema_.columns.end()) return S_OK;
  Identity().isFeatureClass = true;
  // The name is that of the statement's own column, which may be an alias: for `SELECT SHAPE AS G`
  // it is G, while the shape type and spatial reference come from the source.
  Fields().shape.name = shapes->name;
  SpatialProperties& spatial = Spatial();
  RETURN_IF_FAILED(features->get_ShapeType(&spatial.shapeType));
  RETURN_IF_FAILED(geo->get_SpatialReference(&spatial.spatialReference));
  return S_OK;
}

// Not registered, so there is nothing to take back.
void SqliteQueryClass::FinalRelease() { FdbClass::FinalRelease(); }

// With ids in column ID, the source reads `(SELECT *, ID AS _rowid_ FROM (statement))`, with the
// name quoted. Without an id column there is no `_rowid_` to find rows by.
std::string SqliteQueryClass::RowSource() const {
  if (schema_.idColumn < 0) return "(" + statement_ + ")";
  // The module finds rows by `_rowid_`, which is here the column of ids.
  return "(SELECT *, " + QuoteName(schema_.columns[schema_.idColumn].name) + " AS _rowid_ FROM (" +
         statement_ + "))";
}

HRESULT SqliteQueryClass::Plan(IQueryFilter* filter, Request& request) {
  RETURN_IF_FAILED(SqliteTable::Plan(filter, request));
  const ISpatialFilterPtr spatial(filter);
  if (!spatial) return S_OK;
  IGeometryPtr geometry;
  RETURN_IF_FAILED(spatial->get_Geometry(&geometry));
  // A geometry in the filter is ignored when the statement yields no geometry column. When it
  // yields one but no shape table is known, `SelectPassing` refuses the search.
  const bool hasShapes = std::ranges::any_of(
      schema_.columns, [](const Column& column) { return column.type == qeltFieldTypeGeometry; });
  if (!geometry || !hasShapes) return S_OK;
  return SelectPassing(spatial, request.selection);
}

// Runs the spatial test as a search of the source table and turns the ids found into a condition
// on the statement's rows. This relies on both using the same ids, and the list is fixed when the
// search is planned.
HRESULT SqliteQueryClass::SelectPassing(ISpatialFilter* filter, Selection& selection) {
  if (shapeTable_.empty()) return FdaCoreUtil::ChainError(kErrorNotSupported, ITable::kId);
  ITablePtr source;
  RETURN_IF_FAILED(workspace_->OpenTable(shapeTable_, &source));
  BString idField;
  RETURN_IF_FAILED(source->get_OIDFieldName(&idField));

  // Only the shapes are tested there: the other clauses belong to the rows of the statement.
  IQueryFilterPtr test;
  // The where clause is cleared on a copy, because the caller's filter must keep its own. That
  // clause may name columns that only the statement has.
  RETURN_IF_FAILED(CopyChoosingRows(filter, FromUtf8(QuoteName(idField)), test));
  RETURN_IF_FAILED(test->put_WhereClause(u""));

  ICursorPtr passing;
  // The cursor recycles its row, so only the id is taken from each one and no row is kept.
  RETURN_IF_FAILED(source->Search(test, VARIANT_TRUE, &passing));
  std::vector<int64_t> ids;
  RETURN_IF_FAILED(ForEachRow(passing, [&](IRow* row) {
    int64_t id = 0;
    RETURN_IF_FAILED(row->get_OID(&id));
    ids.push_back(id);
    return S_OK;
  }));
  selection.AddCondition(IdCondition(ids));
  return S_OK;
}

// Different names can give the same result, as `sqlite_a` and `Qsqlite_a` both give `Qsqlite_a`,
// so a caller that needs a unique name has to check for that itself.
String ValidQueryClassName(TextView name) {
  String valid(BareName(name));
  for (char16_t& unit : valid) {
    if (Contains(kInvalidCharacters, unit) || unit == u'\0') unit = u'_';
  }
  if (valid.empty() || Contains(kInvalidFirstCharacters, valid[0])) valid = u"Q" + valid;
  if (StartsWithNoCase(valid, u"sqlite_")) valid = u"Q" + valid;
  // Cutting comes last, so that an added Q counts towards the limit. Only the end is lost, which
  // leaves the corrected start as it is.
  if (valid.size() > static_cast<size_t>(kLongestTableName)) valid.resize(kLongestTableName);
  return valid;
}

}  // namespace morvath::sqlite
