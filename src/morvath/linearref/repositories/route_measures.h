#pragma once

// Places on a route's shape, a polyline with measures.

#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"

namespace morvath::VettorLocationReferencing {

/// The points of the route that have the measure; null for a null or empty route. A route without
/// measures, or a failing search, throws E_FAIL.
IPointCollectionPtr GetPointsAtMeasure(IGeometry* route, double measure);

/// The measure of the route's place nearest to the point, when that lies within the tolerance of
/// it; NaN otherwise. The call lets go of both references and clears them, whatever it finds.
double GetMeasureAtPoint(ICurvePtr& route, IPointPtr& point, double tolerance);

}  // namespace morvath::VettorLocationReferencing
