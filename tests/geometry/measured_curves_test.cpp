/*
 * Compares measured curves with a brute-force calculation over their straight segments. A random
 * route is built twice from the same draws, as a polyline object and as a plain list of pieces;
 * the tests query the object and work out the expected answer from the list. Generators are seeded
 * with constants, so a failing round comes back on the next run. The random routes avoid vertices
 * with equal measures, and the last test covers flat stretches and cuts at their edges with a
 * hand-made route.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/sample_shapes.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/safe_array.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/frondel/multi_path.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

// One absolute tolerance for distances, coordinates and measures. Comparisons of cut lengths and
// of the nearest measure use a looser 1e-6.
constexpr double kTolerance = 1e-7;

/// One straight segment of a route, as the brute force sees it.
struct Piece {
  Frondel::Point_2D from, to;
  double fromM = 0, toM = 0;
  double Length() const { return Frondel::Point_2D::distance(from, to); }
};

/// Random routes of one or two paths whose measures rise and fall, with no two vertices of one
/// measure, so that a measure is crossed only inside segments.
struct RandomRoute {
  // Draws from the caller's generator, so a route and the query values drawn after it form one
  // sequence. The coordinates are drawn inside braces, which C++ evaluates from left to right, so
  // x always comes before y.
  explicit RandomRoute(std::mt19937& random) {
    std::uniform_real_distribution<double> coordinate(-100, 100), measure(0, 1000);
    kernel.set_description({.has_m = true});
    const int32_t paths = std::uniform_int_distribution<int32_t>(1, 2)(random);
    for (int32_t path = 0; path < paths; ++path) {
      const int32_t vertices = std::uniform_int_distribution<int32_t>(2, 7)(random);
      Frondel::Vertex last{{coordinate(random), coordinate(random)}, 0, measure(random)};
      for (int32_t vertex = 1; vertex < vertices; ++vertex) {
        const Frondel::Vertex next{{coordinate(random), coordinate(random)}, 0, measure(random)};
        // The flag is true for the first segment of a path and starts a new one. The pieces get
        // the same segment, so both forms of the route stay in the same order, and nothing in the
        // list marks the gap between two paths.
        kernel.add_segment({last, next}, vertex == 1);
        pieces.push_back({last.xy, next.xy, last.m, next.m});
        last = next;
      }
    }
    // Made only after the last segment has been added, so the object wraps the finished route.
    object = IPolylinePtr(ObjectFor(kernel));
  }

  // Leaves out the jump between two paths, as do distances along the route object: they run on
  // from the end of one path to the start of the next.
  double Length() const {
    double length = 0;
    for (const Piece& piece : pieces) length += piece.Length();
    return length;
  }

  Frondel::Polyline kernel;
  std::vector<Piece> pieces;
  IPolylinePtr object;
};

// The distance is absolute, not a ratio. The point at (0, 0) is only a container that QueryPoint
// fills, measure included.
double MAt(IPolyline* route, double distance) {
  const IPointPtr point = MakePoint(0, 0);
  EXPECT_OK(route->QueryPoint(qeltNoExtension, distance, VARIANT_FALSE, point));
  return ValueOf(point, &IPoint::get_M);
}

TEST(MeasuredCurves, FindTheDistancesAndPointsOfAMeasure) {
  std::mt19937 random(46);
  for (int32_t round = 0; round < 200; ++round) {
    const RandomRoute route(random);
    const double m = std::uniform_real_distribution<double>(0, 1000)(random);
    int32_t crossings = 0;
    // The product is negative only if the ends lie on different sides of m. For m = 500, a piece
    // from 200 to 700 gives -300 * 200 and counts as one; a piece from 200 to 400 gives -300 *
    // -100 and does not count.
    for (const Piece& piece : route.pieces) crossings += (piece.fromM - m) * (piece.toM - m) < 0;

    Variant ratios;
    ASSERT_OK(IMeasureRangePtr(route.object)->GetDistancesAtM(VARIANT_TRUE, m, &ratios));
    Variant distances;
    ASSERT_OK(IMeasureRangePtr(route.object)->GetDistancesAtM(VARIANT_FALSE, m, &distances));
    IGeometryPtr points;
    ASSERT_OK(IMeasuredCurvePtr(route.object)->GetPointsAtM(m, 0, &points));
    const auto found = ElementsOf<double>(distances);
    // Must hold before the loop, which uses one index for distances, ratios and points alike.
    ASSERT_EQ(found.size(), static_cast<size_t>(crossings));
    ASSERT_EQ(ElementsOf<double>(ratios).size(), found.size());
    const Points places = VerticesOf(points);
    ASSERT_EQ(places.size(), found.size());
    for (size_t index = 0; index < found.size(); ++index) {
      // Goes back from the distance found to the measure there, so it does not depend on how the
      // brute force would place the crossing.
      EXPECT_NEAR(MAt(route.object, found[index]), m, kTolerance);
      EXPECT_NEAR(ElementsOf<double>(ratios)[index] * route.Length(), found[index], kTolerance);
      const IPointPtr at = MakePoint(0, 0);
      ASSERT_OK(route.object->QueryPoint(qeltNoExtension, found[index], VARIANT_FALSE, at));
      EXPECT_NEAR(ValueOf(at, &IPoint::get_X), places[index].X, kTolerance);
      EXPECT_NEAR(ValueOf(at, &IPoint::get_Y), places[index].Y, kTolerance);
      if (index) {
        // Strictly rising, so the distances come in route order and none is reported twice.
        EXPECT_GT(found[index], found[index - 1]);
      }
    }
  }
}

TEST(MeasuredCurves, CutTheStretchesBetweenTwoMeasures) {
  std::mt19937 random(47);
  for (int32_t round = 0; round < 200; ++round) {
    const RandomRoute route(random);
    std::uniform_real_distribution<double> measure(0, 1000);
    const double a = measure(random), b = measure(random);
    const double low = std::min(a, b), high = std::max(a, b);
    double expected = 0;
    for (const Piece& piece : route.pieces) {
      const double pieceLow = std::min(piece.fromM, piece.toM);
      const double pieceHigh = std::max(piece.fromM, piece.toM);
      // The part of the measure range that falls into the stretch, or 0 if they lie apart. For a
      // piece of length 50 from 200 to 700 and a stretch from 400 to 900 it is 700 - 400 = 300 of
      // 500, which adds 30 to the length. The division relies on pieces whose ends differ in
      // measure.
      const double inside = std::max(0.0, std::min(high, pieceHigh) - std::max(low, pieceLow));
      expected += piece.Length() * inside / (pieceHigh - pieceLow);
    }

    IGeometryPtr cut;
    // Passes the two measures as they were drawn, so the larger one often comes first; the cut
    // must not depend on their order.
    ASSERT_OK(IMeasuredCurvePtr(route.object)->GetSubcurveBetweenMs(a, b, &cut));
    EXPECT_NEAR(ValueOf(ICurvePtr(cut), &ICurve::get_Length), expected, 1e-6);
    VARIANT_BOOL empty = VARIANT_FALSE;
    ASSERT_OK(cut->get_IsEmpty(&empty));
    // A stretch that no piece reaches gives an empty curve, which has no measure range to compare.
    // Its length has already been checked.
    if (empty) continue;
    EXPECT_GE(ValueOf(IMeasureRangePtr(cut), &IMeasureRange::get_MMin), low - kTolerance);
    EXPECT_LE(ValueOf(IMeasureRangePtr(cut), &IMeasureRange::get_MMax), high + kTolerance);
  }
}

TEST(MeasuredCurves, FindTheNearestPlaceWithItsMeasure) {
  std::mt19937 random(48);
  std::uniform_real_distribution<double> coordinate(-120, 120);
  for (int32_t round = 0; round < 200; ++round) {
    const RandomRoute route(random);
    // C++ leaves the order of these two draws open, as they are function arguments. The brute
    // force reads the coordinates back from the point, so both sides use the same ones.
    const IPointPtr asked = MakePoint(coordinate(random), coordinate(random));
    // Each segment's own nearest place, by projection onto it.
    const Frondel::Point_2D point{ValueOf(asked, &IPoint::get_X), ValueOf(asked, &IPoint::get_Y)};
    double nearestDistance = INFINITY, nearestM = 0;
    for (const Piece& piece : route.pieces) {
      const double dx = piece.to.x - piece.from.x, dy = piece.to.y - piece.from.y;
      // The position of the foot of the perpendicular along the piece, held to its ends. For a
      // piece from (0, 0) to (10, 0) and the point (12, 5) it is 120 / 100, cut to 1, so the end
      // (10, 0) is nearest.
      const double t = std::clamp(
          ((point.x - piece.from.x) * dx + (point.y - piece.from.y) * dy) / (dx * dx + dy * dy),
          0.0, 1.0);
      const double distance =
          Frondel::Point_2D::distance({piece.from.x + dx * t, piece.from.y + dy * t}, point);
      if (distance < nearestDistance) {
        nearestDistance = distance;
        // The measure changes evenly along a piece, so the same fraction that gives the place
        // gives its measure.
        nearestM = piece.fromM + (piece.toM - piece.fromM) * t;
      }
    }
    const IPointPtr nearest = MakePoint(0, 0);
    double position = 0, distance = 0;
    VARIANT_BOOL onRight = VARIANT_FALSE;
    ASSERT_OK(route.object->QueryPointAndDistance(asked, VARIANT_FALSE, nearest, &position,
                                                  &distance, &onRight));
    EXPECT_NEAR(distance, nearestDistance, kTolerance);
    EXPECT_NEAR(ValueOf(nearest, &IPoint::get_M), nearestM, 1e-6);
  }
}

TEST(MeasuredCurves, KeepTheirMeasuresThroughCopiesAndShapeBuffers) {
  std::mt19937 random(49);
  const RandomRoute route(random);
  double low = INFINITY, high = -INFINITY;
  for (const Piece& piece : route.pieces) {
    low = std::min({low, piece.fromM, piece.toM});
    high = std::max({high, piece.fromM, piece.toM});
  }
  // Exact equality is right here: the extremes are measures of vertices, and no interpolation
  // takes part.
  EXPECT_EQ(ValueOf(IMeasureRangePtr(route.object), &IMeasureRange::get_MMin), low);
  EXPECT_EQ(ValueOf(IMeasureRangePtr(route.object), &IMeasureRange::get_MMax), high);

  IPolylinePtr copy;
  ASSERT_OK(CloneObject(route.object, &copy));
  const IShapeBufferPtr shape(route.object);
  int32_t size = 0;
  // The size is asked first because the buffer must be allocated before the export.
  ASSERT_OK(shape->get_ShapeSize(0, &size));
  std::vector<uint8_t> bytes(size);
  ASSERT_OK(shape->ExportToShape(0, size, bytes.data(), nullptr));
  const auto read = CreateObject<IPolyline>(kPolylineClass);
  ASSERT_OK(IShapeBufferPtr(read)->ImportFromShape(0, size, bytes.data(), nullptr));
  for (IPolyline* other : {copy.Get(), read.Get()}) {
    EXPECT_EQ(ValueOf(IMeasureRangePtr(other), &IMeasureRange::get_MMax), high);
    for (const double at : {0.0, 0.3, 0.9}) {
      const double distance = at * route.Length();
      // The copies must hold the same doubles as the original, so the same interpolation gives the
      // same result to the last bit.
      EXPECT_EQ(MAt(other, distance), MAt(route.object, distance));
    }
  }

  // A stretch by ratio keeps the measures interpolated at its ends.
  ICurvePtr stretch;
  ASSERT_OK(route.object->GetSubcurve(0.25, 0.75, VARIANT_TRUE, &stretch));
  EXPECT_NEAR(ValueOf(ObjectOf(stretch, &ICurve::get_FromPoint), &IPoint::get_M),
              MAt(route.object, 0.25 * route.Length()), kTolerance);
  EXPECT_NEAR(ValueOf(ObjectOf(stretch, &ICurve::get_ToPoint), &IPoint::get_M),
              MAt(route.object, 0.75 * route.Length()), kTolerance);

  // Without measures there is nothing to find or cut.
  const IPolylinePtr plain = MakeLine({{0, 0}, {10, 0}});
  Variant none;
  // Absent measures are no error. The calls succeed, with an empty array here and an empty but
  // existing geometry below, while the lower end of the range is NaN.
  ASSERT_OK(IMeasureRangePtr(plain)->GetDistancesAtM(VARIANT_TRUE, 5, &none));
  EXPECT_TRUE(ElementsOf<double>(none).empty());
  EXPECT_TRUE(std::isnan(ValueOf(IMeasureRangePtr(plain), &IMeasureRange::get_MMin)));
  IGeometryPtr nothing;
  ASSERT_OK(IMeasuredCurvePtr(plain)->GetSubcurveBetweenMs(0, 10, &nothing));
  VARIANT_BOOL empty = VARIANT_FALSE;
  ASSERT_OK(nothing->get_IsEmpty(&empty));
  EXPECT_TRUE(empty);
}

// Along x the measure rises from 0 to 10, stays at 10 from x = 10 to x = 20, and falls back to 0
// at x = 30.
TEST(MeasuredCurves, CutAtTheEdgesOfConstantAndBrokenRuns) {
  Frondel::Polyline kernel;
  kernel.set_description({.has_m = true});
  kernel.add_segment({{{0, 0}, 0, 0}, {{10, 0}, 0, 10}}, true);
  kernel.add_segment({{{10, 0}, 0, 10}, {{20, 0}, 0, 10}}, false);
  kernel.add_segment({{{20, 0}, 0, 10}, {{30, 0}, 0, 0}}, false);
  const IPolylinePtr route(ObjectFor(kernel));

  IGeometryPtr cut;
  // The upper limit lies above the highest measure, so only 8 cuts: at x = 8 on the way up and at
  // x = 22 on the way down. The flat run lies inside and keeps the result in one piece.
  ASSERT_OK(IMeasuredCurvePtr(route)->GetSubcurveBetweenMs(8, 12, &cut));
  EXPECT_EQ(VerticesOf(cut), (Points{{8, 0}, {10, 0}, {20, 0}, {22, 0}}));
  // Measures 2 to 4 occur once on the way up, at x = 2 to 4, and once on the way down, at x = 26
  // to 28, so the result has two paths.
  ASSERT_OK(IMeasuredCurvePtr(route)->GetSubcurveBetweenMs(2, 4, &cut));
  EXPECT_EQ(VerticesOf(cut), (Points{{2, 0}, {4, 0}, {26, 0}, {28, 0}}));
  EXPECT_EQ(ValueOf(IGeometryCollectionPtr(cut), &IGeometryCollection::get_GeometryCount), 2);

  Variant distances;
  // The measure 10 holds along the whole flat run. Only its two ends are reported, each once
  // although two segments meet there.
  ASSERT_OK(IMeasureRangePtr(route)->GetDistancesAtM(VARIANT_FALSE, 10, &distances));
  const auto found = ElementsOf<double>(distances);
  EXPECT_EQ(std::vector<double>(found.begin(), found.end()), (std::vector<double>{10, 20}));
}

}  // namespace
}  // namespace morvath
