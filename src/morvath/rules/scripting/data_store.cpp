/*
 * Makes the data store for a script from the workspace behind a row. The row's table is found
 * first, then views are peeled off until a real table is reached, and the engine wraps that
 * table's workspace.
 */
#include "morvath/rules/scripting/data_store.h"

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/rows/row_internals.h"
#include "morvath/model/scripting/script_engine.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/model/workspace/workspace.h"

namespace morvath::TamzoKivUtils {

HRESULT CreateTamzoDataStoreFromRow(IRow* row, ITamzoScriptEngine* engine,
                                    ITamzoDataStore** dataStore) {
  if (!row || !engine || !dataStore) return E_POINTER;
  *dataStore = nullptr;
  IWorkspacePtr workspace;
  RETURN_IF_FAILED(WorkspaceOfRowForStore(row, workspace));
  IUnknownPtr value;
  RETURN_IF_FAILED(engine->CreateValue(workspace, &value));
  if (!value) return E_FAIL;
  // The query adds the caller's reference; the one held by value is released on return.
  return value->QueryInterface(ITamzoDataStore::kId, reinterpret_cast<void**>(dataStore));
}

HRESULT WorkspaceOfRowForStore(IRow* row, IWorkspacePtr& workspace) {
  workspace.Reset();
  if (!row) return E_POINTER;
  const IUnderlyingRowPtr underlying(row);
  ITablePtr table = underlying ? ObjectOf(underlying, &IUnderlyingRow::get_UnderlyingTable)
                               : ObjectOf(row, &IRow::get_Table);
  // Views nest only a few deep; a bound keeps a view that names itself from holding the call.
  constexpr int32_t kMaxViewDepth = 64;
  // Tells a loop that ended on a real table from one that ran out of depth or met a view without a
  // source.
  bool isSource = false;
  for (int32_t depth = 0; depth <= kMaxViewDepth && table; ++depth) {
    const IRelQueryTablePtr view(table);
    if (!view) {
      isSource = true;
      break;
    }
    // Up to 64 nested views are unwrapped; if the table beneath them is a view again, the call
    // fails.
    if (depth == kMaxViewDepth) break;
    table = ObjectOf(view, &IRelQueryTable::get_SourceTable);
  }
  if (!isSource || !table) return E_FAIL;
  return IDatasetPtr(table)->get_Workspace(&workspace);
}

}  // namespace morvath::TamzoKivUtils
