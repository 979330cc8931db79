/*
 * Checks the change of spatial references between low and high precision, and the functions around
 * it: resolutions, doublings and horizons. LowPrecision builds the coarse grid that several tests
 * start from, and RecordOf turns a reference into a plain CoordRef whose fields are compared with
 * numbers worked out by hand. Many expected units come from halving the cells of LowPrecision, so
 * a change there changes them too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/values/value_arrays.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

using namespace KivCoreUtil;

/// Cells of a centimetre in XY, and of a tenth in M; no Z.
ISpatialReferencePtr LowPrecision() {
  const auto reference = CreateObject<ISpatialReference>(kUnknownCoordinateSystemClass);
  EXPECT_OK(IPrecisionControlPtr(reference)->put_IsHighPrecision(VARIANT_FALSE));
  EXPECT_OK(reference->SetFalseOriginAndUnits(-7, -9, 100));
  EXPECT_OK(reference->SetMFalseOriginAndUnits(0, 10));
  return reference;
}

CoordRef RecordOf(ISpatialReference* reference) {
  CoordRef record;
  EXPECT_OK(GetCoordRefPrecision(reference, record));
  return record;
}

// Asking for low precision on a low reference answers the same object and indicator 0. Going up
// multiplies the 100 units by 128 to 12800, so that an old grid line is a line of the new grid
// too, and the false origin stays at -9.
TEST(ReferencePrecision, GoesUpOnTheSameGridLines) {
  const ISpatialReferencePtr low = LowPrecision();
  int32_t indicator = -1;
  ISpatialReferencePtr adjusted;
  ASSERT_OK(AdjustSpatialReferencePrecision(VARIANT_FALSE, low, nullptr, &indicator, &adjusted));
  EXPECT_EQ(adjusted, low);
  EXPECT_EQ(indicator, 0);

  // This tolerance must not be carried over: the high reference has 0.001.
  ASSERT_OK(ISpatialReferenceToleranceInfoPtr(low)->put_XYTolerance(5));
  ASSERT_OK(AdjustSpatialReferencePrecision(VARIANT_TRUE, low, nullptr, &indicator, &adjusted));
  EXPECT_EQ(indicator, 1);
  const CoordRef high = RecordOf(adjusted);
  EXPECT_EQ(std::tuple(high.isHighPrecision, high.falseY, high.xyUnits, high.mUnits),
            std::tuple(1, -9.0, 12800.0, 10.0));
  EXPECT_EQ(high.xyTolerance, 0.001);
  EXPECT_TRUE(std::isnan(high.falseZ) && std::isnan(high.zUnits) && high.zTolerance > 0);
}

TEST(ReferencePrecision, FollowsTheWorkspace) {
  const TempWorkspace workspace(SchemaForm::kNone);
  int32_t indicator = 0;
  ISpatialReferencePtr adjusted;
  ASSERT_OK(AdjustSpatialReferencePrecision(workspace.Get(), LowPrecision(), nullptr, &indicator,
                                            &adjusted));
  EXPECT_EQ(RecordOf(adjusted).isHighPrecision, 1);
}

TEST(ReferencePrecision, GoesDownAroundAnExtent) {
  const ISpatialReferencePtr high = MakeSpatialReference(32633);
  int32_t indicator = 0;
  ISpatialReferencePtr low;
  EXPECT_EQ(AdjustSpatialReferencePrecision(VARIANT_FALSE, high, nullptr, &indicator, &low),
            kErrorExtentRequired);
  TakeErrorText();

  // 2^31 cells of a tenth of a millimetre span 214 kilometres.
  for (const auto& [side, units] : {std::pair(200e3, 10000.0), {500e3, 2500.0}}) {
    // The extent is 1 metre high, so its width decides. For 500 kilometres, 10000 units halve to
    // 5000, which span 429 kilometres, and again to 2500, which span 859.
    const IEnvelopePtr extent = MakeEnvelope({4e5, 5e6, 4e5 + side, 5e6 + 1});
    ASSERT_OK(AdjustSpatialReferencePrecision(VARIANT_FALSE, high, extent, &indicator, &low));
    EXPECT_EQ(indicator, 1);
    EXPECT_EQ(RecordOf(low).xyUnits, units);
    EXPECT_EQ(RecordOf(low).isHighPrecision, 0);
    double left, right, bottom, top;
    ASSERT_OK(low->GetDomain(&left, &right, &bottom, &top));
    EXPECT_TRUE(left <= 4e5 && right >= 4e5 + side && bottom <= 5e6 && top > 5e6);
  }
}

TEST(ReferencePrecision, TakesOnlyTheListedResolutions) {
  const ISpatialReferencePtr low = LowPrecision();
  int32_t count = 0;
  IDoubleArrayPtr xy, z, m;
  EXPECT_EQ(ConstructResolutions(low, 21, &count, &xy, &z, &m), E_INVALIDARG);
  ASSERT_OK(ConstructResolutions(low, 3, &count, &xy, &z, &m));
  EXPECT_EQ(ValueOf(m, &IDoubleArray::get_Count), 3);
  double third = 0;
  // Element 2 is the cell of 0.01 halved twice: 0.0025, or 400 units.
  ASSERT_OK(xy->get_Element(2, &third));
  EXPECT_EQ(third, 0.0025);

  ISpatialReferencePtr high;
  // A resolution of -1 or 1e-30 keeps the 100 units of the low grid. The M resolution of 0.05
  // halves the cell of 0.1 once, which gives 20 units.
  for (const auto& [resolution, units] : {std::pair(third, 400), {-1, 100}, {1e-30, 100}}) {
    ASSERT_OK(ConstructHighPrecisionSpatialReference(low, resolution, 0, 0.05, &high));
    EXPECT_EQ(RecordOf(high).xyUnits, units);
    EXPECT_EQ(RecordOf(high).mUnits, 20);
  }
  // 0.003 lies between the halvings 0.005 and 0.0025, and is refused rather than rounded.
  EXPECT_EQ(ConstructHighPrecisionSpatialReference(low, 0.003, 0, 0, &high),
            kErrorResolutionNotAvailable);
  TakeErrorText();

  // Cells of 0.001 need four doublings for 0.0001: three give 0.000125, four 0.0000625. The
  // failing case after it expects 0, so a failure must overwrite the count of 4.
  for (const auto& [resolution, result, doubler] : {std::tuple(0.001, S_OK, 0),
                                                    {0.0001, S_OK, 4},
                                                    {0.01, E_INVALIDARG, 0},
                                                    {0, E_INVALIDARG, 0}}) {
    EXPECT_EQ(CalculatePrecisionDoubler(1000, resolution, &count), result);
    EXPECT_EQ(count, doubler);
  }
}

TEST(ReferencePrecision, FindsTheHorizonOfEachKind) {
  WKSEnvelope horizon;
  bool isOwn = true;
  ASSERT_OK(GetHorizon(MakeSpatialReference(4326), {}, horizon, isOwn));
  EXPECT_FALSE(isOwn);
  EXPECT_DOUBLE_EQ(horizon.XMax, 400.0000000000001);
  EXPECT_DOUBLE_EQ(horizon.YMin, -90.00000000000001);
  // The middle of 170 to 210 is 190, and the horizon reaches 180 degrees to both sides of it: 10
  // to 370.
  ASSERT_OK(GetHorizon(MakeSpatialReference(4326), {170, 0, 210, 5}, horizon, isOwn));
  EXPECT_EQ(horizon, (WKSEnvelope{10, -90, 370, 90}));

  ASSERT_OK(GetHorizon(MakeSpatialReference(32633), {}, horizon, isOwn));
  EXPECT_TRUE(isOwn);
  EXPECT_NEAR(horizon.XMin, 166021.44, 0.01);

  ASSERT_OK(GetHorizon(LowPrecision(), {}, horizon, isOwn));
  // This is 2^31 - 3 cells of a hundredth, counted from the false origin of -7.
  EXPECT_DOUBLE_EQ(horizon.XMax, -7 + 21474836.45);
  EXPECT_EQ(GetHorizon(CreateObject<ISpatialReference>(kUnknownCoordinateSystemClass), {}, horizon,
                       isOwn),
            E_UNEXPECTED);
}

}  // namespace
}  // namespace morvath
