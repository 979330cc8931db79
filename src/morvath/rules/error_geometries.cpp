/*
 * Prepares shapes for a validation error class, which has to hold both Z and M values.
 * GetValidationErrorShape takes a copy of the feature's shape, compares its reference with that of
 * the error class, projects it through ProjectShape when the two differ, and then lets GiveZValues
 * and GiveMAwareness complete it. MakeGeometryZAndMAware does that last part alone, in place on
 * the caller's own geometry. No state is kept between calls.
 */
#include "morvath/rules/error_geometries.h"

#include <cmath>

#include "morvath/core/values/getters.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/rows/row.h"
#include "morvath/platform/com/out_params.h"

namespace morvath::AttributeRuleUtil {
namespace {

/// 0 for a Z that the geometry did not count, or that is not a number.
double KnownZ(double z, bool wasAware) { return wasAware && !std::isnan(z) ? z : 0; }

/// Gives the geometry Z values: all 0 when it was not aware of Z, or else 0 in place of each one
/// that is not a number.
HRESULT GiveZValues(IGeometry& geometry) {
  // A geometry that does not offer this interface is left unchanged, which counts as success.
  const IZAwarePtr aware(&geometry);
  if (!aware) return S_OK;
  // The old awareness has to be read before the next call switches it on, because afterwards the
  // geometry would report itself aware in either case. A Z of 12.5 stays 12.5 on a shape that was
  // aware and becomes 0 on one that was not.
  VARIANT_BOOL wasAware = VARIANT_FALSE;
  RETURN_IF_FAILED(aware->get_ZAware(&wasAware));
  RETURN_IF_FAILED(aware->put_ZAware(VARIANT_TRUE));
  if (const IPointPtr point{&geometry}) {
    double z = 0;
    RETURN_IF_FAILED(point->get_Z(&z));
    return point->put_Z(KnownZ(z, wasAware));
  }
  // Each end of the range is cleaned on its own: an aware envelope whose lower Z is not a number
  // and whose upper Z is 8 gets the range 0 to 8.
  if (const IEnvelopePtr envelope{&geometry}) {
    double zMin = 0, zMax = 0;
    RETURN_IF_FAILED(envelope->get_ZMin(&zMin));
    RETURN_IF_FAILED(envelope->get_ZMax(&zMax));
    return envelope->PutZRange(KnownZ(zMin, wasAware), KnownZ(zMax, wasAware));
  }
  if (const IZValuesPtr values{&geometry}) {
    return wasAware ? values->SetNonSimpleZs(0) : values->SetConstantZ(0);
  }
  return S_OK;
}

HRESULT GiveMAwareness(IGeometry& geometry) {
  const IMAwarePtr aware(&geometry);
  return aware ? aware->put_MAware(VARIANT_TRUE) : S_OK;
}

// Any doubt counts as a difference: if the reference cannot compare, or the comparison fails, the
// answer is false and the caller projects.
bool IsSameSystem(ISpatialReference* one, ISpatialReference* other) {
  const ICoordinateSystemComparePtr compare(one);
  VARIANT_BOOL same = VARIANT_FALSE;
  return compare && SUCCEEDED(compare->IsSameCoordinateSystemEx(other, VARIANT_FALSE, &same)) &&
         same;
}

/// Projects the shape from the feature's class into `target`.
HRESULT ProjectShape(IFeature& feature, IGeometry& shape, ISpatialReference* source,
                     ISpatialReference* target) {
  ITablePtr table;
  RETURN_IF_FAILED(IRowPtr(&feature)->get_Table(&table));
  const IFeatureClassImplPtr featureClass(table);
  qeltTransformDirection direction = qeltTransformForward;
  ITransformationPtr transformation;
  int32_t hint = 0;
  // The hint is optional. A failed lookup, or one that yields no geographic transformation, falls
  // through to the plain projection below instead of failing the call.
  if (featureClass && SUCCEEDED(featureClass->GetProjectionHintInfo(source, target, &direction,
                                                                    &transformation, &hint))) {
    if (const IGeoTransformationPtr datums{transformation}) {
      return shape.ProjectEx(target, direction, datums);
    }
  }
  return shape.Project(target);
}

}  // namespace

HRESULT MakeGeometryZAndMAware(IFeatureClass* featureClass, IGeometry* geometry) {
  const IFeatureClassImplPtr stored(featureClass);
  if (!stored || !geometry) return S_OK;
  VARIANT_BOOL hasZs = VARIANT_FALSE, hasMs = VARIANT_FALSE;
  RETURN_IF_FAILED(stored->get_HasZs(&hasZs));
  RETURN_IF_FAILED(stored->get_HasMs(&hasMs));
  if (!hasZs) return kErrorGeometryHasNoZ;
  if (!hasMs) return kErrorGeometryHasNoM;
  RETURN_IF_FAILED(GiveZValues(*geometry));
  return GiveMAwareness(*geometry);
}

HRESULT GetValidationErrorShape(IFeatureClass* errorClass, IFeature* feature, IGeometry** shape) {
  RETURN_IF_FAILED(ClearOut(shape));
  if (!errorClass || !feature) return E_POINTER;
  const ISpatialReferencePtr target =
      ObjectOf(IGeoDatasetPtr(errorClass), &IGeoDataset::get_SpatialReference);
  // All later steps change the geometry in place, so they work on a copy and the feature keeps its
  // own shape.
  IGeometryPtr copy;
  RETURN_IF_FAILED(feature->get_ShapeCopy(&copy));
  if (!copy) return S_OK;
  const ISpatialReferencePtr source = ObjectOf(copy, &IGeometry::get_SpatialReference);
  // The out argument was cleared on entry, so S_OK can come with a null shape; callers have to
  // test the pointer as well as the result.
  if (!source) return S_OK;

  if (!IsSameSystem(source, target)) {
    RETURN_IF_FAILED(ProjectShape(*feature, *copy, source, target));
    RETURN_IF_FAILED(copy->putref_SpatialReference(target));
  }
  // For an error class without this interface, the copy is returned with its Z and M state
  // unchanged.
  if (const IFeatureClassImplPtr stored{errorClass}) {
    VARIANT_BOOL hasZs = VARIANT_FALSE, hasMs = VARIANT_FALSE;
    RETURN_IF_FAILED(stored->get_HasZs(&hasZs));
    RETURN_IF_FAILED(stored->get_HasMs(&hasMs));
    if (!hasZs || !hasMs) return kErrorGeometryHasNoZ;
    RETURN_IF_FAILED(GiveZValues(*copy));
    RETURN_IF_FAILED(GiveMAwareness(*copy));
  }
  return Answer(shape, copy);
}

}  // namespace morvath::AttributeRuleUtil
