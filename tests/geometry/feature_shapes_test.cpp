/*
 * Tests the cursor that hands the shapes of feature rows to the kernel, and two helpers that
 * change shapes in place: one brings them to a spatial reference, the other fills in missing
 * heights. The cursor and spatial reference tests take their rows from FeaturesOf, which builds
 * them over a stub class; the height tests use bare geometries.
 */
#include <gtest/gtest.h>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/feature_geometry_cursor.h"
#include "morvath/core/geometry/kernel_calls.h"
#include "morvath/core/geometry/shape_updates.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/rows/feature.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/stub_class.h"

namespace morvath {
namespace {

/// Features with the object ids 10, 20 and so on.
std::vector<IRowPtr> FeaturesOf(const std::vector<IGeometryPtr>& shapes, bool hasIds = true) {
  std::vector<IFieldPtr> fields{MakeGeometryField(u"Shape", qeltGeometryPoint, nullptr)};
  if (hasIds) fields.insert(fields.begin(), MakeOIDField(u"OBJECTID"));
  const auto owner = MakeObject<StubClass>(MakeFields(fields));
  std::vector<IRowPtr> rows;
  for (const IGeometryPtr& shape : shapes) {
    IRowBufferPtr row = owner->Fetch(10 + 10 * rows.size());
    EXPECT_OK(IFeaturePtr(row)->putref_Shape(shape));
    rows.emplace_back(row);
  }
  return rows;
}

TEST(FeatureGeometryCursor, PassesOverFeaturesWithoutAShape) {
  const auto rows = FeaturesOf({MakePoint(1, 2), nullptr, MakePoint(3, 4)});
  FeatureGeometryCursor cursor(MakeObject<ListCursor>(rows), nullptr);
  // The ID is -1 until a row has been read. Row 20 has no shape and is passed over, and after the
  // end the ID stays that of the last row, 30.
  EXPECT_EQ(cursor.get_geometry_ID(), -1);
  EXPECT_TRUE(cursor.next()->equals(Frondel::Point(1, 2)));
  EXPECT_EQ(cursor.get_geometry_ID(), 10);
  EXPECT_TRUE(cursor.next()->equals(Frondel::Point(3, 4)));
  EXPECT_FALSE(cursor.next());
  EXPECT_EQ(cursor.get_geometry_ID(), 30);

  // These rows have no object ID field, which the cursor reports as -2, distinct from the -1 of a
  // cursor with no current row.
  FeatureGeometryCursor nameless(MakeObject<ListCursor>(FeaturesOf({MakePoint(1, 2)}, false)), {});
  EXPECT_TRUE(nameless.next());
  EXPECT_EQ(nameless.get_geometry_ID(), -2);
  EXPECT_FALSE(FeatureGeometryCursor(nullptr, nullptr).next());

  FeatureGeometryCursor empty(MakeObject<ListCursor>(std::vector<IRowPtr>{}), nullptr);
  EXPECT_FALSE(empty.next());
  EXPECT_EQ(empty.get_geometry_ID(), -1);
}

TEST(FeatureGeometryCursor, FailsTheOperatorThatReadsAFailingCursor) {
  // The list gives its one row and then E_ABORT instead of a normal end. The operator must fail
  // with that same code rather than take the failure for the end of its input.
  FeatureGeometryCursor cursor(MakeObject<ListCursor>(FeaturesOf({MakePoint(1, 2)}), E_ABORT), {});
  EXPECT_EQ(
      CallKernel([&] { Frondel::Operator_multi_part_to_single_part::local()->execute(cursor); }),
      E_ABORT);
}

TEST(UpdateSpatialReference, ProjectsWhatLiesElsewhereAndLabelsAFeaturesBareShape) {
  const ISpatialReferencePtr utm = MakeSpatialReference(32633);
  const auto rows = FeaturesOf({nullptr, MakePoint(15, 0), MakePoint(15, 0)});
  EXPECT_EQ(KivCoreUtil::UpdateSpatialReference(IFeaturePtr(rows[0]), utm), S_FALSE);
  const auto shapeOf = [&](int i) { return ObjectOf(IFeaturePtr(rows[i]), &IFeature::get_Shape); };
  // Only row 2 gets a reference of its own; row 1 stays bare, and row 0 has no shape, which gives
  // S_FALSE.
  ASSERT_OK(shapeOf(2)->putref_SpatialReference(MakeSpatialReference(4326)));
  // The bare shape is only labelled, so its x stays 15. The other is projected from degrees:
  // longitude 15 is the central meridian of UTM zone 33, where x is 500000.
  for (const auto& [i, x] : {std::pair(1, 15), {2, 500000}}) {
    ASSERT_OK(KivCoreUtil::UpdateSpatialReference(IFeaturePtr(rows[i]), utm));
    EXPECT_EQ(ObjectOf(shapeOf(i), &IGeometry::get_SpatialReference), utm);
    EXPECT_NEAR(VerticesOf(shapeOf(i))[0].X, x, 1e-6);
  }

  // Outside a feature, a bare point is left without a reference although the call succeeds. Once
  // it has one, it is projected like a feature's shape.
  const IPointPtr point = MakePoint(15, 0);
  ASSERT_OK(KivCoreUtil::UpdateSpatialReference(point, utm));
  EXPECT_FALSE(ObjectOf(point, &IGeometry::get_SpatialReference));
  ASSERT_OK(point->putref_SpatialReference(MakeSpatialReference(4326)));
  ASSERT_OK(KivCoreUtil::UpdateSpatialReference(point, utm));
  EXPECT_NEAR(VerticesOf(point)[0].X, 500000, 1e-6);
}

TEST(FinalizeZs, InterpolatesWhereItCanAndFillsTheRest) {
  // The middle point is given no height. It lies a quarter of the way from y = 0 to y = 4, so
  // along a line or ring it gets 2 + (10 - 2) / 4 = 4. A multipoint has no path to interpolate
  // along and takes the fill value -1.
  const WKSPointZ points[] = {{0, 0, 2}, {0, 1}, {0, 4, 10}};
  const std::pair<IGeometryPtr, double> cases[] = {
      {MakeLine({}), 4}, {MakePolygon({}), 4}, {MakeMultipoint({}), -1}};
  for (const auto& [geometry, expected] : cases) {
    ASSERT_OK(IPointCollectionPtr(geometry)->SetWKSPointZs(points));
    ASSERT_OK(KivCoreUtil::FinalizeZs(geometry, -1));
    IPointPtr middle;
    ASSERT_OK(IPointCollectionPtr(geometry)->get_Point(1, &middle));
    EXPECT_EQ(ValueOf(middle, &IPoint::get_Z), expected);
  }
  const IPointPtr point = MakePoint(1, 1);
  ASSERT_OK(KivCoreUtil::FinalizeZs(point, -1));
  EXPECT_TRUE(KernelOf(point)->equals(Frondel::Point(1, 1, -1)));
}

}  // namespace
}  // namespace morvath
