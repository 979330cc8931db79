#pragma once

// The module's own record of each feature class: which column holds its shapes, of what kind, on
// which spatial reference, and the extent that was last stored for it.

#include <cstdint>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/wks.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/storage/sqlite/engine/database.h"

namespace morvath::sqlite {

struct ShapeColumn {
  String table;
  String field;
  qeltGeometryType type = qeltGeometryNull;
  bool hasZ = false;
  bool hasM = false;
  /// The id under which the workspace keeps the spatial reference.
  int32_t spatialReferenceId = -1;
  WKSEnvelope extent;
};

/// Makes the module's table for the first record.
HRESULT WriteShapeColumn(Database& database, const ShapeColumn& column);
/// S_FALSE when the table is no feature class.
HRESULT ReadShapeColumn(Database& database, TextView table, ShapeColumn& column);
HRESULT RenameShapeColumn(Database& database, TextView oldTable, TextView newTable);
HRESULT DeleteShapeColumn(Database& database, TextView table);
/// Records that the shapes are on the spatial reference kept under `spatialReferenceId` now.
HRESULT StoreShapeReference(Database& database, TextView table, int32_t spatialReferenceId);
HRESULT StoreShapeExtent(Database& database, TextView table, const WKSEnvelope& extent);
/// Makes the stored extent hold `extent` too, whatever another connection stored meanwhile.
HRESULT WidenShapeExtent(Database& database, TextView table, const WKSEnvelope& extent);

}  // namespace morvath::sqlite
