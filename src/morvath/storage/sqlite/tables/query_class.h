#pragma once

#include <string>
#include <vector>

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/queries/query_descriptions.h"
#include "morvath/storage/sqlite/tables/sqlite_table.h"

namespace morvath::sqlite {

/// What the workspace makes of a SELECT statement: its columns, named as the statement names them,
/// and what the caller tells of them before the statement is opened as a table.
class SqliteQueryDescription final : public Implements<IQueryDescription, IQueryDescriptionJoin> {
 public:
  explicit SqliteQueryDescription(SqliteWorkspace& workspace) : workspace_(&workspace) {}

  /// Compiles the statement, which is not run, and describes its columns.
  HRESULT Describe(TextView statement);

  HRESULT put_ShapeColumn(TextView name) override;
  HRESULT get_ShapeColumn(BSTR* name) override;
  HRESULT put_ObjectIdColumn(TextView name) override;
  HRESULT put_SpatialReference(ISpatialReference* spatialReference) override;
  HRESULT put_GeometryType(qeltGeometryType type) override;
  HRESULT SetJoinQuery(TextView statement, IFields* fields) override;

  SqliteWorkspace& Workspace() const { return *workspace_; }
  const std::string& Statement() const { return statement_; }
  const Columns& ResultColumns() const { return columns_; }
  /// The table of each column; empty for an expression.
  const std::vector<String>& OriginTables() const { return origins_; }
  /// -1 for none.
  int32_t ObjectIdColumn() const { return objectIdColumn_; }
  /// -1 for none.
  int32_t ShapeColumn() const;
  ISpatialReference* SpatialReference() const { return spatialReference_.Get(); }

 private:
  const ComPtr<SqliteWorkspace> workspace_;
  std::string statement_;
  Columns columns_;
  std::vector<String> origins_;
  int32_t objectIdColumn_ = -1;
  /// Empty while nothing was found or given; "NULL" when the rows are said to have no shapes.
  String shapeColumn_;
  ISpatialReferencePtr spatialReference_;
  qeltGeometryType geometryType_ = qeltGeometryNull;
};

/// The rows of a SELECT statement as a table, which can only be read. Statistics over it are
/// computed by the database. A spatial filter selects by the shapes of the table that the
/// statement takes its object ids and shapes from.
class SqliteQueryClass final : public SqliteTable {
 public:
  /// `shapeTable` is the table that the statement takes its ids and shapes from, or empty.
  SqliteQueryClass(SqliteWorkspace& workspace, TableSchema schema, std::string statement,
                   String shapeTable);

  /// Takes the fields from the description's columns; with a shape table it is a feature class.
  /// The class is not registered with the workspace, since no other object can open it by name.
  HRESULT Open();

 protected:
  std::string RowSource() const override;
  bool RowSourceHasRowIds() const override { return schema_.idColumn >= 0; }
  HRESULT Plan(IQueryFilter* filter, Request& request) override;
  void FinalRelease() override;

 private:
  /// Adds the condition that keeps the rows whose shapes pass a spatial filter.
  HRESULT SelectPassing(ISpatialFilter* filter, Selection& selection);
  HRESULT TakeShapesOfSource();

  const std::string statement_;
  /// The table whose object ids and shapes the statement selects; empty when there is none.
  const String shapeTable_;
};

/// Makes `name` a name that a table can have here.
String ValidQueryClassName(TextView name);

}  // namespace morvath::sqlite
