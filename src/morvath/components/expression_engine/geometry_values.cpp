/*
 * Converts geometries to the members of script objects and back, through the Duktape value stack.
 * On the way out, PutGeometryMembers reads the awareness and reference code once and hands them
 * down, so that vertices, parts and the object itself agree. On the way in, GeometryFromMembers
 * judges an object by the members it has, not by its "type", gathers all vertices into plain
 * vectors while noting whether z or m occurs, and only then builds the geometry. Both directions
 * use the same member names, so a change to a name on one side needs the same change on the other.
 */
#include "morvath/components/expression_engine/geometry_values.h"

#include <vector>

#include "duktape.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/geometry_parts.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"

namespace morvath {
namespace {

// Gives 0 alike for a geometry without a reference, a failed call and a reference whose code
// cannot be read; PushReference turns that 0 into an object without "wkid".
int32_t CodeOf(IGeometry& geometry) {
  ISpatialReferencePtr reference;
  int32_t code = 0;
  if (FAILED(geometry.get_SpatialReference(&reference)) || !reference) return 0;
  return SUCCEEDED(reference->get_FactoryCode(&code)) ? code : 0;
}

// The index is made absolute before the push: a target of -1 means the object on top, but once the
// number is pushed -1 would mean the number itself. The put takes the number off again, so the
// stack ends as it began.
void PutNumber(duk_context* context, duk_idx_t target, const char* name, double value) {
  target = duk_normalize_index(context, target);
  duk_push_number(context, value);
  duk_put_prop_string(context, target, name);
}

void PushReference(duk_context* context, int32_t code) {
  duk_push_object(context);
  if (code > 0) PutNumber(context, -1, "wkid", code);
}

// Each vertex is a complete point object with its own type and reference, so a script can take one
// out of a path and pass it on as a geometry. Leaves exactly one value on the stack for the caller
// to store.
void PushVertex(duk_context* context, IPoint& point, Awareness awareness, int32_t code) {
  double x = 0;
  double y = 0;
  point.QueryCoords(&x, &y);
  duk_push_object(context);
  duk_push_string(context, "point");
  duk_put_prop_string(context, -2, "type");
  PutNumber(context, -1, "x", x);
  PutNumber(context, -1, "y", y);
  if (awareness.z) {
    double z = 0;
    point.get_Z(&z);
    PutNumber(context, -1, "z", z);
  }
  if (awareness.m) {
    double m = 0;
    point.get_M(&m);
    PutNumber(context, -1, "m", m);
  }
  PushReference(context, code);
  duk_put_prop_string(context, -2, "spatialReference");
}

void PushVertices(duk_context* context, IPointCollection& points, Awareness awareness,
                  int32_t code) {
  int32_t count = 0;
  points.get_PointCount(&count);
  duk_push_array(context);
  for (int32_t i = 0; i < count; ++i) {
    IPointPtr point;
    // A point that cannot be read leaves its index unset, so the points after it keep the numbers
    // they have in the collection.
    if (FAILED(points.get_Point(i, &point)) || !point) continue;
    PushVertex(context, *point, awareness, code);
    duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(i));
  }
}

void PushParts(duk_context* context, IGeometry& geometry, Awareness awareness, int32_t code) {
  const IGeometryCollectionPtr parts(&geometry);
  int32_t count = 0;
  // Without a collection the count stays 0 and an empty array is pushed, so the caller has a value
  // to store in either case.
  if (parts) parts->get_GeometryCount(&count);
  duk_push_array(context);
  for (int32_t i = 0; i < count; ++i) {
    IGeometryPtr part;
    if (FAILED(parts->get_Geometry(i, &part))) continue;
    const IPointCollectionPtr points(part);
    if (!points) continue;
    PushVertices(context, *points, awareness, code);
    duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(i));
  }
}

const char* TypeName(qeltGeometryType type) {
  switch (type) {
    case qeltGeometryPoint:
      return "point";
    case qeltGeometryMultipoint:
      return "multipoint";
    case qeltGeometryPolyline:
      return "polyline";
    case qeltGeometryPolygon:
      return "polygon";
    case qeltGeometryEnvelope:
      return "extent";
    default:
      return "geometry";
  }
}

// ---- From members -------------------------------------------------------------------------------

bool NumberMember(duk_context* context, duk_idx_t index, const char* name, double& value) {
  duk_get_prop_string(context, index, name);
  const bool has = duk_is_number(context, -1);
  if (has) value = duk_get_number(context, -1);
  duk_pop(context);
  return has;
}

// Takes a vertex as an array or as an object with x and y. By position, [1, 2, 3] gives z = 3 and
// [1, 2, 3, 4] also gives m = 4, so m cannot be given in an array without a place for z. `seen` is
// only ever switched on, which lets one value collect over all vertices of a geometry.
bool ReadVertex(duk_context* context, duk_idx_t index, Vertex& vertex, Awareness& seen) {
  index = duk_normalize_index(context, index);
  if (duk_is_array(context, index)) {
    const auto length = static_cast<duk_uarridx_t>(duk_get_length(context, index));
    if (length < 2) return false;
    double* coordinates[] = {&vertex.x, &vertex.y, &vertex.z, &vertex.m};
    for (duk_uarridx_t i = 0; i < length && i < 4; ++i) {
      duk_get_prop_index(context, index, i);
      const bool isNumber = duk_is_number(context, -1);
      if (isNumber) *coordinates[i] = duk_get_number(context, -1);
      duk_pop(context);
      // Only x and y must be numbers. In [1, 2, null, 7] the z keeps its initial value and m
      // becomes 7, while both count as seen, because that goes by the length.
      if (!isNumber && i < 2) return false;
    }
    seen.z = seen.z || length > 2;
    seen.m = seen.m || length > 3;
    return true;
  }
  if (!duk_is_object(context, index)) return false;
  if (!NumberMember(context, index, "x", vertex.x) ||
      !NumberMember(context, index, "y", vertex.y)) {
    return false;
  }
  if (NumberMember(context, index, "z", vertex.z)) seen.z = true;
  if (NumberMember(context, index, "m", vertex.m)) seen.m = true;
  return true;
}

using Vertices = std::vector<Vertex>;

// With `nested`, each item is a list of vertices and becomes a part of its own. Otherwise the
// items are the vertices and all go into one part, made at the first item, so an empty list yields
// no part at all.
bool ReadParts(duk_context* context, duk_idx_t list, bool nested, std::vector<Vertices>& parts,
               Awareness& seen) {
  const auto count = static_cast<duk_uarridx_t>(duk_get_length(context, list));
  for (duk_uarridx_t i = 0; i < count; ++i) {
    duk_get_prop_index(context, list, i);
    const duk_idx_t item = duk_get_top_index(context);
    if (!nested) {
      if (parts.empty()) parts.emplace_back();
      Vertex vertex;
      const bool read = ReadVertex(context, item, vertex, seen);
      duk_pop(context);
      if (!read) return false;
      parts.back().push_back(vertex);
      continue;
    }
    if (!duk_is_array(context, item)) return false;
    Vertices& part = parts.emplace_back();
    const auto vertices = static_cast<duk_uarridx_t>(duk_get_length(context, item));
    for (duk_uarridx_t j = 0; j < vertices; ++j) {
      duk_get_prop_index(context, item, j);
      Vertex vertex;
      const bool read = ReadVertex(context, -1, vertex, seen);
      duk_pop(context);
      if (!read) return false;
      part.push_back(vertex);
    }
    duk_pop(context);
  }
  return true;
}

// Switches awareness on where asked and leaves it alone otherwise.
HRESULT SetAwareness(IGeometry* geometry, Awareness awareness) {
  if (awareness.z) RETURN_IF_FAILED(IZAwarePtr(geometry)->put_ZAware(VARIANT_TRUE));
  if (awareness.m) RETURN_IF_FAILED(IMAwarePtr(geometry)->put_MAware(VARIANT_TRUE));
  return S_OK;
}

HRESULT AddVertices(IGeometry* target, const Vertices& part, Awareness awareness,
                    ISpatialReference* reference) {
  const IPointCollectionPtr points(target);
  if (!points) return E_INVALIDARG;
  for (const Vertex& vertex : part) {
    const IPointPtr point = PointOf(vertex, awareness, reference);
    if (!point) return E_FAIL;
    RETURN_IF_FAILED(points->AddPoint(point));
  }
  return S_OK;
}

// Gives null at the first failure, so a partly filled geometry never reaches the caller. Any type
// other than multipoint and polygon gets paths as its parts.
IGeometryPtr BuildGeometry(qeltGeometryType type, const std::vector<Vertices>& parts,
                           Awareness awareness, ISpatialReference* reference) {
  IGeometryPtr geometry;
  if (FAILED(CreateGeometry(type, reference, &geometry)) ||
      FAILED(SetAwareness(geometry, awareness))) {
    return nullptr;
  }
  if (type == qeltGeometryMultipoint) {
    // Uses the first part alone, which holds every vertex because ReadParts gathers an unnested
    // list into one. No parts means an empty multipoint, not a failure.
    if (!parts.empty() && FAILED(AddVertices(geometry, parts.front(), awareness, reference))) {
      return nullptr;
    }
    return geometry;
  }
  const IGeometryCollectionPtr collection(geometry);
  const qeltGeometryType partType =
      type == qeltGeometryPolygon ? qeltGeometryRing : qeltGeometryPath;
  for (const Vertices& vertices : parts) {
    IGeometryPtr part;
    if (FAILED(CreateGeometry(partType, reference, &part)) ||
        FAILED(SetAwareness(part, awareness)) ||
        FAILED(AddVertices(part, vertices, awareness, reference)) ||
        FAILED(collection->AddGeometry(part))) {
      return nullptr;
    }
  }
  return geometry;
}

// The range test comes before the cast because converting a double outside the range of int32_t is
// undefined: a wkid of 1e12 gives no reference, as does a NaN, for which both comparisons are
// false.
ISpatialReferencePtr ReferenceMember(duk_context* context, duk_idx_t index) {
  duk_get_prop_string(context, index, "spatialReference");
  double code = 0;
  const bool has = duk_is_object(context, -1) && NumberMember(context, -1, "wkid", code);
  duk_pop(context);
  return has && code > 0 && code < INT32_MAX ? MakeSpatialReference(static_cast<int32_t>(code))
                                             : nullptr;
}

}  // namespace

void PutGeometryMembers(duk_hthread* context, int32_t target, IGeometry& geometry) {
  target = duk_normalize_index(context, target);
  qeltGeometryType type = qeltGeometryNull;
  geometry.get_GeometryType(&type);
  const Awareness awareness = AwarenessOf(geometry);
  const int32_t code = CodeOf(geometry);
  duk_push_string(context, TypeName(type));
  duk_put_prop_string(context, target, "type");
  duk_push_boolean(context, awareness.z);
  duk_put_prop_string(context, target, "hasZ");
  duk_push_boolean(context, awareness.m);
  duk_put_prop_string(context, target, "hasM");
  PushReference(context, code);
  duk_put_prop_string(context, target, "spatialReference");
  switch (type) {
    case qeltGeometryPoint: {
      // Builds a temporary vertex object and moves its coordinates to the target, so points and
      // vertices share one way of reading z and m. A coordinate that is not there is dropped, so
      // the target gets no "z" member holding undefined.
      PushVertex(context, *IPointPtr(&geometry), awareness, code);
      for (const char* name : {"x", "y", "z", "m"}) {
        duk_get_prop_string(context, -1, name);
        if (duk_is_undefined(context, -1)) {
          duk_pop(context);
        } else {
          duk_put_prop_string(context, target, name);
        }
      }
      duk_pop(context);
      break;
    }
    case qeltGeometryMultipoint:
      PushVertices(context, *IPointCollectionPtr(&geometry), awareness, code);
      duk_put_prop_string(context, target, "points");
      break;
    case qeltGeometryPolyline:
    case qeltGeometryPolygon:
      PushParts(context, geometry, awareness, code);
      duk_put_prop_string(context, target, type == qeltGeometryPolygon ? "rings" : "paths");
      break;
    case qeltGeometryEnvelope: {
      double bounds[4] = {};
      IEnvelopePtr(&geometry)->QueryCoords(&bounds[0], &bounds[1], &bounds[2], &bounds[3]);
      const char* names[] = {"xmin", "ymin", "xmax", "ymax"};
      for (int32_t i = 0; i < 4; ++i) PutNumber(context, target, names[i], bounds[i]);
      break;
    }
    default:
      break;
  }
}

// The order of the tests decides for objects that fit several kinds: four bounds make an extent,
// then x and y a point, then the first of paths, rings and points that is an array. The reference
// comes from the outer object alone, and hasZ and hasM are not consulted. `problem` is filled from
// the start and keeps its text on success, so only the returned pointer tells whether it worked.
IGeometryPtr GeometryFromMembers(duk_hthread* context, int32_t index, String& problem) {
  index = duk_normalize_index(context, index);
  problem = u"The value is no geometry.";
  // Arrays are turned away here because ReadVertex would accept them: a bare [1, 2] would
  // otherwise become a point.
  if (!duk_is_object(context, index) || duk_is_array(context, index)) return nullptr;
  const ISpatialReferencePtr reference = ReferenceMember(context, index);
  Awareness seen;
  double bounds[4] = {};
  if (NumberMember(context, index, "xmin", bounds[0]) &&
      NumberMember(context, index, "ymin", bounds[1]) &&
      NumberMember(context, index, "xmax", bounds[2]) &&
      NumberMember(context, index, "ymax", bounds[3])) {
    return IGeometryPtr(MakeEnvelope({bounds[0], bounds[1], bounds[2], bounds[3]}, reference));
  }
  Vertex vertex;
  // A failed attempt returns before z and m are looked at, so `seen` is still unchanged when the
  // lists are read.
  if (ReadVertex(context, index, vertex, seen)) {
    return IGeometryPtr(PointOf(vertex, seen, reference));
  }
  const struct {
    const char* member;
    qeltGeometryType type;
    bool nested;
  } kinds[] = {{"paths", qeltGeometryPolyline, true},
               {"rings", qeltGeometryPolygon, true},
               {"points", qeltGeometryMultipoint, false}};
  for (const auto& [member, type, nested] : kinds) {
    duk_get_prop_string(context, index, member);
    const duk_idx_t list = duk_get_top_index(context);
    // A member that is missing or null moves on to the next kind, while an array settles it, even
    // an empty one: {"paths": []} gives an empty polyline.
    if (!duk_is_array(context, list)) {
      duk_pop(context);
      continue;
    }
    std::vector<Vertices> parts;
    const bool read = ReadParts(context, list, nested, parts, seen);
    duk_pop(context);
    if (!read) {
      problem = u"A vertex of the geometry is not a point.";
      return nullptr;
    }
    IGeometryPtr geometry = BuildGeometry(type, parts, seen, reference);
    if (!geometry) problem = u"The geometry could not be made.";
    return geometry;
  }
  return nullptr;
}

}  // namespace morvath
