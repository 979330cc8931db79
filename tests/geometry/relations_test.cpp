/*
 * Tests the relational operators, the distance operator and the kernel's prepared intersection
 * test. Tables of shapes with answers worked out by hand go through the COM interfaces, where
 * RelationsOf asks seven relations at once. Two tests with seeded random shapes call Frondel
 * directly and compare it with an independent answer: a brute-force loop over edges, and GEOS.
 */
#define GEOS_USE_ONLY_R_API
#include <geos_c.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/model/geometry/transformation.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/topology/relations.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

/// The tolerance of a reference in metres, and half of it.
constexpr double kTolerance = 0.001;
constexpr double kHalf = kTolerance / 2;

/// The relations that hold from `a` to `b` on a map in metres.
std::string RelationsOf(IGeometry* a, IGeometry* b) {
  using Test = HRESULT (IRelationalOperator::*)(IGeometry*, VARIANT_BOOL*);
  // The order of this table is the order of the names in the answer, so expected strings must keep
  // it: "equals contains within", not "within contains equals".
  const std::pair<const char*, Test> tests[] = {
      {"disjoint", &IRelationalOperator::Disjoint}, {"equals", &IRelationalOperator::Equals},
      {"touches", &IRelationalOperator::Touches},   {"contains", &IRelationalOperator::Contains},
      {"within", &IRelationalOperator::Within},     {"crosses", &IRelationalOperator::Crosses},
      {"overlaps", &IRelationalOperator::Overlaps}};
  // The reference gives `a` its tolerance of a millimetre, and it stays on the caller's object.
  // `b` is left as it is, so it may carry another reference or none.
  EXPECT_OK(a->putref_SpatialReference(MakeSpatialReference(32633)));
  std::string names;
  for (const auto& [name, test] : tests) {
    VARIANT_BOOL holds = VARIANT_FALSE;
    EXPECT_OK((*IRelationalOperatorPtr(a).*test)(b, &holds)) << name;
    if (holds) names += (names.empty() ? "" : " ") + std::string(name);
  }
  return names;
}

IGeometryPtr Circle(double x, double y, double radius) {
  const auto arc = CreateObject<IConstructCircularArc>(kCircularArcClass);
  const IPointPtr west = MakePoint(x - radius, y);
  // The arc starts and ends at the western point and passes through the eastern one, so one
  // segment closes the whole ring.
  EXPECT_OK(arc->ConstructThreePoints(west, MakePoint(x + radius, y), west));
  const auto circle = CreateObject<ISegmentCollection>(kPolygonClass);
  EXPECT_OK(circle->AddSegment(ISegmentPtr(arc)));
  return IGeometryPtr(circle);
}

TEST(Relations, HoldToWithinTheTolerance) {
  // A box of 10 with a hole from 4 to 6: (5, 5) lies in the hole and is disjoint, and the envelope
  // that fills the hole exactly touches its edge. A point off the outer edge by kHalf, to either
  // side, still touches; at twice the tolerance it is disjoint.
  const IGeometryPtr frame =
      MakePolygonOfRings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}});
  // The road has y = x / 3, so the cases with 10.0 / 3 meet it at x = 10, which is no vertex of
  // it.
  const IGeometryPtr road = MakeLine({{0, 0}, {30, 10}});
  // The ring crosses itself at (5, 5) and covers a left and a right triangle. (5, 1) lies below
  // the crossing, between them, and so outside.
  const IGeometryPtr bowTie = MakePolygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  // In the circle of radius 5, (3, 4) lies on the edge, as 9 + 16 = 25, and (2.99, 4) is about 6
  // millimetres inside. The box from (4, 4) meets the circle's extent, but its nearest corner is
  // 5.66 from the centre, so comparing extents is not enough.
  const struct {
    IGeometryPtr a, b;
    const char* relations;
  } cases[] = {
      {frame, MakePoint(2, 2), "contains"},
      {frame, MakePoint(5, 5), "disjoint"},
      {frame, MakePoint(10 + kHalf, 3), "touches"},
      {frame, MakePoint(10 - kHalf, 3), "touches"},
      {frame, MakePoint(10 + 2 * kTolerance, 3), "disjoint"},
      {frame, MakeMultipoint({{2, 2}, {5, 5}}), "crosses"},
      {frame, MakeLine({{-1, 2}, {11, 2}}), "crosses"},
      {frame, MakeLine({{1, 1}, {1, 10 + kHalf}}), "contains"},
      {frame, MakeBox({10 + kHalf, 2, 12, 20}), "touches"},
      {frame, MakeBox({10 - kHalf, 2, 12, 20}), "touches"},
      {frame, MakeBox({9, 9, 12, 12}), "overlaps"},
      {frame, MakeBox({-5, -5, 15, 15}), "within"},
      {frame, MakeEnvelope({4, 4, 6, 6}), "touches"},
      {frame, MakeEnvelope({4.5, 4.5, 5.5, 5.5}), "disjoint"},
      {frame, MakeEnvelope({1, 1, 1, 1}), "contains"},
      {frame, MakePolygon({}), "disjoint"},
      {MakeLine({}), frame, "disjoint"},
      {MakeBox({0, 0, 1, 1}), MakeEnvelope({kHalf, 0, 1, 1 - kHalf}), "equals contains within"},
      {MakeEnvelope({0, 0, 1, 1}), MakeEnvelope({1 + kHalf, 0, 2, 1}), "touches"},
      {MakeEnvelope({-1e308, -1e308, 1e308, 1e308}), road, "contains"},
      // Two lines that miss by half the tolerance touch.
      {road, MakeLine({{10, 10.0 / 3 + kHalf}, {10, 20}}), "touches"},
      {road, MakeLine({{10, 10.0 / 3 - kHalf}, {10, 20}}), "touches"},
      {road, MakeLine({{30 + kHalf, 0}, {30 + kHalf, 20}}), "touches"},
      {road, MakeLine({{10, 10.0 / 3 + 2 * kTolerance}, {10, 20}}), "disjoint"},
      {road, MakeLine({{10, 0}, {10, 20}}), "crosses"},
      {road, MakeLine({{10, 10.0 / 3}, {20, 20.0 / 3}}), "contains"},
      {road, MakeLine({{20, 20.0 / 3}, {40, 40.0 / 3}}), "overlaps"},
      {MakeLine({{0, 0}, {4, 0}}), MakeLine({{2, kHalf}, {3, kHalf}, {0, kHalf}}), "contains"},
      {MakePoint(10, 10.0 / 3), road, "within"},
      {MakePoint(1, 1), MakePoint(1, 1 + kHalf), "equals contains within"},
      {Circle(0, 0, 5), MakePoint(3, 4), "touches"},
      {Circle(0, 0, 5), MakePoint(2.99, 4), "contains"},
      {Circle(0, 0, 5), MakeBox({4, 4, 6, 6}), "disjoint"},
      {bowTie, MakeBox({-1, 4, 1, 6}), "overlaps"},
      {bowTie, MakePoint(5, 1), "disjoint"},
      // A polygon whose ring lies on a line has no inside, wherever its edge meets the other.
      {MakeBox({5, 5, 6, 6}), MakePolygon({{0, 0}, {10, 10}}), ""},
      {MakeBox({4.5, 5, 6, 6}), MakePolygon({{0, 0}, {10, 10}}), ""},
  };
  for (const auto& one : cases) {
    EXPECT_EQ(RelationsOf(one.a, one.b), one.relations) << "case " << &one - cases;
  }
}

TEST(Relations, IntersectingAgreesWithDistanceByBruteForce) {
  std::mt19937 random(5);
  const auto at = [&](double size) { return std::uniform_real_distribution(0.0, size)(random); };
  // The base runs from right to left, and the 101 points of the top from left to right, a metre
  // apart, at heights from 20 to 100.
  Points comb{{100, 0}, {0, 0}};
  for (double x = 0; x <= 100; ++x) comb.push_back({x, 20 + at(80)});
  const IGeometryPtr area = MakePolygon(comb);
  const Points ring = VerticesOf(area);
  constexpr double kReach = 0.25;
  Frondel::Prepared_geometry prepared(*KernelOf(area), kReach);

  for (int i = 0; i < 3000; ++i) {
    const Frondel::Point point(at(110) - 5, at(110) - 5);
    bool expected = false;
    for (size_t j = 1; j < ring.size(); ++j) {
      const auto [x1, y1] = ring[j - 1];
      const auto [x2, y2] = ring[j];
      // The share of the way along the edge at which the point's X lies. It counts for edges that
      // run to the right, which are the top: a point below one and above y = 0 is inside. The base
      // and the upright sides fail x1 < x2, so their share has no effect, even where it is
      // infinite or NaN.
      const double share = (point.get_x() - x1) / (x2 - x1);
      expected |= x1 < x2 && share >= 0 && share <= 1 && point.get_y() >= 0 &&
                  point.get_y() <= y1 + share * (y2 - y1);
      expected |=
          Frondel::sqr_distance_to_line({x1, y1}, {x2, y2}, point.get_xy()) <= kReach * kReach;
    }
    ASSERT_EQ(prepared.test(Frondel::Relation::intersects, point), expected) << i;
  }
}

/// A shape on whole metres, as the kernel has it and as WKT: a box, a box with a hole, two boxes,
/// or a line of two or three vertices.
struct GridShape {
  Frondel::Smart_ptr<Frondel::Geometry> kernel;
  std::string wkt;
};

GridShape MakeGridShape(std::mt19937& random) {
  std::uniform_int_distribution<int> place(0, 40), size(1, 8), kind(0, 3);
  const auto ring = [](double x0, double y0, double x1, double y1) {
    return std::vector<Frondel::Point_2D>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  };
  const auto text = [](const std::vector<Frondel::Point_2D>& points) {
    std::string wkt = "(";
    for (size_t i = 0; i < points.size(); ++i) {
      wkt += (i ? "," : "") + std::to_string(points[i].x) + " " + std::to_string(points[i].y);
    }
    return wkt + ")";
  };
  const double x = place(random), y = place(random), w = size(random), h = size(random);
  const int shape = kind(random);
  if (shape == 3) {
    auto line = std::make_shared<Frondel::Polyline>();
    // The second vertex lies from 3 below to 4 above the first. At h = 4 a third vertex would fall
    // on the second, so it is added from 5 on, straight below the second.
    std::vector<Frondel::Point_2D> points{{x, y}, {x + w, y + h - 4}};
    if (h > 4) points.push_back({x + w, y});
    line->start_path(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) line->line_to(points[i].x, points[i].y);
    return {line, "LINESTRING" + text(points)};
  }
  std::vector<std::vector<Frondel::Point_2D>> rings{ring(x, y, x + w + 2, y + h + 2)};
  std::string wkt;
  if (shape == 0) {
    wkt = "POLYGON(" + text(rings[0]) + ")";
  } else if (shape == 1) {
    // The hole leaves a wall of one metre on all four sides, and is reversed so that it runs
    // against the outer ring.
    auto hole = ring(x + 1, y + 1, x + w + 1, y + h + 1);
    std::ranges::reverse(hole);
    rings.push_back(hole);
    wkt = "POLYGON(" + text(rings[0]) + "," + text(rings[1]) + ")";
  } else {
    rings.push_back(ring(x + w + 6, y, x + w + 8, y + 2));
    wkt = "MULTIPOLYGON((" + text(rings[0]) + "),(" + text(rings[1]) + "))";
  }
  auto polygon = std::make_shared<Frondel::Polygon>();
  for (const auto& points : rings) {
    polygon->start_path(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) polygon->line_to(points[i].x, points[i].y);
  }
  return {polygon, wkt};
}

TEST(Relations, IntersectingWithoutToleranceIsWhatGeosSaysOfEachPair) {
  std::mt19937 random(11);
  std::vector<GridShape> shapes;
  for (int i = 0; i < 300; ++i) shapes.push_back(MakeGridShape(random));
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSWKTReader* reader = GEOSWKTReader_create_r(context);
  std::vector<GEOSGeometry*> geos;
  for (const auto& shape : shapes)
    geos.push_back(GEOSWKTReader_read_r(context, reader, shape.wkt.c_str()));
  int meeting = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    Frondel::Prepared_geometry prepared(*shapes[i].kernel, 0);
    for (size_t j = 0; j < shapes.size(); ++j) {
      // GEOS answers 2 when it fails, so the comparison with 1 counts a failure as no meeting.
      const bool expected = GEOSIntersects_r(context, geos[i], geos[j]) == 1;
      meeting += expected;
      ASSERT_EQ(prepared.test(Frondel::Relation::intersects, *shapes[j].kernel), expected)
          << shapes[i].wkt << " and " << shapes[j].wkt;
    }
  }
  EXPECT_GT(meeting, 3000) << "many pairs meet, many of them only on an edge or a corner";
  for (GEOSGeometry* geometry : geos) GEOSGeom_destroy_r(context, geometry);
  GEOSWKTReader_destroy_r(context, reader);
  GEOS_finish_r(context);
}

TEST(Relations, FollowChangesOfTheGeometryAndOtherCoordinateSystems) {
  // On the central meridian of 15 degrees X is 500000, and 0.001 degrees north is about 110
  // metres, so the point is inside. After the move the box starts at 500000 and the point lies on
  // its edge. The same object answers both times, so nothing kept from the first question may
  // outlive the move.
  const IGeometryPtr box = MakeBox({499000, 0, 501000, 1000});
  const IPointPtr onMeridian = MakePoint(15, 0.001, MakeSpatialReference(4326));
  EXPECT_EQ(RelationsOf(box, onMeridian), "contains");
  ASSERT_OK(ITransform2DPtr(box)->Move(1000, 0));
  EXPECT_EQ(RelationsOf(box, onMeridian), "touches");

  VARIANT_BOOL holds = VARIANT_FALSE;
  EXPECT_EQ(IRelationalOperatorPtr(box)->Touches(nullptr, &holds), E_POINTER);
  EXPECT_EQ(IRelationalOperatorPtr(box)->Touches(MakeLine({{0, 0}, {kEmptyCoordinate, 1}}), &holds),
            kErrorInvalidGeometry);
  TakeErrorText();
}

TEST(Relations, MatchPatterns) {
  const IRelationalOperatorPtr box(MakeBox({0, 0, 4, 4}));
  // For a point inside the box the matrix is 0F2FF1FF2. `T*****FF*` fits it; `T*F**F***` does not,
  // because the third place is 2, but it fits once G2 and G1 change places. Upper and lower case
  // and both kinds of quotes are taken; a pattern of three characters is refused.
  const struct {
    const char16_t* description;
    HRESULT result;
    bool holds;
  } cases[] = {
      {u"T*****FF*", S_OK, true},
      {u"RELATE(G1, G2, 't*****ff*')", S_OK, true},
      {u"relate(g2,g1,\"T*F**F***\")", S_OK, true},
      {u"RELATE(G1, G2, 'T*F**F***')", S_OK, false},
      {u"RELATE(G1, G2, 'T*F')", E_INVALIDARG, false},
      {nullptr, E_INVALIDARG, false},
  };
  for (const auto& [description, result, expected] : cases) {
    // Starts as true, so that the failing cases show that the answer is set to false.
    VARIANT_BOOL holds = VARIANT_TRUE;
    EXPECT_EQ(box->Relation(MakePoint(1, 1), description, &holds), result);
    EXPECT_EQ(holds, ToVariantBool(expected));
  }
  TakeErrorText();
}

TEST(Relations, PairTheMembersOfBags) {
  const auto bagOf = [](std::vector<IGeometryPtr> members) {
    const auto bag = CreateObject<IGeometryCollection>(kGeometryBagClass);
    for (const auto& member : members) EXPECT_OK(bag->AddGeometry(member));
    return IGeometryBagPtr(bag);
  };
  const IManyToManyRelationPtr boxes(bagOf({MakeBox({0, 0, 4, 4}), MakeBox({3, 3, 9, 9})}));
  IRelationResultPtr result;
  ASSERT_OK(boxes->FindPairs(qeltSpatialRelIntersects,
                             bagOf({MakePoint(8, 8), MakePoint(0, 9), MakePoint(3, 3)}), &result));
  // Sorting makes the order certain: by the other bag's index, then by this bag's. (3, 3) is
  // inside box 0 and a corner of box 1, so it gives two pairs; (0, 9) gives none.
  ASSERT_OK(result->SortByOther());
  std::vector<std::pair<int32_t, int32_t>> pairs(ValueOf(result, &IRelationResult::get_PairCount));
  for (int32_t i = 0; auto& [own, other] : pairs) ASSERT_OK(result->QueryPair(i++, &own, &other));
  EXPECT_EQ(pairs, (decltype(pairs){{1, 0}, {0, 2}, {1, 2}}));
}

TEST(Distance, IsTheShortestAndHasALimit) {
  const IGeometryPtr box = MakeBox({0, 0, 10, 10});
  // The point is 3 and 4 from the corner (10, 10), hence 5. A line inside the box has distance 0,
  // since the box counts as an area, and of several points the nearest decides: 1, not 10.
  const std::pair<IGeometryPtr, double> cases[] = {{MakePoint(13, 14), 5},
                                                   {MakeLine({{2, 2}, {3, 3}}), 0},
                                                   {MakeLine({{-5, 12}, {15, 12}}), 2},
                                                   {MakeMultipoint({{20, 5}, {5, -1}}), 1}};
  for (const auto& [other, expected] : cases) {
    double distance = -1;
    ASSERT_OK(IProximityOperatorPtr(other)->ReturnDistance(box, &distance));
    EXPECT_DOUBLE_EQ(distance, expected);
  }
  const auto* within = Frondel::Operator_distance::local();
  // A distance equal to the limit is still answered; a larger one, or an empty point, gives NaN,
  // so the result needs a test with isnan and not a comparison.
  EXPECT_EQ(within->execute(*KernelOf(box), Frondel::Point(13, 14), 5), 5);
  EXPECT_TRUE(std::isnan(within->execute(*KernelOf(box), Frondel::Point(13, 14), 4.5)));
  EXPECT_TRUE(std::isnan(within->execute(*KernelOf(box), Frondel::Point())));
}

}  // namespace
}  // namespace morvath
