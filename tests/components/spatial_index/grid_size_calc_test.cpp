/*
 * Feeds square envelopes to the grid size calculator and checks the three sizes it gives, where 0
 * stands for a level that is not used. The spatial reference comes either from the envelopes or
 * from an earlier call to Init, and sizes can be asked for only once there is a reference and a
 * feature.
 */
#include <gtest/gtest.h>

#include <array>

#include "morvath/components/spatial_index/grid_size_calc.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/platform/com/class_registry.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

std::array<double, 3> SizesOf(GridSizeCalc& grid) {
  // Starts at -1, which no expected result contains, so a size the call failed to write would show
  // up.
  std::array<double, 3> sizes = {-1, -1, -1};
  EXPECT_OK(grid.GetGridSizes(&sizes[0], &sizes[1], &sizes[2]));
  return sizes;
}

// The square's lower left corner is at (x, 0). A null reference leaves the envelope without one,
// which only a calculator that already has a reference accepts.
IEnvelopePtr Square(double x, double size, ISpatialReference* reference) {
  const auto envelope = MakeEnvelope({x, 0, x + size, size});
  if (reference) {
    EXPECT_OK(envelope->putref_SpatialReference(reference));
  }
  return envelope;
}

TEST(GridSizeCalc, MakesALevelForEachSizeOfFeature) {
  const auto reference = MakeSpatialReference(3857);
  GridSizeCalc grid;
  // Nine small features and three large ones: the small ones make the first level, the large
  // ones, each many cells of it, the second.
  for (int i = 0; i < 9; ++i) ASSERT_OK(grid.AddEnvelope(Square(i * 10, 10, reference)));
  for (int i = 0; i < 3; ++i) ASSERT_OK(grid.AddEnvelope(Square(i * 1000, 1000, reference)));
  // Each size is three times the side of its group: 3 * 10 = 30 and 3 * 1000 = 3000. There is no
  // third group, hence the 0.
  EXPECT_EQ(SizesOf(grid), (std::array<double, 3>{30, 3000, 0}));

  GridSizeCalc alike;
  // With the reference given up front, envelopes that carry none are accepted. A second Init is
  // refused.
  ASSERT_OK(alike.Init(reference));
  for (int i = 0; i < 5; ++i) ASSERT_OK(alike.AddEnvelope(Square(i * 10, 10, nullptr)));
  EXPECT_EQ(SizesOf(alike), (std::array<double, 3>{30, 0, 0}));
  EXPECT_EQ(alike.Init(reference), E_UNEXPECTED);
}

TEST(GridSizeCalc, LeavesOneHugeFeatureOutWhenAsked) {
  const auto reference = MakeSpatialReference(3857);
  GridSizeCalc grid;
  for (int i = 0; i < 5; ++i) ASSERT_OK(grid.AddEnvelope(Square(i * 10, 10, reference)));
  ASSERT_OK(grid.AddEnvelope(Square(0, 100000, reference)));
  // The single large square is enough to make a second level, until it is removed as the outlier.
  EXPECT_NE(SizesOf(grid)[1], 0);
  ASSERT_OK(grid.RemoveRightHandOutlier());
  EXPECT_EQ(SizesOf(grid), (std::array<double, 3>{30, 0, 0}));
  ASSERT_OK(grid.RemoveRightHandOutlier());  // the rest are alike, so nothing more goes
  EXPECT_EQ(SizesOf(grid), (std::array<double, 3>{30, 0, 0}));
}

TEST(GridSizeCalc, MakesNoGridWithoutASpatialReferenceOrAFeature) {
  GridSizeCalc grid;
  double a = -1, b = -1, c = -1;
  EXPECT_EQ(grid.GetGridSizes(&a, &b, &c), E_UNEXPECTED);
  // Untouched values would add up to -3, so this shows that the sizes are cleared although the
  // call fails.
  EXPECT_EQ(a + b + c, 0);
  // An empty envelope is passed over with S_FALSE, even before a reference is known. It does not
  // count as a feature, so the sizes asked for below are still refused.
  EXPECT_EQ(grid.AddEnvelope(CreateObject<IEnvelope>(kEnvelopeClass)), S_FALSE);
  EXPECT_EQ(grid.AddEnvelope(Square(0, 1, nullptr)), E_POINTER);
  EXPECT_EQ(grid.GetGridSizes(&a, &b, &c), E_UNEXPECTED);
  EXPECT_EQ(grid.RemoveRightHandOutlier(), E_UNEXPECTED);
  EXPECT_EQ(grid.AddEnvelope(nullptr), E_POINTER);
  EXPECT_EQ(grid.Init(nullptr), E_POINTER);
  EXPECT_EQ(grid.GetGridSizes(nullptr, &b, &c), E_POINTER);
}

}  // namespace
}  // namespace morvath
