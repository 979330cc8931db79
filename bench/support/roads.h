#pragma once

// The table of a million roads that the editing benchmarks work on, with the same rows on both
// sides.

#include <cstdint>

#include "morvath/platform/com/guid.h"
#include "support/bare_sqlite.h"
#include "support/temp_workspace.h"

namespace morvath {

/// The index of the field of each road's length.
inline constexpr int32_t kRoadLengthField = 3;

/// Makes the empty table "Roads", of plain rows unless `rowClassId` is given.
void CreateRoads(const TempWorkspace& workspace, const GUID& rowClassId = {});

/// Inserts the rows, numbered from 1, in one transaction.
void FillRoads(BareSqlite& database, int32_t rows);

}  // namespace morvath
