#pragma once

// Quick questions about a table and its spatial index.

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGeometryDef;
struct ITable;

namespace KivCoreUtil {

/// S_OK when the table has no rows, S_FALSE when it has. `isEmpty` may be null.
HRESULT IsEmptyTable(ITable* table, VARIANT_BOOL* isEmpty = nullptr);

/// The largest or the smallest object id. An empty table gives 0, with S_FALSE in a file workspace
/// and S_OK in any other.
HRESULT GetExtremeOID(ITable* table, bool largest, int64_t* oid);

/// True unless a grid size is negative.
HRESULT IsSimpleGridIndex(IGeometryDef* geometryDef, VARIANT_BOOL* isSimple);

}  // namespace KivCoreUtil

}  // namespace morvath
