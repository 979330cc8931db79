#include <gtest/gtest.h>

#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/checks/count_checks.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

using VettorEvaluation::StrictInt32;

TEST(CheckFactory, MakesOneNewCheckPerCallForTheRegisteredTypes) {
  VettorDataManager manager;
  const auto first = VettorCheckFactory::MakeCheck(qeltVettorPartCount, &manager, nullptr);
  const auto second = VettorCheckFactory::MakeCheck(qeltVettorPartCount, &manager, nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_TRUE(dynamic_cast<VettorEvaluatePartCountCheck*>(first.get()));
  EXPECT_EQ(first->DataManager(), &manager);
  EXPECT_TRUE(dynamic_cast<VettorEvaluateVertexCountCheck*>(
      VettorCheckFactory::MakeCheck(qeltVettorVertexCount, &manager, nullptr).get()));
  for (const int32_t unrun : {4, 38, -1, 99}) {
    EXPECT_FALSE(VettorCheckFactory::HasCheck(unrun)) << unrun;
    EXPECT_FALSE(VettorCheckFactory::MakeCheck(unrun, &manager, nullptr)) << unrun;
  }
  EXPECT_FALSE(VettorCheckFactory::RegisterCheck(qeltVettorPartCount, [] {
    return std::make_shared<VettorEvaluateVertexCountCheck>();
  })) << "the first registration stays";
  EXPECT_TRUE(dynamic_cast<VettorEvaluatePartCountCheck*>(
      VettorCheckFactory::MakeCheck(qeltVettorPartCount, &manager, nullptr).get()));
}

TEST(CountChecks, CompareCountsWithEachGoal) {
  const struct {
    int32_t goal, count;
    bool meets;
  } cases[] = {
      {0, 10, false},  {0, 9, true},  {1, 10, true}, {2, 10, false}, {2, 11, true},
      {3, 10, true},   {4, 10, true}, {4, 9, false}, {5, 10, false}, {5, 3, true},
      {6, 2, true},    {6, 3, true},  {6, 5, true},  {6, 1, false},  {6, 6, false},
      {7, 2, false},   {7, 3, true},  {7, 5, false}, {8, 2, false},  {8, 1, true},
      {8, 6, true},    {9, 2, true},  {9, 5, true},  {9, 3, false},  {10, 10, false},
      {-1, 10, false},
  };
  for (const auto& [goal, count, meets] : cases) {
    VettorCountRuleParameters rule;
    rule.goal = goal;
    rule.valueLimit = 10;
    rule.lowerLimit = 2;
    rule.upperLimit = 5;
    EXPECT_EQ(CountMeetsGoal(count, rule), meets) << "goal " << goal << ", count " << count;
  }
}

TEST(CountChecks, ReadLimitsAsWholeIntegers) {
  EXPECT_EQ(StrictInt32(u"+5"), 5);
  EXPECT_EQ(StrictInt32(u"-1"), -1);
  EXPECT_EQ(StrictInt32(u"2147483647"), 2147483647);
  for (const TextView bad : {u"2.5", u" 5", u"5 ", u"", u"+", u"-", u"2147483648", u"x1", u"1e3"}) {
    EXPECT_THROW(StrictInt32(bad), VettorCheckException) << ToUtf8(bad);
  }
}

std::vector<NamedValue> CountRule(int32_t type, TextView goal, TextView value,
                                  TextView lower = u"0", TextView upper = u"0") {
  const String stem = type == qeltVettorPartCount ? u"partcount" : u"vertexcount";
  return {{u"VettorRuleType", Variant(Format(u"%d", type))},
          {u"evaluationgoal", Variant(goal)},
          {stem + u"valuelimit", Variant(value)},
          {stem + u"lowerlimit", Variant(lower)},
          {stem + u"upperlimit", Variant(upper)},
          {u"unused", Variant(u"x")}};
}

class CountRuns : public CheckFixture {
 protected:
  CountRuns() : CheckFixture(qeltGeometryPolygon, u"Parcels") {
    threeParts_ = Plant(MakePolygonOfRings({{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}},
                                            {{3, 0}, {3, 1}, {4, 1}, {4, 0}, {3, 0}},
                                            {{6, 0}, {6, 1}, {7, 1}, {7, 0}, {6, 0}}}));
    onePart_ = Plant(MakeBox({10, 0, 11, 1}));
  }
  int64_t threeParts_ = 0, onePart_ = 0;
};

TEST_F(CountRuns, ReportTheFeaturesWhosePartCountMeetsTheGoal) {
  const auto over = MakeQualityRule(u"Over", CountRule(12, u"is greater than", u"1"), 21, u"Many");
  const auto equal = MakeQualityRule(u"Equal", CountRule(12, u"is equal to", u"3"), 22, u"Three");
  const auto under = MakeQualityRule(u"Under", CountRule(12, u"is less than", u"3"), 23, u"Few");
  const auto between = MakeQualityRule(
      u"Between", CountRule(12, u"is between (excluding bounds)", u"0", u"2", u"4"));
  const int32_t overId = AddRule(over), equalId = AddRule(equal), underId = AddRule(under),
                betweenId = AddRule(between);
  Stage();
  VettorEvaluatePartCountCheck check;
  LoggedMessages log;
  Run(check, {over, equal, under, between});

  const auto errors = ByObjectId(errors_);
  ASSERT_EQ(errors.size(), 2u);
  std::vector<int32_t> threeIds, oneIds;
  for (const auto& error : errors.at(threeParts_)->errors) threeIds.push_back(error.ruleId);
  for (const auto& error : errors.at(onePart_)->errors) oneIds.push_back(error.ruleId);
  EXPECT_EQ(threeIds, (std::vector<int32_t>{overId, equalId, betweenId}));
  EXPECT_EQ(oneIds, (std::vector<int32_t>{underId}));
  const VettorCheckError& many = errors.at(threeParts_)->errors[0];
  EXPECT_EQ(many.errorNumber, 21);
  EXPECT_EQ(many.message, u"Many");
  ASSERT_TRUE(many.geometry);
  EXPECT_EQ(VerticesOf(many.geometry.Get()).size(), 15u) << "the feature's whole geometry";
  EXPECT_EQ(ByObjectId(passed_).at(threeParts_)->ruleIds,
            (std::unordered_set<int32_t, VettorRuleIdHash>{underId}));
  EXPECT_TRUE(log.Has(u"Evaluate Part Count Checks Executed."));
}

TEST_F(CountRuns, ReportTheFeaturesWhoseVertexCountMeetsTheGoal) {
  // Whether a ring's closing vertex counts is the geometry library's choice: 12 or 15, 4 or 5.
  const auto many = MakeQualityRule(u"Many", CountRule(14, u"is greater than or equal to", u"+12"));
  const auto outside = MakeQualityRule(
      u"Outside", CountRule(14, u"is not between (including bounds)", u"0", u"6", u"15"));
  const int32_t manyId = AddRule(many), outsideId = AddRule(outside);
  Stage();
  VettorEvaluateVertexCountCheck check;
  Run(check, {many, outside});
  const auto errors = ByObjectId(errors_);
  ASSERT_EQ(errors.size(), 2u);
  ASSERT_EQ(errors.at(threeParts_)->errors.size(), 1u);
  EXPECT_EQ(errors.at(threeParts_)->errors[0].ruleId, manyId);
  ASSERT_EQ(errors.at(onePart_)->errors.size(), 1u);
  EXPECT_EQ(errors.at(onePart_)->errors[0].ruleId, outsideId);
  ASSERT_TRUE(errors.at(onePart_)->errors[0].geometry);
  EXPECT_EQ(VerticesOf(errors.at(onePart_)->errors[0].geometry.Get()).size(), 5u)
      << "the feature's whole geometry";
  EXPECT_EQ(ByObjectId(passed_).at(onePart_)->ruleIds,
            (std::unordered_set<int32_t, VettorRuleIdHash>{manyId}));
}

TEST_F(CountRuns, ALimitThatIsNoIntegerAbandonsTheDataset) {
  const auto good = MakeQualityRule(u"Good", CountRule(12, u"is greater than", u"1"));
  AddRule(good);
  Stage();
  VettorEvaluatePartCountCheck control;
  Run(control, {good});
  EXPECT_EQ(ByObjectId(errors_).size(), 1u);
  for (const TextView lower : {u"2.5", u" 2", u""}) {
    errors_.clear();
    passed_.clear();
    const auto odd = MakeQualityRule(u"Odd", CountRule(12, u"is greater than", u"1", lower));
    VettorEvaluatePartCountCheck check;
    LoggedMessages log;
    Run(check, {good, odd});
    EXPECT_TRUE(log.Has(u"Failed Executing Part Count Checks for Feature Class Parcels."))
        << ToUtf8(lower);
    EXPECT_TRUE(ByObjectId(errors_).empty() && ByObjectId(passed_).empty()) << ToUtf8(lower);
  }
}

}  // namespace
}  // namespace morvath
