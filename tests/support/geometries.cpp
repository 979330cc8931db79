/*
 * Builds test geometries through the point and geometry collection interfaces, and reads back
 * their vertices and extents. The makers of lines and polygons rest on MakeOf, which fills one
 * geometry, and on MakeOfParts, which assembles several paths. A step that fails is recorded by
 * EXPECT_OK as a test failure, but the helper runs on.
 */
#include "support/geometries.h"

#include <cmath>
#include <numbers>

#include "morvath/model/geometry/geometry_collections.h"
#include "support/errors.h"

namespace morvath {
namespace {

IGeometryPtr MakeOf(qeltGeometryType type, const Points& points, ISpatialReference* reference) {
  IGeometryPtr geometry;
  EXPECT_OK(CreateGeometry(type, reference, &geometry));
  EXPECT_OK(IPointCollectionPtr(geometry)->AddWKSPoints(points));
  return geometry;
}

IGeometryPtr MakeOfParts(qeltGeometryType type, const std::vector<Points>& parts,
                         ISpatialReference* reference) {
  const IGeometryPtr geometry = MakeOf(type, {}, reference);
  for (const Points& part : parts) {
    // A polygon's rings are added as paths too, and without a reference of their own: only the
    // whole is given one.
    EXPECT_OK(IGeometryCollectionPtr(geometry)->AddGeometry(MakeOf(qeltGeometryPath, part, {})));
  }
  return geometry;
}

}  // namespace

IMultipointPtr MakeMultipoint(const Points& points, ISpatialReference* reference) {
  return IMultipointPtr(MakeOf(qeltGeometryMultipoint, points, reference));
}

IPolylinePtr MakeLine(const Points& points, ISpatialReference* reference) {
  return IPolylinePtr(MakeOf(qeltGeometryPolyline, points, reference));
}

IPolylinePtr MakeLines(const std::vector<Points>& paths, ISpatialReference* reference) {
  return IPolylinePtr(MakeOfParts(qeltGeometryPolyline, paths, reference));
}

IPolygonPtr MakePolygon(const Points& ring, ISpatialReference* reference) {
  return MakePolygonOfRings({ring}, reference);
}

IPolygonPtr MakePolygonOfRings(const std::vector<Points>& rings, ISpatialReference* reference) {
  const IPolygonPtr polygon(MakeOfParts(qeltGeometryPolygon, rings, reference));
  EXPECT_OK(polygon->Close());
  return polygon;
}

IPolygonPtr MakeBox(const WKSEnvelope& bounds, ISpatialReference* reference) {
  const auto [left, bottom, right, top] = bounds;
  // Clockwise, as an outer ring runs: {0, 0, 10, 5} gives (0, 0), (0, 5), (10, 5), (10, 0), and
  // closing the ring adds the way back.
  return MakePolygon({{left, bottom}, {left, top}, {right, top}, {right, bottom}}, reference);
}

Points VerticesOf(IGeometry* geometry) {
  Points points;
  if (const IPointPtr point{geometry}) {
    points.resize(1);
    EXPECT_OK(point->QueryCoords(&points[0].X, &points[0].Y));
  } else if (const IPointCollectionPtr vertices{geometry}) {
    int32_t count = 0;
    EXPECT_OK(vertices->get_PointCount(&count));
    points.resize(count);
    EXPECT_OK(vertices->QueryWKSPoints(0, points));
  }
  return points;
}

WKSEnvelope ExtentOf(IGeometry* geometry) {
  WKSEnvelope extent;
  if (geometry) {
    EXPECT_OK(geometry->QueryWKSEnvelope(&extent));
  }
  return extent;
}

Place WebMercatorOf(double longitude, double latitude) {
  constexpr double kRadius = 6378137.0;
  const double radians = std::numbers::pi / 180.0;
  // Longitude 180 at latitude 0 gives x = 6378137 * pi, about 20037508.34, and y about 0, as the
  // tangent of pi/4 is 1. Latitudes must stay clear of the poles, where the logarithm grows
  // without bound.
  return {kRadius * longitude * radians,
          kRadius * std::log(std::tan(std::numbers::pi / 4 + latitude * radians / 2))};
}

}  // namespace morvath
