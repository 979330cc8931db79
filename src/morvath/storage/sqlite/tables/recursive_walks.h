#pragma once

// The recursive walks that a query filter can ask of a table, run by SQLite's WITH RECURSIVE.

#include <string>

#include "morvath/platform/com/interface.h"
#include "morvath/storage/sqlite/schema/table_directory.h"

namespace morvath {
struct IQueryFilter;
}

namespace morvath::sqlite {

class Selection;

/// Adds to the selection the condition of each filter definition that the query filter carries.
/// A definition that this module can't run is refused, rather than searched without.
HRESULT AddFilterDefinitions(IQueryFilter* filter, const TableSchema& schema, Selection& selection);

}  // namespace morvath::sqlite
