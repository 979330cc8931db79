/*
 * Checks how a geometry is fitted to the class that stores validation errors: it is made aware of
 * Z and M, given a Z of 0 where it has none, and projected into the class's coordinate system. The
 * first test calls the conversion directly on points, a line and an envelope, with classes that
 * store both, one or neither of the two. The second takes the shape from a feature in another
 * coordinate system and follows it into the point error table. Both create their classes in the
 * fixture's workspace, under names that differ within a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/uids.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/rows/feature.h"
#include "morvath/rules/error_geometries.h"
#include "morvath/rules/validation_error_tables.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using AttributeRuleUtil::GetValidationErrorShape;
using AttributeRuleUtil::MakeGeometryZAndMAware;

// NaN compares unequal to itself, so the cases expect 0 for it and never compare against NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsZAware(IGeometry* geometry) { return FlagOf(IZAwarePtr(geometry), &IZAware::get_ZAware); }
bool IsMAware(IGeometry* geometry) { return FlagOf(IMAwarePtr(geometry), &IMAware::get_MAware); }

/// The Z of each vertex.
std::vector<double> ZsOf(IGeometry* geometry) {
  std::vector<double> zs;
  // A point is tried first, as it answers for its single vertex; other geometries are read through
  // their point collection.
  if (const IPointPtr point{geometry}) {
    zs.push_back(ValueOf(point, &IPoint::get_Z));
    return zs;
  }
  const IPointCollectionPtr points(geometry);
  const int32_t count = ValueOf(points, &IPointCollection::get_PointCount);
  for (int32_t i = 0; i < count; ++i) {
    IPointPtr vertex;
    EXPECT_EQ(points->get_Point(i, &vertex), S_OK);
    zs.push_back(ValueOf(vertex, &IPoint::get_Z));
  }
  return zs;
}

class ErrorGeometries : public testing::Test {
 protected:
  IFeatureClassPtr CreateClass(TextView name, int32_t code, bool hasZ, bool hasM) {
    IFeatureClassPtr created;
    // EXPECT, not ASSERT, since an ASSERT macro can't stand in a function that returns a value; a
    // failed creation shows here and the caller goes on with what it got.
    EXPECT_EQ(workspace_.Features()->CreateFeatureClass(
                  name,
                  MakeFields({MakeOIDField(u"OBJECTID"),
                              MakeGeometryField(u"Shape", qeltGeometryPoint,
                                                MakeSpatialReference(code), hasZ, hasM)}),
                  MakeUID(kFeatureClass), nullptr, qeltFTSimple, u"Shape", {}, &created),
              S_OK);
    return created;
  }

  TempWorkspace workspace_{SchemaForm::kCatalog};
};

TEST_F(ErrorGeometries, TakeZAndMAsTheClassStoresThem) {
  const IFeatureClassPtr zm = CreateClass(u"ZM", 4326, true, true);
  const IFeatureClassPtr zOnly = CreateClass(u"ZOnly", 4326, true, false);
  const IFeatureClassPtr flat = CreateClass(u"Flat", 4326, false, false);

  // A point unaware of Z gets 0, whatever it held; an aware one keeps its Z unless it is NaN.
  const struct {
    bool aware;
    double z;
    double expected;
  } points[] = {{false, 7, 0}, {true, 7, 7}, {true, kNaN, 0}};
  for (const auto& [aware, z, expected] : points) {
    const IPointPtr point = MakePoint(1, 2);
    // The Z is set before the awareness, so the unaware point really carries a leftover 7. That is
    // the value the conversion must replace with 0 when it turns the awareness on.
    ASSERT_OK(point->put_Z(z));
    ASSERT_OK(IZAwarePtr(point)->put_ZAware(aware ? VARIANT_TRUE : VARIANT_FALSE));
    ASSERT_OK(MakeGeometryZAndMAware(zm, point));
    EXPECT_TRUE(IsZAware(point));
    EXPECT_TRUE(IsMAware(point));
    EXPECT_EQ(ValueOf(point, &IPoint::get_Z), expected) << aware << " " << z;
  }

  const IPolylinePtr line = MakeLine({{0, 0}, {1, 1}, {2, 0}});
  ASSERT_OK(MakeGeometryZAndMAware(zm, line));
  EXPECT_TRUE(IsZAware(line));
  EXPECT_TRUE(IsMAware(line));
  // Three vertices made without Z give three zeros, so the conversion reaches the whole line and
  // not just its first point.
  EXPECT_EQ(ZsOf(line), (std::vector<double>{0, 0, 0}));

  const IEnvelopePtr box = MakeEnvelope({0, 0, 1, 1});
  ASSERT_OK(MakeGeometryZAndMAware(zm, box));
  // An envelope has no vertices to visit, so its lower and upper Z are checked on their own.
  EXPECT_EQ(ValueOf(box, &IEnvelope::get_ZMin), 0);
  EXPECT_EQ(ValueOf(box, &IEnvelope::get_ZMax), 0);

  // A class that lacks either refuses, Z first, and the geometry stays as it was.
  for (const auto& [featureClass, expected] :
       {std::pair{zOnly, kErrorGeometryHasNoM}, std::pair{flat, kErrorGeometryHasNoZ}}) {
    // A new point for each class, because the checks after the refusal must see one that no
    // earlier conversion touched.
    const IPointPtr point = MakePoint(1, 2);
    EXPECT_EQ(MakeGeometryZAndMAware(featureClass, point), expected);
    EXPECT_FALSE(IsZAware(point));
    EXPECT_FALSE(IsMAware(point));
  }
}

TEST_F(ErrorGeometries, AreProjectedIntoTheErrorClassWithZAndM) {
  ASSERT_OK(AttributeRuleUtil::CreateValidationErrorTables(workspace_.Features(), false));
  IFeatureClassPtr errors;
  ASSERT_OK(workspace_.Features()->OpenFeatureClass(u"KIV_ValidationPointErrors", &errors));
  const IFeatureClassPtr wells = CreateClass(u"Wells", 32633, false, false);

  IFeaturePtr well;
  ASSERT_OK(wells->CreateFeature(&well));
  IGeometryPtr shape;
  // A feature without a shape is no failure: the call succeeds and hands back null, so a caller
  // has to test the pointer and not just the result.
  EXPECT_EQ(GetValidationErrorShape(errors, well, &shape), S_OK);
  EXPECT_FALSE(shape);  // no shape yet

  // 15 degrees east lies on the zone's central meridian, at its false easting.
  ASSERT_OK(well->putref_Shape(MakePoint(500000, 5000000, MakeSpatialReference(32633))));
  ASSERT_OK(GetValidationErrorShape(errors, well, &shape));
  const IPointPtr point(shape);
  ASSERT_TRUE(point);
  EXPECT_NEAR(ValueOf(point, &IPoint::get_X), 15, 1e-9);
  // The expected latitude is rounded to two decimals, hence the wide tolerance; the longitude is
  // exact on the central meridian and gets a narrow one.
  EXPECT_NEAR(ValueOf(point, &IPoint::get_Y), 45.15, 0.01);
  EXPECT_TRUE(HaveSameCoordinateSystem(ObjectOf(shape, &IGeometry::get_SpatialReference),
                                       MakeSpatialReference(4326)));
  EXPECT_TRUE(IsZAware(shape));
  EXPECT_TRUE(IsMAware(shape));
  // The wells store no Z, so the 0 was filled in on the way to the error class.
  EXPECT_EQ(ValueOf(point, &IPoint::get_Z), 0);
  // The feature keeps its own shape.
  EXPECT_FALSE(IsZAware(ObjectOf(well, &IFeature::get_Shape)));

  const IFeatureClassPtr withoutM = CreateClass(u"WithoutM", 4326, true, false);
  EXPECT_EQ(GetValidationErrorShape(withoutM, well, &shape), kErrorGeometryHasNoZ);
  EXPECT_EQ(GetValidationErrorShape(nullptr, well, &shape), E_POINTER);
}

}  // namespace
}  // namespace morvath
