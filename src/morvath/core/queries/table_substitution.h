#pragma once

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IQueryDef;

namespace KivCoreUtil {

/// Replaces a table, whatever its case, in a query's list of tables.
HRESULT SubstituteTable(IQueryDef* query, TextView oldName, TextView newName);

}  // namespace KivCoreUtil

}  // namespace morvath
