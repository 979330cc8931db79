#pragma once

#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/framework/text/string.h"

struct duk_hthread;

namespace morvath {

/// Gives the object at `target` the members by which a script reads a geometry: "type",
/// "spatialReference", "hasZ", "hasM", and "x", "y", "z", "m", "points", "paths", "rings" or
/// "xmin" to "ymax" as the kind has them. A vertex is a point object of the same form.
void PutGeometryMembers(duk_hthread* context, int32_t target, IGeometry& geometry);

/// A geometry made from an object of that form, with vertices as point objects or as arrays of
/// coordinates; null, with the reason, when the object describes none.
IGeometryPtr GeometryFromMembers(duk_hthread* context, int32_t index, String& problem);

}  // namespace morvath
