/*
 * Tests the check for jumps in Z between neighbouring vertices, first through its static
 * comparison on bare profiles and then through whole runs on a feature class. In the runs a check
 * gets its data manager, then its rules, and then executes. The tests call AddRule themselves
 * because its result matters: some refusals cost only the rule, while a unit that can't be a
 * height costs the whole dataset.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/elevation_change_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

TEST(ElevationChanges, CompareTheZOfEachAdjacentPair) {
  using Check = VettorAdjacentVertexElevationChangeCheck;
  // Z goes 0, 2, 4. The total rise of 4 is over the tolerance, but each step is only 2, and a step
  // equal to the tolerance is no jump.
  EXPECT_FALSE(Check::HasElevationJump(*Profile({{{0, 0}, {1, 2}, {2, 4}}}), 2)) << "exactly 2";
  EXPECT_TRUE(Check::HasElevationJump(*Profile({{{0, 0}, {1, 2.001}}}), 2));
  EXPECT_TRUE(Check::HasElevationJump(*Profile({{{0, 0}, {1, 0}}, {{5, 9}, {6, 9}}}), 2))
      << "the end of one part and the start of the next are adjacent";
  // Both differences that involve the NaN are NaN, and no comparison with NaN holds. The vertices
  // on either side, at 0 and 9, are not compared with each other.
  EXPECT_FALSE(Check::HasElevationJump(*Profile({{{0, 0}, {1, std::nan("")}, {2, 9}}}), 2));
  // One vertex makes no pair, and neither does an empty line, so even a tolerance of 0 finds
  // nothing.
  EXPECT_FALSE(Check::HasElevationJump(*Profile({{{0, 0}}}), 0));
  EXPECT_FALSE(Check::HasElevationJump(Frondel::Polyline(), 0));
}

std::vector<NamedValue> Tolerance(TextView tolerance, TextView unit) {
  return {{u"VettorRuleType", Variant(u"30")},
          {u"tolerance", Variant(tolerance)},
          {u"unit", Variant(unit)},
          {u"unused", Variant(u"x")}};
}

class ElevationRuns : public CheckFixture {
 protected:
  ElevationRuns() : CheckFixture(qeltGeometryPolyline, u"Pipes", 3857, true) {}
};

TEST_F(ElevationRuns, ReportTheFeaturesWithAJumpInZ) {
  // Each step of gentle is exactly 1, so it passes the rule of 1 metre. The single step of 5 in
  // steep fails that rule but passes the one of 10.
  const int64_t gentle = PlantProfile({{{0, 0}, {10, 1}, {20, 2}}});
  const int64_t steep = PlantProfile({{{0, 0}, {10, 5}}});
  const auto one = MakeQualityRule(u"One", Tolerance(u"1", u"Meter"), 4, u"Steep");
  const auto dropped = MakeQualityRule(u"Dropped", Tolerance(u"1", u"cubit"));
  const auto odd = MakeQualityRule(u"Odd", Tolerance(u"a lot", u"meter"));
  const auto loose = MakeQualityRule(u"Loose", Tolerance(u"10", u"meter"));
  const int32_t oneId = AddRule(one), looseId = AddRule(loose);
  AddRule(dropped);
  AddRule(odd);
  Stage();
  VettorAdjacentVertexElevationChangeCheck check;
  check.SetDataManager(&manager_);
  EXPECT_TRUE(check.AddRule(DatasetName(), one.Get())) << "the unit is lowered first";
  // An unknown unit, a tolerance that is no number and an unknown dataset are each refused without
  // harm to the rest: the rule filed before still runs, and loose is accepted afterwards.
  EXPECT_FALSE(check.AddRule(DatasetName(), dropped.Get()));
  EXPECT_FALSE(check.AddRule(DatasetName(), odd.Get()));
  EXPECT_FALSE(check.AddRule(u"Nowhere", loose.Get()));
  EXPECT_TRUE(check.AddRule(DatasetName(), loose.Get()));
  LoggedMessages log;
  ASSERT_OK(check.Execute(errors_, composites_, passed_));

  const auto errors = ByObjectId(errors_);
  ASSERT_EQ(errors.size(), 1u);
  ASSERT_EQ(errors.at(steep)->errors.size(), 1u);
  const VettorCheckError& error = errors.at(steep)->errors[0];
  EXPECT_EQ(error.ruleId, oneId);
  EXPECT_EQ(error.message, u"Steep");
  ASSERT_TRUE(error.geometry);
  EXPECT_EQ(VerticesOf(error.geometry.Get()).size(), 2u) << "the whole geometry";
  const auto passed = ByObjectId(passed_);
  EXPECT_EQ(passed.at(gentle)->ruleIds,
            (std::unordered_set<int32_t, VettorRuleIdHash>{oneId, looseId}));
  EXPECT_EQ(passed.at(steep)->ruleIds, (std::unordered_set<int32_t, VettorRuleIdHash>{looseId}));
  EXPECT_TRUE(log.Has(u"Adjacent Vertex Elevation Change Rule Executed"));
}

TEST_F(ElevationRuns, AbandonADatasetWhoseToleranceCantBeHadInItsVerticalUnit) {
  // A step of 5 would fail the metres rule, so empty results can't come from a harmless profile.
  PlantProfile({{{0, 0}, {10, 5}}});
  const auto metres = MakeQualityRule(u"Metres", Tolerance(u"1", u"meter"));
  const auto angle = MakeQualityRule(u"Angle", Tolerance(u"1", u"degree"));
  AddRule(metres);
  AddRule(angle);
  Stage();
  VettorAdjacentVertexElevationChangeCheck check;
  check.SetDataManager(&manager_);
  EXPECT_TRUE(check.AddRule(DatasetName(), metres.Get()));
  // Unlike an unknown unit, a known unit of the wrong kind abandons the dataset. From here on even
  // a rule that was accepted a moment ago is refused.
  EXPECT_FALSE(check.AddRule(DatasetName(), angle.Get())) << "degrees are no height";
  EXPECT_FALSE(check.AddRule(DatasetName(), metres.Get())) << "the dataset is abandoned";
  LoggedMessages log;
  // Execute still returns success, and the failure shows only in the log, followed by the usual
  // closing message.
  ASSERT_OK(check.Execute(errors_, composites_, passed_));
  EXPECT_TRUE(ByObjectId(errors_).empty());
  EXPECT_TRUE(ByObjectId(passed_).empty()) << "not even the rule filed before";
  EXPECT_TRUE(log.Has(u"Failed executing Adjacent Vertex Elevation Change Rule"));
  EXPECT_TRUE(log.Has(u"Adjacent Vertex Elevation Change Rule Executed"));
}

}  // namespace
}  // namespace morvath
