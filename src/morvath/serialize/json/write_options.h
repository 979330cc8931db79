#pragma once

#include <cstdint>

#include "morvath/platform/com/interface.h"

namespace morvath {

struct IGeometryResultOptions;
struct IPropertySet;

/// What a JSON write of a record set, row or feature writes, and in which form. Callers outside the
/// library fill it themselves too; `JSONSerializerKivImpl::InitWriteRecordSetParams` fills it from
/// the writer's property set.
struct recordset_params {
  bool writeGeometry = true;
  bool skipSpatialReference = true;
  bool skipObjectId = false;
  bool skipGeometryField = true;
  bool formatted = false;
  bool numericDates = true;
  /// Kept for callers: the cursor itself reports a limit that was exceeded.
  int32_t featureLimit = -1;
  int32_t indentLevel = 2;
  bool skipDisplayName = false;
  bool showFields = true;
  bool skipFieldAliases = false;
  bool skipGeometryType = false;
  bool returnZ = false;
  bool returnM = false;
  bool geoJson = false;
  int32_t layerId = -1;
  bool showCodedValueDomains = false;
  bool changedValuesOnly = true;
  bool writeBlobs = false;
  bool unqualifiedNames = true;
  bool writeCentroid = false;
  bool fieldAliasAsName = false;
  bool featuresWhenExceeded = true;
  bool extentAsGeometry = false;
  /// Owned; no write reads it.
  IUnknownPtr reserved;
};

/// How each geometry is reshaped before it is written. The first five mirror the geometry result
/// options of a query, in that interface's order; the last three are set by callers only.
struct geometry_options {
  geometry_options() = default;
  /// The defaults, then the first five from `options` when it is given.
  explicit geometry_options(IGeometryResultOptions* options);

  /// Back to the defaults.
  void Init() { *this = geometry_options(); }

  VARIANT_BOOL densify = VARIANT_FALSE;
  double densifyParameter1 = -1.0;
  double densifyParameter2 = 0;
  VARIANT_BOOL generalize = VARIANT_FALSE;
  /// Also the source of the coordinate precision.
  double generalizationOffset = 0;
  VARIANT_BOOL returnOutline = VARIANT_FALSE;
  VARIANT_BOOL returnExtent = VARIANT_FALSE;
  VARIANT_BOOL returnBoundingBox = VARIANT_FALSE;
};

}  // namespace morvath
