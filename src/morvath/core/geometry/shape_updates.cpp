/*
 * Brings shapes into a given spatial reference and completes their missing Zs. The feature
 * overload of UpdateSpatialReference compares references by identity and gives a shape that has
 * none the target; the geometry overload compares by equality and leaves such a shape alone.
 * FinalizeZs interpolates first and falls back on a default.
 */
#include "morvath/core/geometry/shape_updates.h"

#include <cmath>

#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/feature.h"

namespace morvath::KivCoreUtil {
namespace {

/// What this can't work out is filled in afterwards, so its failures do not matter.
void InterpolateZs(IGeometry* geometry) {
  if (const IZValuesPtr values{geometry}; values && Supports<IPolygon>(geometry)) {
    values->CalculateNonSimpleZs();
  } else if (const IVertexInterpolationPtr line{geometry}) {
    line->InterpolateMissing(IVertexInterpolation::kZValues, -1, -1);
  }
}

// A missing Z is stored as NaN, so a real height of 0 is not overwritten.
bool LacksZ(IPoint* point) { return std::isnan(ValueOf(point, &IPoint::get_Z)); }

HRESULT ApplyDefaultZs(IGeometry* geometry, IZAware& awareness, double defaultZ) {
  RETURN_IF_FAILED(awareness.put_ZAware(VARIANT_TRUE));
  if (const IZValuesPtr values{geometry}) return values->SetNonSimpleZs(defaultZ);

  const IPointCollectionPtr points(geometry);
  // For a geometry that is no point collection the count is 0, and control passes to the single
  // point below.
  for (int32_t i = 0, count = ValueOf(points, &IPointCollection::get_PointCount); i < count; ++i) {
    IPointPtr vertex;
    RETURN_IF_FAILED(points->get_Point(i, &vertex));
    if (!LacksZ(vertex)) continue;
    RETURN_IF_FAILED(vertex->put_Z(defaultZ));
    // The vertex is written back explicitly, so the change doesn't depend on get_Point handing out
    // a live point.
    RETURN_IF_FAILED(points->UpdatePoint(i, vertex));
  }
  const IPointPtr point(geometry);
  return point && LacksZ(point) ? point->put_Z(defaultZ) : S_OK;
}

}  // namespace

HRESULT UpdateSpatialReference(IFeature* feature, ISpatialReference* reference) {
  if (!feature) return E_INVALIDARG;
  IGeometryPtr shape;
  RETURN_IF_FAILED(feature->get_Shape(&shape));
  // Nothing to project: a success code, but one that callers can tell from S_OK.
  if (!shape) return S_FALSE;

  ISpatialReferencePtr own;
  RETURN_IF_FAILED(shape->get_SpatialReference(&own));
  if (IsSameObject(own, reference)) return S_OK;
  // Projecting needs a system to start from, so a shape without one is taken to be in the target
  // already.
  if (!own && FAILED(shape->putref_SpatialReference(reference))) return kErrorProjectionFailed;
  const IFeatureProjectPtr projecting(feature);
  return projecting ? projecting->Project(reference) : shape->Project(reference);
}

HRESULT UpdateSpatialReference(IGeometry* geometry, ISpatialReference* reference) {
  if (!geometry || !reference) return E_INVALIDARG;
  ISpatialReferencePtr own;
  RETURN_IF_FAILED(geometry->get_SpatialReference(&own));
  return !own || AreEqualObjects(own, reference) ? S_OK : geometry->Project(reference);
}

HRESULT FinalizeZs(IGeometry* geometry, double defaultZ) {
  const IZAwarePtr awareness(geometry);
  if (!awareness) return geometry ? E_NOINTERFACE : E_INVALIDARG;
  InterpolateZs(geometry);
  // Asked only after interpolating, so the default is used just where that was not enough.
  if (FlagOf(awareness, &IZAware::get_ZSimple)) return S_OK;
  return ApplyDefaultZs(geometry, *awareness, defaultZ);
}

}  // namespace morvath::KivCoreUtil
