/*
 * Creates geometries, points, envelopes and spatial references through the COM class registry, and
 * moves geometries to and from shape buffers. CreateGeometry picks the class from a table by
 * geometry type, while the Make functions have a fixed class each. The latter fold failed steps
 * into a null pointer, so their callers have one thing to test; the others answer an HRESULT.
 */
#include "morvath/core/geometry/geometry_makers.h"

#include <algorithm>
#include <utility>

#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath {
namespace {

using GeometryClass = std::pair<qeltGeometryType, GUID>;

// A type needs a row here before CreateGeometry can make it. Segments, bags and triangle parts
// have rows as well as the whole geometries.
constexpr GeometryClass kClasses[] = {
    {qeltGeometryPoint, kPointClass},
    {qeltGeometryMultipoint, kMultipointClass},
    {qeltGeometryPolyline, kPolylineClass},
    {qeltGeometryPolygon, kPolygonClass},
    {qeltGeometryEnvelope, kEnvelopeClass},
    {qeltGeometryPath, kPathClass},
    {qeltGeometryMultiPatch, kMultiPatchClass},
    {qeltGeometryRing, kRingClass},
    {qeltGeometryLine, kLineClass},
    {qeltGeometryCircularArc, kCircularArcClass},
    {qeltGeometryBezier3Curve, kBezierCurveClass},
    {qeltGeometryEllipticArc, kEllipticArcClass},
    {qeltGeometryBag, kGeometryBagClass},
    {qeltGeometryTriangleStrip, kTriangleStripClass},
    {qeltGeometryTriangleFan, kTriangleFanClass},
    {qeltGeometryTriangles, kTrianglesClass},
};

}  // namespace

// The pointer leads into the static table, so it stays valid for the whole run and must not be
// freed.
const GUID* ClassOfGeometryType(qeltGeometryType type) {
  const auto* found = std::ranges::find(kClasses, type, &GeometryClass::first);
  return found == std::end(kClasses) ? nullptr : &found->second;
}

HRESULT CreateGeometry(qeltGeometryType type, ISpatialReference* reference, IGeometry** geometry) {
  RETURN_IF_FAILED(ClearOut(geometry));
  const GUID* classId = ClassOfGeometryType(type);
  if (!classId) return E_INVALIDARG;

  IGeometryPtr made;
  RETURN_IF_FAILED(CreateObject(*classId, &made));
  // Without a reference the setter is not called, and the new object keeps what it was created
  // with. Detach then hands over the one reference that `made` holds, so the caller must release
  // it.
  if (reference) RETURN_IF_FAILED(made->putref_SpatialReference(reference));
  *geometry = made.Detach();
  return S_OK;
}

IPointPtr MakePoint(double x, double y, ISpatialReference* reference) {
  auto point = CreateObject<IPoint>(kPointClass);
  // The steps are chained, so the first failure skips the rest. A point whose coordinates or
  // reference could not be set is released, not returned half done.
  const bool made = point && SUCCEEDED(point->PutCoords(x, y)) &&
                    SUCCEEDED(point->putref_SpatialReference(reference));
  return made ? point : nullptr;
}

IEnvelopePtr MakeEnvelope(const WKSEnvelope& bounds, ISpatialReference* reference) {
  auto envelope = CreateObject<IEnvelope>(kEnvelopeClass);
  const bool made = envelope && SUCCEEDED(envelope->PutWKSCoords(bounds)) &&
                    SUCCEEDED(envelope->putref_SpatialReference(reference));
  return made ? envelope : nullptr;
}

ISpatialReferencePtr MakeSpatialReference(int32_t code) {
  ISpatialReferencePtr reference;
  if (auto factory = CreateObject<ISpatialReferenceFactory>(kSpatialReferenceEnvironmentClass)) {
    // The result is not examined: `reference` starts as null, and that null is what tells the
    // caller of a failure.
    factory->CreateSpatialReference(code, &reference);
  }
  return reference;
}

ISpatialReferencePtr MakeUnknownSpatialReference() {
  // The object is created by its resolution interface because the three grids are set first. The
  // return then queries the same object for its spatial reference interface.
  const auto grids = CreateObject<ISpatialReferenceResolution>(kUnknownCoordinateSystemClass);
  const bool made = grids && SUCCEEDED(grids->SetDefaultXYResolution()) &&
                    SUCCEEDED(grids->SetDefaultZResolution()) &&
                    SUCCEEDED(grids->SetDefaultMResolution());
  return made ? ISpatialReferencePtr(grids) : nullptr;
}

bool HaveSameCoordinateSystem(ISpatialReference* a, ISpatialReference* b) {
  // Catches two nulls as well as one shared object. After it, a null `a` has no compare interface
  // and gives false.
  if (a == b) return true;
  const ICoordinateSystemComparePtr compare(a);
  VARIANT_BOOL same = VARIANT_FALSE;
  return compare && SUCCEEDED(compare->IsSameCoordinateSystem(b, &same)) && same;
}

HRESULT ExportShape(IGeometry* geometry, std::vector<uint8_t>& shape) {
  const IShapeBufferPtr buffer(geometry);
  if (!buffer) return geometry ? kErrorGeometryTypeNotSupported : E_POINTER;
  int32_t size = 0;
  // The size is asked for with the same export flag as the data, since the vector must be exactly
  // as large as the export that follows. If this call fails, `shape` keeps its old contents.
  RETURN_IF_FAILED(buffer->get_ShapeSize(kShapeExportPlain, &size));
  shape.resize(size);
  return buffer->ExportToShape(kShapeExportPlain, size, shape.data(), nullptr);
}

HRESULT ImportShape(std::span<const uint8_t> shape, IGeometry* geometry) {
  const IShapeBufferPtr buffer(geometry);
  if (!buffer) return geometry ? kErrorGeometryTypeNotSupported : E_POINTER;
  // The interface takes a 32-bit signed length. A span of 2,147,483,648 bytes would turn negative
  // in the cast below, so it is refused first.
  if (!std::in_range<int32_t>(shape.size())) return kErrorInvalidGeometry;
  return buffer->ImportFromShape(kShapeImportDefault, static_cast<int32_t>(shape.size()),
                                 shape.data(), nullptr);
}

}  // namespace morvath
