/*
 * Derives plain polygons from shapes, and densifies or generalizes curves in place. Whether a
 * shape can be handled is found out by asking it for an interface. ConvertToOutline wraps
 * QueryOutline and manages two pieces of state around it: the multipatch's footprint and the
 * environment's envelope setting.
 */
#include "morvath/core/geometry/outlines.h"

#include <array>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/values/clone.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::KivCoreUtil {
namespace {

// Null when the vector can't be created or set, so that QueryOutline can test all its parts at
// once.
ComPtr<IVector3D> MakeVector(double x, double y, double z) {
  auto vector = CreateObject<IVector3D>(kVector3DClass);
  return vector && SUCCEEDED(vector->SetComponents(x, y, z)) ? vector : nullptr;
}

}  // namespace

HRESULT QueryOutline(IGeometry* geometry, IGeometry** outline) {
  if (FAILED(ClearOut(outline)) || !geometry) return E_POINTER;
  const ComPtr<IPlanarOutline> solid(geometry);
  const IPointPtr origin = MakePoint(0, 0);
  const auto xAxis = MakeVector(1, 0, 0);
  const auto normal = MakeVector(0, 0, 1);
  const auto polygon = CreateObject<IClone>(kPolygonClass);
  if (!solid || !origin || !xAxis || !normal || !polygon) return E_FAIL;

  // Puts the origin at Z = 0, so that with the normal (0, 0, 1) the outline lies in the XY plane.
  RETURN_IF_FAILED(origin->put_Z(0));
  IGeometryPtr footprint;
  RETURN_IF_FAILED(solid->GetOutline(origin, xAxis, normal, &footprint));
  // The answer is the polygon created here, filled from the footprint, and not the object that
  // GetOutline returned.
  RETURN_IF_FAILED(polygon->Assign(IClonePtr(footprint)));
  return Answer(outline, IGeometryPtr(polygon));
}

HRESULT ConvertToOutline(IGeometry* geometry, IGeometry** outline) {
  const ComPtr<IMultiPatch> patches(geometry);
  if (!patches) return QueryOutline(geometry, outline);
  RETURN_IF_FAILED(ClearOut(outline));
  const auto environment = CreateObject<IGeometryEnvironment>(kGeometryEnvironmentClass);
  if (!environment) return E_FAIL;

  const bool usesEnvelope = FlagOf(environment, &IGeometryEnvironment::get_UseEnvelopeAsFootprint);
  patches->InvalidateFootprint();
  if (!usesEnvelope) return QueryOutline(geometry, outline);

  environment->put_UseEnvelopeAsFootprint(VARIANT_FALSE);
  // The result is held until the setting is back on, so that a failed outline restores it as well.
  const HRESULT result = QueryOutline(geometry, outline);
  environment->put_UseEnvelopeAsFootprint(VARIANT_TRUE);
  // Drops the exact footprint, so that one asked for later is computed under the restored setting.
  patches->InvalidateFootprint();
  return result;
}

HRESULT QueryExtent(IGeometry* geometry, IGeometry** extent) {
  if (FAILED(ClearOut(extent)) || !geometry) return E_POINTER;
  IEnvelopePtr envelope;
  RETURN_IF_FAILED(geometry->get_Envelope(&envelope));
  const ComPtr<IEnvelopeZ> box(envelope);
  const auto polygon = CreateObject<IPointCollection>(kPolygonClass);
  if (!box || !polygon) return E_FAIL;

  std::array<WKSPointZ, 5> ring;
  RETURN_IF_FAILED(box->QueryCorners(ring));
  WKSEnvelopeZ bounds;
  RETURN_IF_FAILED(box->QueryWKSCoordsZ(&bounds));
  // One raised corner is enough for the ring to reach ZMax. It is neither the first nor the last
  // point, so the ring stays closed.
  ring[2].Z = bounds.ZMax;
  RETURN_IF_FAILED(polygon->SetWKSPointZs(ring));
  return Answer(extent, IGeometryPtr(polygon));
}

HRESULT DensifyGeometryWithDefaultSegmentLengthAndDeviation(IGeometry* geometry) {
  const ComPtr<IPolycurve> curve(geometry);
  VARIANT_BOOL curved = VARIANT_FALSE;
  // Without a curve the flag stays false, so the null pointer is not used below.
  if (curve) RETURN_IF_FAILED(IsTrueCurve(geometry, curved));
  return curved ? curve->Densify(-1, 0) : S_OK;
}

HRESULT GeneralizeGeometry(IGeometry* geometry, double maxOffset) {
  const ComPtr<IPolycurve> curve(geometry);
  // An offset that is zero, negative or NaN leaves the curve alone and still counts as success.
  return curve && maxOffset > 0 ? curve->Generalize(maxOffset) : S_OK;
}

HRESULT IsTrueCurve(IGeometry* geometry, VARIANT_BOOL& curved) {
  curved = VARIANT_FALSE;
  const ComPtr<ISegmentCollection> segments(geometry);
  return segments ? segments->HasNonLinearSegments(&curved) : S_OK;
}

}  // namespace morvath::KivCoreUtil
