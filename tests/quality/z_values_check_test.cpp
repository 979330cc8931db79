/*
 * Plants polylines with chosen z profiles and checks which of them a z rule reports. ZRule builds
 * the parameter list, PlantProfile stores a feature and returns its id, and Failing runs the check
 * by itself and turns its errors into a set of ids to compare. Features must be planted before
 * Failing runs, and the rules in the first test share the same four features.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "morvath/quality/checks/z_values_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

// Limits that a goal does not use stay empty: the between goals leave value blank and the others
// leave both bounds blank.
std::vector<NamedValue> ZRule(TextView goal, TextView value, TextView lower = u"",
                              TextView upper = u"", TextView unit = u"meter") {
  return {{u"VettorRuleType", Variant(u"22")},
          {u"evaluationgoal", Variant(goal)},
          {u"elevationvaluelimit", Variant(value)},
          {u"elevationlowerlimit", Variant(lower)},
          {u"elevationupperlimit", Variant(upper)},
          {u"unit", Variant(unit)},
          {u"unused", Variant(u"x")}};
}

class ZValueRuns : public CheckFixture {
 protected:
  ZValueRuns() : CheckFixture(qeltGeometryPolyline, u"Pipes", 3857, true) {}

  /// The features that fail the rule, run on its own, each with one error.
  std::set<int64_t> Failing(const std::vector<NamedValue>& parameters) {
    std::set<int64_t> failing;
    for (const auto& [id, geometry] : RunAlone<VettorEvaluateZValuesCheck>(parameters)) {
      // One error for each feature, however many vertices meet the goal: level has two outside 0
      // to 10 and must still give one.
      EXPECT_EQ(ByObjectId(errors_).at(id)->errors.size(), 1u);
      failing.insert(id);
    }
    return failing;
  }
};

TEST_F(ZValueRuns, ReportTheFeaturesWithAVertexWhoseZMeetsTheGoal) {
  const int64_t low = PlantProfile({{{0, 5}, {10, -3}, {20, 5}}});
  const int64_t high = PlantProfile({{{0, 5}, {10, 5}, {20, 30}}});  // only the last vertex
  const int64_t level = PlantProfile({{{0, 15}, {10, 15}}});
  const int64_t unknown = PlantProfile({{{0, std::nan("")}, {10, 15}}});
  using Ids = std::set<int64_t>;
  EXPECT_EQ(Failing(ZRule(u"is less than", u"0")), (Ids{low}));
  EXPECT_EQ(Failing(ZRule(u"is greater than", u"20")), (Ids{high})) << "the last vertex counts";
  EXPECT_EQ(Failing(ZRule(u"is between (including bounds)", u"", u"10", u"20")),
            (Ids{level, unknown}))
      << "a z that is no number meets no goal";
  EXPECT_EQ(Failing(ZRule(u"is not between (including bounds)", u"", u"0", u"10")),
            (Ids{low, high, level, unknown}));
  EXPECT_EQ(Failing(ZRule(u"is greater than", u"100", u"", u"", u"foot")), (Ids{}));
  EXPECT_EQ(Failing(ZRule(u"is greater than", u"90", u"", u"", u"foot")), (Ids{high}))
      << "90 feet are 27.4 metres, 100 feet 30.5";
  ASSERT_TRUE(ByObjectId(errors_).at(high)->errors[0].geometry);
  // The error carries all three vertices of the line, not just the one at 30 that failed.
  EXPECT_EQ(VerticesOf(ByObjectId(errors_).at(high)->errors[0].geometry.Get()).size(), 3u);
}

TEST_F(ZValueRuns, AbandonTheDatasetForALimitThatIsNoNumber) {
  PlantProfile({{{0, 5}, {10, -3}}});
  LoggedMessages log;
  EXPECT_TRUE(Failing(ZRule(u"is less than", u"zero")).empty());
  EXPECT_TRUE(log.Has(u"Failed Executing Evaluate Z Checks for Feature Class Pipes."));
}

}  // namespace
}  // namespace morvath
