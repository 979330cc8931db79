#pragma once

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

}  // namespace TamzoKivUtils
}  // namespace morvath
