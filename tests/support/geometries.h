#pragma once

#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/geometry/curve.h"

// Geometries for tests in one line. `MakePoint(x, y)`, `MakeEnvelope({x1, y1, x2, y2})`,
// `MakeSpatialReference(4326)` and `MakeUnknownSpatialReference()` come with this header too.

namespace morvath {

using Points = std::vector<WKSPoint>;

IMultipointPtr MakeMultipoint(const Points& points, ISpatialReference* reference = nullptr);

/// One path: `MakeLine({{0, 0}, {3, 4}})`.
IPolylinePtr MakeLine(const Points& points, ISpatialReference* reference = nullptr);
IPolylinePtr MakeLines(const std::vector<Points>& paths, ISpatialReference* reference = nullptr);

/// One ring, which is closed if it is open. Outer rings run clockwise.
IPolygonPtr MakePolygon(const Points& ring, ISpatialReference* reference = nullptr);
IPolygonPtr MakePolygonOfRings(const std::vector<Points>& rings,
                               ISpatialReference* reference = nullptr);
/// A rectangle as a polygon: `MakeBox({0, 0, 10, 5})`.
IPolygonPtr MakeBox(const WKSEnvelope& bounds, ISpatialReference* reference = nullptr);

/// The vertices of a point, or of all parts of a geometry; none for null.
Points VerticesOf(IGeometry* geometry);
/// Empty for null.
WKSEnvelope ExtentOf(IGeometry* geometry);

/// A place in a plane coordinate system.
struct Place {
  double x, y;
};

/// Where a longitude and latitude in degrees land in web Mercator, worked out by hand from the
/// sphere's formulas rather than by the projection engine.
Place WebMercatorOf(double longitude, double latitude);

}  // namespace morvath
