/*
 * Checks set operations on areas and lines, the grouping of rings, the mending of faulty shapes
 * and point location, against figures that can be worked out by hand. Some tests go through the
 * geometry objects and others call the kernel operators directly with the kernels taken out of
 * such objects. Areas, part counts and vertex lists serve as the yardstick, because they do not
 * depend on where the result starts a ring. Several inputs differ by 0.0005, which the operators
 * must treat as no distance at all.
 */
#include "morvath/platform/frondel/topology/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <vector>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/topology/simplify.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

using Reason = Frondel::Non_simple_result;

// The area comes from the kernel, so this also accepts lines and points, which count as 0 in the
// tables below.
double AreaOf(IGeometry* geometry) { return KernelOf(geometry)->calculate_area_2D(); }

// Counts rings, so a hole is a part of its own: a box with one hole has two.
int32_t PartsOf(IGeometry* geometry) {
  return ValueOf(IGeometryCollectionPtr(geometry), &IGeometryCollection::get_GeometryCount);
}

TEST(Overlay, MakesAreasWithClockwiseOuterRings) {
  const ITopologicalOperatorPtr box(MakeBox({0, 0, 10, 10}, MakeSpatialReference(32633)));
  IGeometryPtr result;
  ASSERT_OK(box->Difference(MakeEnvelope({2, 2, 4, 4}), &result));
  EXPECT_EQ(AreaOf(result), 96);
  EXPECT_EQ(PartsOf(result), 2);
  EXPECT_TRUE(ObjectOf(result, &IGeometry::get_SpatialReference));
  // The centroid is weighted by area: the full box gives 100 * 5, the hole takes away 4 * 3, and
  // 96 remains to divide by.
  EXPECT_EQ(VerticesOf(ObjectOf(IAreaPtr(result), &IArea::get_Centroid))[0].X, (500.0 - 12) / 96);

  ASSERT_OK(box->Union(MakeBox({10.0005, 0, 20, 5}), &result));
  EXPECT_EQ(PartsOf(result), 1) << "a gap within the tolerance closes";
  ASSERT_OK(box->Union(MakePolygon({}), &result));
  EXPECT_EQ(AreaOf(result), 100);
  // The boxes share x from 8 to 10 and y from 7 to 10, an area of 6. Further down they only touch
  // along x = 10, and asking for one dimension gives that shared edge, 3 long.
  ASSERT_OK(box->Intersect(MakeBox({8, 7, 20, 20}), qeltGeometry2Dimension, &result));
  EXPECT_EQ(AreaOf(result), 6);
  ASSERT_OK(box->Intersect(MakeBox({10, 7, 20, 20}), qeltGeometry1Dimension, &result));
  EXPECT_EQ(KernelOf(result)->calculate_length_2D(), 3);
  ASSERT_OK(box->Buffer(1, &result));
  // The box has 100, the four strips along its sides add 40, and the four quarter circles at its
  // corners make one circle of radius 1. The margin allows for corners that are not exactly round.
  EXPECT_NEAR(AreaOf(result), 140 + std::numbers::pi, 0.002);
  ASSERT_OK(box->get_Boundary(&result));
  EXPECT_EQ(ValueOf(IPolylinePtr(result), &ICurve::get_Length), 40);
  // An area cannot be united with a point; the operands must have the same dimension.
  EXPECT_EQ(box->Union(MakePoint(1, 1), &result), E_INVALIDARG);
  TakeErrorText();
}

TEST(Overlay, CarriesZAndMAlongCutLines) {
  Frondel::Polyline ramp;
  ramp.set_description({.has_z = true, .has_m = true});
  ramp.add_segment({{{0, 0}, 100, 0}, {{10, 0}, 200, 50}}, true);
  const auto results = Frondel::Operator_intersection::local()->execute(
      ramp, Frondel::Envelope({2, -1, 6, 1}), nullptr, 7);
  ASSERT_EQ(results.size(), 3u);
  // The result for lines is in the middle. The other two are present but empty, so they can be
  // used without a null check.
  EXPECT_TRUE(results[0]->is_empty() && results[2]->is_empty());

  Frondel::Polyline expected;
  expected.set_description(ramp.get_description());
  // The cuts at x = 2 and x = 6 lie at 0.2 and 0.6 of the ramp. Z goes from 100 to 200 and gives
  // 120 and 160; the measure goes from 0 to 50 and gives 10 and 30.
  expected.add_segment({{{2, 0}, 120, 10}, {{6, 0}, 160, 30}}, true);
  EXPECT_TRUE(results[1]->equals(expected));
}

TEST(Overlay, CutsIntoTheSidesOfALine) {
  const ITopologicalOperatorPtr box(MakeBox({0, 0, 10, 10}, MakeSpatialReference(32633)));
  IGeometryPtr left;
  IGeometryPtr right;
  // The cutter runs up at x = 3, so its left is the strip from x = 0 to 3 with an area of 30.
  ASSERT_OK(box->Cut(MakeLine({{3, -5}, {3, 15}}), &left, &right));
  EXPECT_EQ(AreaOf(left), 30);
  EXPECT_EQ(AreaOf(right), 70);
  // The area is signed, and a clockwise ring counts as positive. Rebuilding a polygon from the
  // vertices shows which way the ring really runs.
  EXPECT_GT(AreaOf(MakePolygon(VerticesOf(left))), 0) << "outer rings run clockwise";
  EXPECT_TRUE(ObjectOf(left, &IGeometry::get_SpatialReference));
  // A cutter that ends inside, or only touches, does not cut.
  EXPECT_EQ(box->Cut(MakeLine({{3, -5}, {3, 5}}), &left, &right), E_INVALIDARG);
  EXPECT_EQ(box->Cut(MakeLine({{10, -5}, {10, 15}}), &left, &right), E_INVALIDARG);
  // It held a piece from the successful cut, so a refused cut must clear its outputs.
  EXPECT_FALSE(left);
  EXPECT_EQ(box->Cut(nullptr, &left, &right), E_POINTER);
  TakeErrorText();

  // A line keeps its Z where it is cut.
  Frondel::Polyline ramp;
  ramp.set_description({.has_z = true});
  ramp.add_segment({{{0, 0}, 100}, {{10, 0}, 200}}, true);
  const auto sides = Frondel::Operator_cut::local()->execute(
      ramp, *KernelOf(MakeLine({{4, 1}, {4, -1}})), nullptr);
  ASSERT_TRUE(sides.left && sides.right);
  // The cutter runs down, so its left is to the east.
  Frondel::Polyline east;
  east.set_description(ramp.get_description());
  // The cut at x = 4 is 0.4 of the way, so both sides end there with a Z of 140.
  east.add_segment({{{4, 0}, 140}, {{10, 0}, 200}}, true);
  EXPECT_TRUE(sides.left->equals(east));
  Frondel::Polyline west;
  west.set_description(ramp.get_description());
  west.add_segment({{{0, 0}, 100}, {{4, 0}, 140}}, true);
  EXPECT_TRUE(sides.right->equals(west));
}

TEST(Overlay, UnitesABagAndSplitsItsComponents) {
  const auto bag = CreateObject<IGeometryCollection>(kGeometryBagClass);
  // A frame, and an island inside it.
  for (const WKSEnvelope& box :
       {WKSEnvelope{0, 0, 9, 1}, {0, 8, 9, 9}, {0, 0, 1, 9}, {8, 0, 9, 9}, {4, 4, 5, 5}}) {
    ASSERT_OK(bag->AddGeometry(MakeBox(box)));
  }
  const IPolygonPtr all = MakePolygon({});
  ASSERT_OK(ITopologicalOperatorPtr(all)->ConstructUnion(IEnumGeometryPtr(bag)));
  // The four bars fill 81 - 49 = 32 of the outer square, with their shared corners counted once,
  // and the island adds 1.
  EXPECT_EQ(AreaOf(all), 33);
  // Three rings, namely the outside of the frame, its hole and the island, but only two connected
  // components, since the hole belongs to the frame.
  EXPECT_EQ(PartsOf(all), 3);
  EXPECT_EQ(PartsOf(ObjectOf(all, &IPolygon::get_ConnectedComponentBag)), 2);
  EXPECT_EQ(Frondel::Polygon_utils::query_single_part_count(*KernelOf(all)), 2);
}

TEST(Overlay, GroupsEachHoleWithTheSmallestRingAroundIt) {
  // In each cell of a grid: land, a lake in it, an island in the lake and a pond on the island,
  // each ring inside the one before. The rings are listed out of order.
  constexpr int kCells = 40;
  std::vector<Points> rings;
  std::vector<std::vector<int32_t>> expected;
  for (int cell = 0; cell < kCells * kCells; ++cell) {
    const double x = 20.0 * (cell % kCells), y = 20.0 * (cell / kCells);
    std::vector<int32_t> land, island;
    // The rings of a cell have sides of 16, 12, 8 and 4, and cells are 20 apart, so neighbours
    // never touch. The four are listed in the same direction, so direction does not tell a lake
    // from land.
    for (const double inset : {0.0, 2.0, 4.0, 6.0}) {
      const double low = inset, high = 16 - inset;
      const int32_t index = static_cast<int32_t>(rings.size());
      rings.push_back(
          {{x + low, y + low}, {x + low, y + high}, {x + high, y + high}, {x + high, y + low}});
      (inset < 4 ? land : island).push_back(index);
    }
    expected.push_back(land);
    expected.push_back(island);
  }
  // Every third ring moves to the back: the lakes and ponds come after other cells' land.
  std::vector<Points> shuffled;
  std::vector<int32_t> moved(rings.size());
  for (const bool back : {false, true}) {
    for (size_t i = 0; i < rings.size(); ++i) {
      // The first pass takes the rings whose index does not leave 2 when divided by 3, the second
      // pass the rest. Of the 6400 rings 4267 come first, so old ring 2 gets index 4267 and old
      // ring 3 gets index 2.
      if ((i % 3 == 2) != back) continue;
      moved[i] = static_cast<int32_t>(shuffled.size());
      shuffled.push_back(rings[i]);
    }
  }
  for (auto& group : expected) {
    for (int32_t& index : group) index = moved[index];
    // Sorts only the holes, since the first entry is the outer ring. The groups themselves are
    // then ordered by that entry, the order in which the grouping returns them.
    std::sort(group.begin() + 1, group.end());
  }
  std::ranges::sort(expected);

  const IPolygonPtr polygon = MakePolygonOfRings(shuffled);
  const auto* kernel = dynamic_cast<const Frondel::Polygon*>(KernelOf(polygon));
  ASSERT_TRUE(kernel);
  EXPECT_EQ(Frondel::Polygon_utils::group_rings(*kernel), expected);
  EXPECT_EQ(Frondel::Polygon_utils::query_single_part_count(*kernel), 2 * kCells * kCells);
}

TEST(Overlay, FindsGapsAndOverlaps) {
  const auto areasOf = [](Frondel::Operator_polygon_overlay::Option_flags option) {
    std::vector<Frondel::Smart_ptr<Frondel::Geometry>> boxes;
    // The last two overlap by less than the tolerance.
    for (const WKSEnvelope& box : {WKSEnvelope{0, 0, 9, 1},
                                   {0, 8, 9, 9},
                                   {0, 1, 1, 8},
                                   {8, 0, 9, 8},
                                   {4, 4, 5, 5},
                                   {4.9995, 4, 6, 5}}) {
      boxes.push_back(FrondelConverter::GeometryToFrondel(MakeBox(box)));
    }
    Frondel::Simple_geometry_cursor polygons(boxes);
    const auto faces = Frondel::Operator_polygon_overlay::local()->execute(
        polygons, Frondel::Spatial_reference::create(32633).get(), option);
    std::vector<double> areas;
    while (const auto face = faces->next()) areas.push_back(face->calculate_area_2D());
    return areas;
  };
  // The bottom and right boxes share the unit square at x 8 to 9, y 0 to 1. The two small boxes
  // overlap by only 0.0005 and must not show up as a sliver.
  EXPECT_EQ(areasOf(Frondel::Operator_polygon_overlay::overlaps), std::vector<double>{1});
  // The bars enclose 7 x 7 = 49, and the two small boxes together cover 2 of it. The unbounded
  // outside is not a gap.
  EXPECT_EQ(areasOf(Frondel::Operator_polygon_overlay::gaps), std::vector<double>{47});
}

TEST(Simplify, NamesTheFaultAndMendsIt) {
  const IPolygonPtr open = MakePolygon({});
  // Added point by point, the ring lacks its closing vertex. Mending adds it, which is why the
  // table expects 5 vertices from these 4.
  ASSERT_OK(IPointCollectionPtr(open)->AddWKSPoints(Points{{0, 0}, {0, 2}, {2, 2}, {2, 0}}));
  const IPolylinePtr steps = MakeLine({});
  // The first two points share a place but differ in Z, which is a vertical step and no duplicate.
  // The fault is the third point without Z, and all four vertices remain.
  const WKSPointZ climb[] = {{0, 0, 0}, {0, 0, 5}, {1, 0}, {2, 0, 7}};
  ASSERT_OK(IPointCollectionPtr(steps)->SetWKSPointZs(climb));

  // A geometry, the fault to be named, then area and vertex count after mending. Lines may cross
  // themselves, polygons may not: the crossed polygon splits at (1, 1) into two triangles of area
  // 1, each with 4 vertices when closed, hence 2 and 8. In the last case both rings run the wrong
  // way; turned round they give 16 - 1 = 15.
  const struct {
    IGeometryPtr geometry;
    Reason::Reason reason;
    double area;
    size_t vertices;
  } cases[] = {
      {MakeBox({0, 0, 2, 2}), Reason::none, 4, 5},
      {MakeLine({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), Reason::none, 0, 4},
      {open, Reason::unclosed_ring, 4, 5},
      {steps, Reason::missing_z, 0, 4},
      {MakeLine({{0, 0}, {0, 0.0005}, {5, 0}, {5, 0.0005}}), Reason::short_segment, 0, 2},
      {MakeLines({{{0, 0}}, {{1, 1}, {2, 2}}}), Reason::structure, 0, 2},
      {MakeMultipoint({{1, 1}, {2, 2}, {1, 1.0005}}), Reason::coinciding_points, 0, 2},
      {MakePolygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}}), Reason::self_intersection, 2, 8},
      {MakePolygonOfRings({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 2}, {2, 2}, {2, 1}}}),
       Reason::ring_orientation, 15, 10},
  };
  const ISpatialReferencePtr reference = MakeSpatialReference(32633);
  for (const auto& [geometry, reason, area, vertices] : cases) {
    SCOPED_TRACE(reason);
    ASSERT_OK(geometry->putref_SpatialReference(reference));
    Reason found;
    // The fault has to be read before Simplify, which changes the geometry in place and leaves no
    // fault to name.
    Frondel::Operator_simplify::local()->is_simple_as_feature(*KernelOf(geometry),
                                                              KernelOf(reference), &found);
    EXPECT_EQ(found.reason, reason);

    const ITopologicalOperatorPtr mender(geometry);
    ASSERT_OK(mender->Simplify());
    EXPECT_TRUE(FlagOf(mender, &ITopologicalOperator::get_IsSimple));
    EXPECT_EQ(AreaOf(geometry), area);
    EXPECT_EQ(VerticesOf(geometry).size(), vertices);
  }
}

// All points lie on y = 4, which crosses the frame and its hole from x = 3 to 6. With a tolerance
// of 0.1, 3.05 is close enough to the edge of the hole to count as boundary, and 4.5, in the hole,
// is outside.
TEST(PointInPolygon, TellsTheBoundaryFromTheInside) {
  using enum Frondel::Polygon_utils::Point_in_polygon;
  const IGeometryPtr frame =
      MakePolygonOfRings({{{0, 0}, {0, 9}, {9, 9}, {9, 0}}, {{3, 3}, {6, 3}, {6, 6}, {3, 6}}});
  const auto& polygon = static_cast<const Frondel::Polygon&>(*KernelOf(frame));
  for (const auto& [x, place] :
       {std::pair(-1.0, outside), {1, inside}, {3.05, boundary}, {4.5, outside}, {8, inside}}) {
    EXPECT_EQ(Frondel::Polygon_utils::is_point_in_polygon_2D(polygon, {x, 4}, 0.1), place) << x;
  }
}

}  // namespace
}  // namespace morvath
