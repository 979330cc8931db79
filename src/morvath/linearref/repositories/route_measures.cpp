/*
 * Looks up places on a route in both directions: from a measure to points, and from a point to a
 * measure. Both first ask IsEmpty, and a route that is empty or cannot answer counts as nothing
 * found. They part on later failures: the first throws E_FAIL, the second gives NaN.
 */
#include "morvath/linearref/repositories/route_measures.h"

#include <limits>

#include "morvath/linearref/definition/lrs_failures.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/platform/com/class_registry.h"

namespace morvath::VettorLocationReferencing {
namespace {

// The result tells whether the geometry answered; `empty` is set only then.
bool IsEmpty(IGeometry* geometry, bool& empty) {
  VARIANT_BOOL answer = VARIANT_TRUE;
  if (FAILED(geometry->get_IsEmpty(&answer))) return false;
  empty = answer != VARIANT_FALSE;
  return true;
}

}  // namespace

IPointCollectionPtr GetPointsAtMeasure(IGeometry* route, double measure) {
  bool empty = true;
  if (!route || !IsEmpty(route, empty) || empty) return nullptr;
  const IMeasuredCurvePtr measured(route);
  if (!measured) ThrowResult(E_FAIL);
  IGeometryPtr points;
  ThrowOnFailure(measured->GetPointsAtM(measure, 0.0, &points), E_FAIL);
  return IPointCollectionPtr(points);
}

double GetMeasureAtPoint(ICurvePtr& route, IPointPtr& point, double tolerance) {
  double measure = std::numeric_limits<double>::quiet_NaN();
  bool empty = true;
  if (route && point && IsEmpty(route, empty) && !empty) {
    const auto nearest = CreateObject<IPoint>(kPointClass);
    double along = 0, distance = 0;
    VARIANT_BOOL onRight = VARIANT_FALSE;
    // The distance is compared only after the query succeeded; one equal to the tolerance still
    // counts.
    if (nearest &&
        SUCCEEDED(route->QueryPointAndDistance(point, VARIANT_FALSE, nearest, &along, &distance,
                                               &onRight)) &&
        distance <= tolerance) {
      double found = measure;
      if (SUCCEEDED(nearest->get_M(&found))) measure = found;
    }
  }
  route = nullptr;
  point = nullptr;
  return measure;
}

}  // namespace morvath::VettorLocationReferencing
