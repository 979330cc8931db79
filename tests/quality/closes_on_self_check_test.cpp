#include <gtest/gtest.h>

#include "morvath/quality/checks/closes_on_self_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

std::vector<NamedValue> ClosesRule(TextView goal) {
  return {{u"VettorRuleType", Variant(u"16")},
          {u"searchgoal", Variant(goal)},
          {u"unused", Variant(u"x")}};
}

std::vector<NamedValue> UnclosedRule() {
  return {{u"VettorRuleType", Variant(u"23")}, {u"unused", Variant(u"x")}};
}

TEST(ClosesOnSelf, NamesTheRuleTypesOfItsRulesOnce) {
  VettorPolylineOrPathClosesOnSelfCheck check;
  const auto unclosed = MakeQualityRule(u"A", UnclosedRule());
  const auto closes = MakeQualityRule(u"B", ClosesRule(u"closed"));
  const auto other = MakeQualityRule(u"C", {{u"VettorRuleType", Variant(u"8")}});
  EXPECT_FALSE(check.AddRule(u"", unclosed.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", unclosed.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", closes.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", unclosed.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", other.Get()));
  EXPECT_EQ(check.DisplayNames(), u"Unclosed Polygon, Polyline Or Path Close On Self");
  EXPECT_EQ(VettorPolylineOrPathClosesOnSelfCheck::ReadRuleParameters(other.Get()).ruleType, 99);
  EXPECT_EQ(VettorPolylineOrPathClosesOnSelfCheck::ReadRuleParameters(other.Get()).info.ruleId, -1);
}

class ClosingRuns : public CheckFixture {
 protected:
  std::map<int64_t, IGeometryPtr> Failing(const std::vector<NamedValue>& parameters) {
    return RunAlone<VettorPolylineOrPathClosesOnSelfCheck>(parameters);
  }
};

TEST_F(ClosingRuns, FindPathsThatCloseOnThemselvesOrLeaveAGap) {
  const int64_t loop = Plant(MakeLines({{{0, 0}, {5, 0}}, {{10, 0}, {15, 0}, {15, 5}, {10, 0}}}));
  const int64_t open = Plant(MakeLines({{{0, 20}, {5, 20}, {5, 25}}, {{10, 20}, {15, 20}}}));

  auto failing = Failing(ClosesRule(u"Closed"));
  ASSERT_EQ(failing.size(), 1u);
  ASSERT_TRUE(failing.count(loop));
  EXPECT_EQ(VerticesOf(failing[loop].Get()).size(), 6u) << "the whole geometry";
  EXPECT_EQ(Failing(ClosesRule(u"UNCLOSED")).size(), 1u);
  EXPECT_TRUE(Failing(ClosesRule(u"UNCLOSED")).count(open));
  EXPECT_TRUE(Failing(ClosesRule(u"sometimes")).empty());
  EXPECT_EQ(ByObjectId(passed_).size(), 2u);

  failing = Failing(UnclosedRule());
  ASSERT_TRUE(failing.count(open));
  const auto gaps = PathsOf(failing[open].Get());
  EXPECT_EQ(gaps, (std::vector<Points>{{{0, 20}, {5, 25}}, {{10, 20}, {15, 20}}}))
      << "a line across the gap of each open path, from its first vertex to its last";
  EXPECT_EQ(PathsOf(failing.at(loop).Get()), (std::vector<Points>{{{0, 0}, {5, 0}}}));
}

}  // namespace
}  // namespace morvath
