// Tables over statements of the database, and the columns of a table as the database declares them.

#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/errors/tables.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"
#include "morvath/storage/sqlite/engine/sql_text.h"
#include "morvath/storage/sqlite/schema/names.h"
#include "morvath/storage/sqlite/schema/shape_codec.h"
#include "morvath/storage/sqlite/sqlite_workspace.h"
#include "morvath/storage/sqlite/tables/query_class.h"

namespace morvath::sqlite {
namespace {

/// An id of another table is a plain number here: a table has one column of ids at most.
void KeepOneIdColumn(Columns& columns, int32_t idColumn) {
  // An id column of -1 matches no position, so all id columns then become plain numbers. With id
  // columns at 0 and 4 and 0 as the chosen one, column 0 is left alone and column 4 becomes an
  // integer.
  for (int32_t i = 0; i < std::ssize(columns); ++i) {
    Column& column = columns[i];
    if (i == idColumn && column.type != qeltFieldTypeOID) {
      // The chosen column may come out of the statement as an ordinary number. It is rebuilt from
      // its name alone, so that nothing of its former type stays, and ids take 8 bytes and are
      // never null.
      column = {.name = column.name, .type = qeltFieldTypeOID, .length = 8, .nullable = false};
    } else if (i != idColumn && column.type == qeltFieldTypeOID) {
      // The width is asked for while the column is still an id column, which is why the type and
      // the length change only here and below.
      column.type = column.Has64BitIds() ? qeltFieldTypeBigInteger : qeltFieldTypeInteger;
      column.length = 0;
    }
  }
}

/// The shapes of a query can be read only when they are those of a feature class, on its grids,
/// as the description found them. Any other geometry column is read as bytes. Gives the feature
/// class, or empty for none.
void PutShapesInPlace(const SqliteQueryDescription& description, Columns& columns,
                      String& shapeTable) {
  // Cleared first, so that each way of finding no feature class leaves it empty.
  shapeTable.clear();
  const int32_t shapes = description.ShapeColumn();
  // Shapes can be placed on their grid only with a codec that has a spatial reference; without one
  // no feature class is given.
  if (shapes >= 0 && columns[shapes].shapes && columns[shapes].shapes->SpatialReference()) {
    // A spatial filter is tested on the feature class's shapes, found by their ids.
    const String& origin = description.OriginTables()[shapes];
    // The ids must come from the same table as the shapes. In a join with shapes from Parcels and
    // ids from Owners, an id would find the wrong shape, so no table is given, though the shapes
    // can still be read.
    const int32_t ids = description.ObjectIdColumn();
    if (ids >= 0 && EqualsNoCase(description.OriginTables()[ids], origin)) shapeTable = origin;
  }
  for (int32_t i = 0; i < std::ssize(columns); ++i) {
    // One geometry column at most stays readable, the one that the description chose, and a length
    // of 0 rules that one out too.
    const bool readable = i == shapes && columns[i].length != 0;
    if (columns[i].type == qeltFieldTypeGeometry && !readable) {
      // Rebuilding the column from its name also drops its codec, so that nothing tries to decode
      // the bytes as shapes.
      columns[i] = {.name = columns[i].name, .type = qeltFieldTypeBlob};
    }
  }
}

}  // namespace

// The description is given out only after the statement has been described, so a caller never
// holds an empty one.
HRESULT SqliteWorkspace::GetQueryDescription(TextView statement, IUnknown** description) {
  RETURN_IF_FAILED(ClearOut(description));
  if (statement.IsNull()) return E_POINTER;
  const auto described = MakeObject<SqliteQueryDescription>(*this);
  RETURN_IF_FAILED(described->Describe(statement));
  return Answer(description, IQueryDescriptionPtr(described));
}

HRESULT SqliteWorkspace::CheckDatasetName(TextView name, IUnknown*, BSTR* validName) {
  RETURN_IF_FAILED(ClearOut(validName));
  if (name.IsNull()) return E_POINTER;
  return Answer(validName, ValidQueryClassName(name));
}

// Opens a table over a statement that GetQueryDescription has described. The schema comes from
// that description, and the statement is not described again here.
HRESULT SqliteWorkspace::OpenQueryClass(TextView name, IUnknown* description, ITable** table) {
  RETURN_IF_FAILED(ClearOut(table));
  if (name.IsNull() || !description) return E_POINTER;
  const IQueryDescriptionPtr given(description);
  // The statement and the columns are on the concrete class and not on the interface, so a
  // description of another implementation gives null here and is refused.
  const auto* described = dynamic_cast<SqliteQueryDescription*>(given.Get());
  // The statement was described against one database, and its tables and ids mean nothing in
  // another workspace.
  if (!described || &described->Workspace() != this) return E_INVALIDARG;
  if (!IsValidTableName(name)) return E_INVALIDARG;

  // The rows are those of a statement and not of a stored table, so there are no row ids to fall
  // back on.
  TableSchema schema{.name = String(name),
                     .columns = described->ResultColumns(),
                     .idColumn = described->ObjectIdColumn(),
                     .hasRowIds = false};
  // This step and the next change columns in place and neither add nor remove any, because the id
  // and shape columns are known by their positions.
  KeepOneIdColumn(schema.columns, schema.idColumn);
  String shapeTable;
  PutShapesInPlace(*described, schema.columns, shapeTable);
  const auto opened = MakeObject<SqliteQueryClass>(*this, std::move(schema), described->Statement(),
                                                   std::move(shapeTable));
  // The object is given out only when it has opened.
  RETURN_IF_FAILED(opened->Open());
  return Answer(table, opened);
}

// Answers with six lists side by side: the elements at one position in all of them describe the
// same column, in the order that the database lists the columns.
HRESULT SqliteWorkspace::GetColumns(TextView tableName, IStringArray** names,
                                    IStringArray** typeNames, IVariantArray** nullable,
                                    ILongArray** sizes, ILongArray** precisions,
                                    ILongArray** scales) {
  RETURN_IF_FAILED(ClearOut(names, typeNames, nullable, sizes, precisions, scales));
  if (tableName.IsNull()) return E_POINTER;
  TableSchema schema;
  RETURN_IF_FAILED(DescribeTable(BareName(tableName), schema));

  // Filled apart from the caller's pointers, which get the lists only when all rows have been
  // read; a failure halfway leaves them null.
  IStringArrayPtr foundNames = MakeStringArray(), foundTypes = MakeStringArray();
  auto foundNullable = CreateObject<IVariantArray>(kVariantArrayClass);
  auto foundSizes = CreateObject<ILongArray>(kLongArrayClass);
  auto foundPrecisions = CreateObject<ILongArray>(kLongArrayClass);
  auto foundScales = CreateObject<ILongArray>(kLongArrayClass);
  if (!foundNames || !foundTypes || !foundNullable || !foundSizes || !foundPrecisions ||
      !foundScales) {
    return REGDB_E_CLASSNOTREG;
  }
  // The types as the database declares them; a column declared without one holds any value.
  Statement declared;
  RETURN_IF_FAILED(Db().Prepare("SELECT name, type FROM pragma_table_info(?)", declared));
  const std::string table = ToUtf8(schema.name);
  declared.BindText(1, table);
  RETURN_IF_FAILED(declared.ForEachRow([&] {
    const String columnName = FromUtf8(declared.Column(0).Text());
    // A view into the current row, good only until the next row is read, so it is turned into a
    // string within this call.
    const std::string_view type = declared.Column(1).Text();
    // Matched by name and not by position, so that the two descriptions of the table need not list
    // their columns in the same order.
    const int32_t index = IndexOfColumn(schema.columns, columnName);
    // Both descriptions are of the same table, so a column that just one of them has means that
    // they disagree, and no list is given.
    if (index < 0) return E_UNEXPECTED;
    const Column& column = schema.columns[index];
    RETURN_IF_FAILED(foundNames->Add(columnName));
    // The database reports an empty type for a column declared without one.
    RETURN_IF_FAILED(foundTypes->Add(type.empty() ? String(u"Unknown") : FromUtf8(type)));
    RETURN_IF_FAILED(foundNullable->Add(Variant(column.nullable)));
    RETURN_IF_FAILED(foundSizes->Add(column.length));
    RETURN_IF_FAILED(foundPrecisions->Add(column.precision));
    return foundScales->Add(column.scale);
  }));
  *names = foundNames.Detach();
  *typeNames = foundTypes.Detach();
  *nullable = foundNullable.Detach();
  *sizes = foundSizes.Detach();
  *precisions = foundPrecisions.Detach();
  *scales = foundScales.Detach();
  // The caller now owns the lists, as detaching passed on the references.
  return S_OK;
}

}  // namespace morvath::sqlite
