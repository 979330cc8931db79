#pragma once

#include <cstdint>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/geometry/units.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"

// The JSON objects of geometries and spatial references:
//
//   point       {"x": 1, "y": 2, "z": 3, "m": 4}       an empty point has null coordinates
//   multipoint  {"hasZ": true, "hasM": false, "points": [vertex, ...]}
//   polyline    {"hasZ", "hasM", "paths": [[vertex, ...], ...]}, or "curvePaths" with curves
//   polygon     {"hasZ", "hasM", "rings": [[vertex, ...], ...]}, or "curveRings" with curves
//   envelope    {"xmin", "ymin", "xmax", "ymax", then "zmin", "zmax", "mmin", "mmax" when aware}
//
// A vertex is [x, y], followed by z when there are Zs and by m when there are Ms. In curve paths a
// step may also be {"c": [end, interior]}: a circular arc through a vertex inside it. Each object
// may end in "spatialReference": {"wkid"} or {"wkt"}, with "vcsWkid" or "vcsWkt", the grids
// ("falseX", "falseY", "xyUnits", "falseZ", "zUnits", "falseM", "mUnits") and the tolerances
// ("xyTolerance", "zTolerance", "mTolerance").

namespace morvath {

/// How coordinates are written.
struct CoordinateForm {
  bool writeCurves = false;
  /// Coordinates are rounded to so many decimals; negative for as they are.
  int32_t decimals = -1;
  /// When given, X and Y are written as the steps of its grid, each vertex of a part after the
  /// first as its difference from the one before.
  ITransformationPtr quantization;
};

HRESULT GeometryToJson(IGeometry& geometry, bool withReference, const CoordinateForm& form,
                       IJSONObject& target);

/// Writes what `GeometryToJson` would fill an object with, under `name`, straight into `writer`.
/// S_FALSE, with nothing written, for what only the object form writes: quantized coordinates,
/// curves, and kinds other than points, multipoints, polylines and polygons.
HRESULT WriteGeometryJson(IGeometry& geometry, bool withReference, const CoordinateForm& form,
                          TextView name, IJSONWriter& writer);

/// A `type` of qeltGeometryNull or qeltGeometryAny takes the kind that the members show. Z and M
/// are read as the object's "hasZ" and "hasM" say, or else as `awareness` says, and the geometry is
/// aware of what either asks for.
HRESULT GeometryFromJson(IJSONObject& source, qeltGeometryType type, bool hasZ, bool hasM,
                         IGeometry** geometry);

HRESULT ReferenceToJson(ISpatialReference& reference, IJSONObject& target);
HRESULT ReferenceFromJson(IJSONObject& source, ISpatialReference** reference);

HRESULT UnitToJson(IUnit& unit, IJSONObject& target);
HRESULT UnitFromJson(IJSONObject& source, IUnit** unit);

/// {"wkid": code} or {"wkt": text}.
HRESULT GeoTransformationToJson(IGeoTransformation& transformation, IJSONObject& target);
HRESULT GeoTransformationFromJson(IJSONObject& source, IGeoTransformation** transformation);

/// Rounds to so many decimals, unless that is negative.
double RoundedTo(double value, int32_t decimals);

/// The chained failure of a JSON text that holds no valid geometry or reference.
HRESULT RefuseJson(TextView problem);

}  // namespace morvath
