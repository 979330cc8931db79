/*
 * Checks curved segments in the geometry kernel and in the objects built over it. Four sample
 * curves span the same chord, and Arch closes each into a polygon that is measured against exact
 * formulas and against a densified copy of itself. The later tests work through the object
 * interfaces: densifying and generalizing, building an arc, finding positions and measures along a
 * route, and applying transformations in both directions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/sample_shapes.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/model/geometry/units.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/frondel/algorithms/positions.h"
#include "morvath/platform/frondel/algorithms/reshaping.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

using Frondel::Curve;
using Frondel::Point_2D;
using Frondel::Transformation_2D;
using std::numbers::pi;

void ExpectAt(IPoint* point, double x, double y) {
  EXPECT_NEAR(ValueOf(point, &IPoint::get_X), x, 1e-9);
  EXPECT_NEAR(ValueOf(point, &IPoint::get_Y), y, 1e-9);
}

/// A curve from (0, 0) to (8, 0), closed by its chord.
Frondel::Polygon Arch(const Curve& curve) {
  Frondel::Polygon arch;
  arch.add_segment({{{0, 0}}, {{8, 0}}, curve}, true);
  arch.line_to(0, 0);
  return arch;
}

// The tests pick these by index. The first is a half circle of radius 4; the second passes through
// (4, 8), which gives the centre (4, 3) and radius 5. The last is half an ellipse around (4, 0),
// with the half axis 8 upright and the half axis 4 along the chord.
const Curve kCurves[] = {Curve::circular_arc({4, 4}), Curve::circular_arc({4, 8}),
                         Curve::bezier({-3, 6}, {9, 2}),
                         Curve::elliptic_arc({4, 0}, pi / 2, 8, 0.5, false)};

TEST(Curves, HaveTheMeasuresOfTheTextbook) {
  EXPECT_NEAR(Arch(kCurves[0]).calculate_area_2D(), 8 * pi, 1e-12);
  EXPECT_NEAR(Arch(kCurves[0]).calculate_length_2D(), 4 * pi + 8, 1e-12);
  // The arc bulges past its own end points: centre x 4 less radius 5 is -1, so an extent taken
  // from the vertices alone would give 0 and fail.
  EXPECT_NEAR(Arch(kCurves[1]).get_extent().xmin, -1, 1e-12);
  // Half of the ellipse's area is pi * 8 * 4 / 2. Its half axes are four times 2 and 1, so half
  // its perimeter is twice the figure below, and the chord adds 8.
  EXPECT_NEAR(Arch(kCurves[3]).calculate_area_2D(), 16 * pi, 1e-12);
  // The perimeter of the ellipse with the half axes 2 and 1 is 9.688448220547675.
  EXPECT_NEAR(Arch(kCurves[3]).calculate_length_2D(), 2 * 9.688448220547675 + 8, 1e-9);
}

TEST(Curves, AgreeWithTheirChordsUnderEveryChange) {
  const Transformation_2D changes[] = {{},
                                       Transformation_2D::rotation(1).about({3, 3}),
                                       Transformation_2D::scale(-2, 2),
                                       {{1, 0.3}, {0.8, -3}, {5, 5}}};
  for (const Curve& curve : kCurves) {
    for (const Transformation_2D& change : changes) {
      Frondel::Polygon curved = Arch(curve);
      Frondel::Polygon chords = curved;
      // The copy is densified before the change, so the curve's own transformation is compared
      // with that of plain points. The limit of 1e-5 applies before scaling, which is why the
      // comparisons below allow more.
      densify(chords, 0, 1e-5);
      curved.apply_transformation(change);
      chords.apply_transformation(change);

      ASSERT_TRUE(curved.has_non_linear_segments() && !chords.has_non_linear_segments());
      // Scaling by (-2, 2) mirrors the ring and so reverses its direction, yet the area must still
      // come out positive.
      EXPECT_GT(curved.calculate_area_2D(), 0);
      EXPECT_NEAR(curved.calculate_area_2D(), chords.calculate_area_2D(), 1e-3);
      EXPECT_NEAR(curved.calculate_length_2D(), chords.calculate_length_2D(), 1e-3);
      EXPECT_NEAR(curved.get_extent().xmin, chords.get_extent().xmin, 1e-4);
      EXPECT_NEAR(curved.get_extent().ymax, chords.get_extent().ymax, 1e-4);

      const Point_2D place = vertex_at_position(curved, 11).xy;
      EXPECT_LT(Point_2D::distance(place, vertex_at_position(chords, 11).xy), 1e-3);
      EXPECT_NEAR(find_nearest_place(curved, place).position, 11, 1e-6);
      // Cutting from 11 to 2 runs against the curve's direction: the piece is 9 long, and 1 along
      // it is the place at 10 on the original.
      const Frondel::Polyline back = cut_between_positions(curved, 11, 2);
      EXPECT_NEAR(back.calculate_length_2D(), 9, 1e-6);
      EXPECT_LT(
          Point_2D::distance(vertex_at_position(back, 1).xy, vertex_at_position(curved, 10).xy),
          1e-6);
    }
  }
}

TEST(Curves, DensifyWithinTheLimitsAndGeneralizeBack) {
  const IPolygonPtr arch(ObjectFor(Arch(kCurves[0])));
  ASSERT_OK(arch->Densify(1, 0.01));
  const Points dense = VerticesOf(arch);
  for (size_t i = 1; i < dense.size(); ++i) {
    const Point_2D a{dense[i - 1].X, dense[i - 1].Y};
    const Point_2D b{dense[i].X, dense[i].Y};
    EXPECT_LE(Point_2D::distance(a, b), 1 + 1e-12);
    // A chord's midpoint may lie at most 0.01 inside the circle of radius 4 around (4, 0), hence
    // 3.99. Pieces of the flat base, where both y values are 0, are let through.
    EXPECT_TRUE(a.y + b.y == 0 || Point_2D::distance((a + b) * 0.5, {4, 0}) >= 3.99);
  }
  EXPECT_EQ(arch->Densify(1e-9, 0), E_INVALIDARG);
  TakeErrorText();
  ASSERT_OK(arch->Generalize(100));
  // The four vertices are three corners and the closing point that repeats the first.
  EXPECT_EQ(VerticesOf(arch).size(), 4u) << "a ring stays a triangle";

  Frondel::Polyline path;
  path.add(Arch(kCurves[0]));
  // The tail runs down from (0, 0) and strays by 0.05 at y = -2. That is within the tolerance of
  // 0.1, so its inner vertices go, while the half circle must survive as a curve.
  for (const double y : {-1.0, -2.0, -3.0}) path.line_to(y == -2 ? 0.05 : 0, y);
  const IGeometryPtr line = ObjectFor(path);
  ASSERT_OK(IGeneralizePtr(line)->GeneralizeEx(0.1, VARIANT_TRUE));
  EXPECT_EQ(VerticesOf(line), (Points{{0, 0}, {8, 0}, {0, 0}, {0, -3}}));
  EXPECT_TRUE(FlagOf(ISegmentCollectionPtr(line), &ISegmentCollection::HasNonLinearSegments));
}

TEST(Curves, AnArcIsBuiltFromASurveyorsMeasures) {
  const auto converter = CreateObject<IAngularConverter>(kAngularConverterClass);
  // An azimuth of 45 degrees is measured clockwise from north and a polar angle counterclockwise
  // from east; this one is pi / 4 in polar form too.
  ASSERT_OK(converter->SetAngle(45, qeltDirectionNorthAzimuth, qeltDirectionDegrees));
  double direction = 0;
  ASSERT_OK(converter->GetAngle(qeltDirectionPolar, qeltDirectionRadians, &direction));

  const auto arc = CreateObject<ICircularArc>(kCircularArcClass);
  // With radius 10 and length 5 * pi the arc turns by 5 * pi / 10, a quarter circle. Its chord
  // points northeast, so it ends at (10, 10) around the centre (0, 10).
  ASSERT_OK(IConstructCircularArcPtr(arc)->ConstructFromChordDirection(MakePoint(0, 0), direction,
                                                                       VARIANT_TRUE, 10, 5 * pi));
  ExpectAt(ObjectOf(arc, &ICurve::get_ToPoint), 10, 10);
  ExpectAt(ObjectOf(arc, &ICircularArc::get_CenterPoint), 0, 10);
  EXPECT_NEAR(ValueOf(arc, &ICircularArc::get_Radius), 10, 1e-12);
  EXPECT_TRUE(FlagOf(arc, &ICircularArc::get_IsCounterClockwise));

  const IPointPtr point = MakePoint(0, 0);
  // The distance 2 is a ratio of the arc's length. Extended, the quarter circle becomes a half
  // circle that ends at (0, 20); without extension the answer stops at the end point.
  ASSERT_OK(arc->QueryPoint(qeltExtendAtBothEnds, 2, VARIANT_TRUE, point));
  ExpectAt(point, 0, 20);
  ASSERT_OK(arc->QueryPoint(qeltNoExtension, 2, VARIANT_TRUE, point));
  ExpectAt(point, 10, 10);

  EXPECT_EQ(ITransform2DPtr(arc)->Scale(point, 1, 2), E_INVALIDARG) << "it would be an ellipse";
  // Scaling y by 2 about (10, 10) would have moved the start to (0, -10), so this shows that the
  // refused call left the arc as it was.
  ExpectAt(ObjectOf(arc, &ICurve::get_FromPoint), 0, 0);

  // Polar -pi points west, which is 270 degrees clockwise from north.
  ASSERT_OK(converter->SetAngle(-pi, qeltDirectionPolar, qeltDirectionRadians));
  ASSERT_OK(converter->GetAngle(qeltDirectionNorthAzimuth, qeltDirectionDegrees, &direction));
  EXPECT_DOUBLE_EQ(direction, 270);
}

TEST(Curves, PositionsSkipTheGapsAndMeasuresFindPlaces) {
  Frondel::Polyline kernel;
  kernel.set_description({.has_m = true});
  // The parts are 4 and 6 long, and the gap from (4, 0) to (10, 0) adds nothing, so the whole
  // length is 10. Measures rise from 100 to 140 on the first part and fall from 140 to 110 on the
  // second.
  kernel.add_segment({{{0, 0}, 0, 100}, {{4, 0}, 0, 140}}, true);
  kernel.add_segment({{{10, 0}, 0, 140}, {{10, 6}, 0, 110}}, true);
  const IPolylinePtr route(ObjectFor(kernel));

  const IPointPtr nearest = MakePoint(0, 0);
  double position = 0, distance = 0;
  VARIANT_BOOL onRight = VARIANT_FALSE;
  ASSERT_OK(route->QueryPointAndDistance(MakePoint(12, 3), VARIANT_TRUE, nearest, &position,
                                         &distance, &onRight));
  // The nearest place is (10, 3), at (4 + 3) / 10 of the length. That part runs upward, so x = 12
  // lies on its right. Halfway along it the measure is 125.
  EXPECT_EQ(std::tuple(position, distance, onRight), std::tuple(0.7, 2.0, VARIANT_TRUE));
  EXPECT_EQ(ValueOf(nearest, &IPoint::get_M), 125);

  ICurvePtr stretch;
  ASSERT_OK(route->GetSubcurve(0.2, 0.7, VARIANT_TRUE, &stretch));
  EXPECT_EQ(VerticesOf(stretch), (Points{{2, 0}, {4, 0}, {10, 0}, {10, 3}}));
  EXPECT_EQ(ValueOf(stretch, &ICurve::get_Length), 5);

  IGeometryPtr places;
  // Measure 125 occurs once on each part, at (2.5, 0) and (10, 3). The offset of 1 moves each
  // place to the right of its part's direction.
  ASSERT_OK(IMeasuredCurvePtr(route)->GetPointsAtM(125, 1, &places));
  EXPECT_EQ(VerticesOf(places), (Points{{2.5, -1}, {11, 3}}));
}

TEST(Transformations, MoveRotateAndRunBackward) {
  const IPointPtr point = MakePoint(2, 1);
  const ITransform2DPtr mover(point);
  const auto way = CreateObject<ILine>(kLineClass);
  ASSERT_OK(way->put_FromPoint(MakePoint(5, 5)));
  ASSERT_OK(way->put_ToPoint(MakePoint(6, 5)));
  // Only the line's difference, (1, 0), counts: the point goes to (3, 1), and the quarter turn
  // about (1, 1) then takes it to (1, 3).
  ASSERT_OK(mover->MoveVector(way));
  ASSERT_OK(mover->Rotate(MakePoint(1, 1), pi / 2));
  ExpectAt(point, 1, 3);

  const auto steps = CreateObject<IAffineTransformation2D>(kAffineTransformation2DClass);
  // Steps apply in the order they were added: (1, 3) moves to (0, 2), then scales to (0, -20).
  // Scaling first would give (9, -31).
  ASSERT_OK(steps->Move(-1, -1));
  ASSERT_OK(steps->Scale(10, -10));
  ASSERT_OK(mover->Transform(qeltTransformForward, steps));
  ExpectAt(point, 0, -20);
  ASSERT_OK(mover->Transform(qeltTransformReverse, steps));
  ExpectAt(point, 1, 3);
}

}  // namespace
}  // namespace morvath
