#pragma once

#include "morvath/model/workspace/workspace.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IRow;
struct ITamzoDataStore;
struct ITamzoScriptEngine;

namespace TamzoKivUtils {

/// What a script reads as `$datastore`: the workspace of the row's table, or, for a row of a view
/// over other tables, of the table beneath.
HRESULT CreateTamzoDataStoreFromRow(IRow* row, ITamzoScriptEngine* engine,
                                    ITamzoDataStore** dataStore);

/// The workspace of which CreateTamzoDataStoreFromRow makes the data store; it fails as that does
/// before it asks the engine. Null when the table names none.
HRESULT WorkspaceOfRowForStore(IRow* row, IWorkspacePtr& workspace);

}  // namespace TamzoKivUtils
}  // namespace morvath
