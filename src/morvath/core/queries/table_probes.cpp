/*
 * Asks a table whether it has rows and for its highest or lowest object id, and checks the grid
 * sizes of a geometry definition. The id comes from a query definition that the table's own
 * workspace makes, with its text shaped by the kind of workspace, and GetExtremeOID reads the one
 * value from the first row. Failures of the calls underneath go back to the caller unchanged.
 */
#include "morvath/core/queries/table_probes.h"

#include "morvath/core/queries/query_names.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/workspaces/workspace_kinds.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/classes/table_empty_info.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/geometry_def.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/model/workspace/query_def.h"
#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::KivCoreUtil {
namespace {

HRESULT QueryExtremeOID(ITable* table, bool largest, ICursor** cursor) {
  const IDatasetPtr dataset(table);
  if (!dataset) return E_NOINTERFACE;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(dataset->get_Workspace(&workspace));
  const IFeatureWorkspacePtr features(workspace);
  if (!features) return E_NOINTERFACE;
  IQueryDefPtr query;
  RETURN_IF_FAILED(features->CreateQueryDef(&query));

  const String name = FdaCoreUtil::QueryTableNameOf(table);
  const String column =
      FdaCoreUtil::QueryFieldNameOf(table, TextOf(table, &ITable::get_OIDFieldName));
  const String extreme = Format(largest ? u"MAX(%s)" : u"MIN(%s)", column);
  RETURN_IF_FAILED(query->put_Tables(name));
  if (IsFileKIVWorkspace(workspace)) {
    // A file workspace takes an aggregate only in a subquery.
    RETURN_IF_FAILED(query->put_SubFields(column));
    // For a column OID in table T this gives OID = (SELECT MAX(OID) FROM T), which selects the row
    // that holds the extreme. An empty table has no such row, so the cursor has nothing to return.
    RETURN_IF_FAILED(
        query->put_WhereClause(Format(u"%s = (SELECT %s FROM %s)", column, extreme, name)));
  } else {
    RETURN_IF_FAILED(query->put_SubFields(extreme));
  }
  return query->Evaluate(cursor);
}

}  // namespace

HRESULT IsEmptyTable(ITable* table, VARIANT_BOOL* isEmpty) {
  if (!table) return E_POINTER;
  VARIANT_BOOL empty = VARIANT_FALSE;
  if (const ITableEmptyInfoPtr info{table}) {
    RETURN_IF_FAILED(info->get_HasNoRows(&empty));
  } else {
    int64_t count = 0;
    RETURN_IF_FAILED(table->RowCount(nullptr, &count));
    if (count == 0) empty = VARIANT_TRUE;
  }
  if (isEmpty) *isEmpty = empty;
  return empty ? S_OK : S_FALSE;
}

HRESULT GetExtremeOID(ITable* table, bool largest, int64_t* oid) {
  if (!table || !oid) return E_POINTER;
  *oid = 0;
  ICursorPtr cursor;
  RETURN_IF_FAILED(QueryExtremeOID(table, largest, &cursor));
  IRowPtr row;
  RETURN_IF_FAILED(cursor->NextRow(&row));
  // Only the subquery form ends here on an empty table; a bare MAX or MIN still yields one row,
  // whose value is null.
  if (!row) return S_FALSE;
  Variant value;
  // Both forms of the query ask for a single column, so the id is at index 0.
  RETURN_IF_FAILED(row->get_Value(0, &value));
  return Answer(oid, value.AsInt64());
}

HRESULT IsSimpleGridIndex(IGeometryDef* geometryDef, VARIANT_BOOL* isSimple) {
  if (!isSimple) return E_POINTER;
  if (!geometryDef) return E_INVALIDARG;
  int32_t levels = 0;
  RETURN_IF_FAILED(geometryDef->get_GridCount(&levels));
  // Without grid levels the loop doesn't run and the answer is true; a size of 0 passes too.
  for (int32_t level = 0; level < levels; ++level) {
    double size = 0;
    RETURN_IF_FAILED(geometryDef->get_GridSize(level, &size));
    if (size < 0) return Answer(isSimple, false);
  }
  return Answer(isSimple, true);
}

}  // namespace morvath::KivCoreUtil
