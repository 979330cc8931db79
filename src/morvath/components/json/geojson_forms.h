#pragma once

#include <cstdint>

#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/json/json_object.h"
#include "morvath/model/json/json_writer.h"

// GeoJSON geometries, {"type": "Point", "coordinates": [x, y, z]}, and the coordinate reference
// system of a feature collection, {"type": "name", "properties": {"name": "EPSG:3857"}}, or
// {"type": "wkt", "properties": {"wkt": text}} for one without a code. The options are those of
// `IJSONConverterGeoJSON`.

namespace morvath {

/// Writes the geometry's GeoJSON object under `name`. A kind that has no GeoJSON form is refused
/// before anything is written.
HRESULT WriteGeoJson(IGeometry& geometry, int32_t options, int32_t decimals, TextView name,
                     IJSONWriter& target);
HRESULT GeometryOfGeoJson(IJSONObject& source, int32_t options, int32_t dimensions,
                          IGeometry** geometry);

HRESULT GeoJsonOfReference(ISpatialReference& reference, IJSONObject& target);
/// S_FALSE and null when the object names no reference.
HRESULT ReferenceOfGeoJson(IJSONObject& source, ISpatialReference** reference);

}  // namespace morvath
