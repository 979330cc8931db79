/*
 * Tests one check class that serves two kinds of rule: lines whose end lies near a feature they do
 * not touch, and features that meet no other. The first test files rules without running them and
 * looks at the groups and at the pending rule ids per dataset and role. The fixture tests run the
 * check over four planted roads and compare failing and passed ids. Those pending ids matter at
 * run time, since a dataset's collection is held until no rule needs it.
 */
#include <gtest/gtest.h>

#include "morvath/quality/checks/relations/dangles_check.h"
#include "morvath/quality/engine/check_factory.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

using Check = VettorFindDanglesAndDisjointedFeaturesChecks;
using Ids = std::vector<int64_t>;

TEST(DanglesRules, NameTheKindsOnceAndFileRulesByDatasetAndComparedDataset) {
  Check check;
  const auto disjoint = MakeQualityRule(u"Disjoint", {{u"VettorRuleType", Variant(u"27")},
                                                      {u"featurestocompare", Variant(u"Rivers")}});
  const auto dangles =
      MakeQualityRule(u"Dangles", {{u"VettorRuleType", Variant(u"26")},
                                   {u"featurestocompare", Variant(u"Rivers,Lakes")},
                                   {u"tolerance", Variant(u"2.5")},
                                   {u"unit", Variant(u"meter")}});
  const auto untyped = MakeQualityRule(u"Untyped", {{u"featurestocompare", Variant(u"roads")}});
  // Rule ids are set by hand because the group's rules and the pending sets are keyed by them; the
  // expectations below look rules up as 1, 2 and 3.
  disjoint->put_ID(1);
  dangles->put_ID(2);
  untyped->put_ID(3);
  EXPECT_TRUE(check.AddRule(u"Roads", disjoint.Get()));
  EXPECT_TRUE(check.AddRule(u"ROADS", dangles.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", dangles.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", untyped.Get()));
  // The dangle rule is added twice yet named once, and the names follow the order in which the
  // kinds first came. The rule without a type contributes no name.
  EXPECT_EQ(check.KindsText(), u"Find Disjointed Features,Find Dangles");

  // Groups ignore case, so Roads and ROADS fall into one group that keeps the spelling it was
  // first given.
  ASSERT_EQ(check.RuleGroups().size(), 1u);
  const auto& group = check.RuleGroups()[0];
  EXPECT_EQ(group.datasetName, u"Roads");
  EXPECT_EQ(group.rules.at(1).second, (std::vector<String>{u"Rivers", u"Roads"}))
      << "a disjoint rule compares its dataset with itself";
  EXPECT_EQ(group.rules.at(2).second, (std::vector<String>{u"Rivers", u"Lakes"}));
  EXPECT_DOUBLE_EQ(group.rules.at(2).first.tolerance, 2.5);
  EXPECT_TRUE(group.rules.at(2).first.unit);
  EXPECT_EQ(group.rules.at(3).first.ruleType, 99);
  // Compared names keep their own spelling, and the rule's dataset is not appended here as it is
  // for the disjoint rule.
  EXPECT_EQ(group.rules.at(3).second, (std::vector<String>{u"roads"}));

  const auto& pending = check.Pending();
  // Unlike the groups, pending sets are keyed by exact spelling: rule 2 was added under both names
  // and waits under both.
  EXPECT_EQ(pending.at(u"Roads").at(Check::kPrimary), (std::unordered_set<int32_t>{1, 2, 3}));
  EXPECT_EQ(pending.at(u"ROADS").at(Check::kPrimary), (std::unordered_set<int32_t>{2}));
  // Rule 1 waits here because it compares Roads with itself. Rule 3 names the dataset as roads in
  // lower case, which is not this key.
  EXPECT_EQ(pending.at(u"Roads").at(Check::kSecondary), (std::unordered_set<int32_t>{1}));
  EXPECT_EQ(pending.at(u"Rivers").at(Check::kSecondary), (std::unordered_set<int32_t>{1, 2}));
  EXPECT_EQ(pending.at(u"Lakes").at(Check::kSecondary), (std::unordered_set<int32_t>{2}));

  VettorDataManager manager;
  // Both rule types must lead the factory to this same class.
  for (const int32_t type : {26, 27}) {
    EXPECT_TRUE(dynamic_cast<Check*>(VettorCheckFactory::MakeCheck(type, &manager, nullptr).get()));
  }
}

/// Roads of the fixture that meet end to end, one line near the free end of the second, and one
/// far off.
class Dangles : public CheckFixture {
 protected:
  // West and east share the node (10, 0). The vertical line crosses the height of east's free end,
  // (20, 0), at x 20.5, a gap of 0.5 without contact.
  Dangles() {
    west_ = Plant(MakeLine({{0, 0}, {10, 0}}));
    east_ = Plant(MakeLine({{10, 0}, {20, 0}}));
    cross_ = Plant(MakeLine({{20.5, -5}, {20.5, 5}}));
    far_ = Plant(MakeLine({{500, 500}, {510, 500}}));
  }

  std::vector<int64_t> Passed() {
    std::vector<int64_t> ids;
    for (const auto& [id, entry] : ByObjectId(passed_)) ids.push_back(id);
    return ids;
  }

  /// The check over one new rule, as the engine runs it.
  std::vector<int64_t> Failing(const std::vector<NamedValue>& parameters) {
    return Keys(RunAlone<Check>(parameters));
  }

  // The map runs in ascending object id, so expected lists are written in the order the roads were
  // planted.
  static std::vector<int64_t> Keys(const std::map<int64_t, IGeometryPtr>& failing) {
    std::vector<int64_t> ids;
    for (const auto& [id, shape] : failing) ids.push_back(id);
    return ids;
  }

  int64_t west_, east_, cross_, far_;
};

TEST_F(Dangles, ReportTheLinesWithAnEndNearAnotherFeatureThatItDoesNotTouch) {
  // With a tolerance of 1, east's end at (20, 0) is 0.5 from the vertical line and fails. The
  // vertical line's own ends are about 5 away from east, and west's free end is 10 from the
  // nearest other road, so both pass.
  const auto failing = RunAlone<Check>({{u"VettorRuleType", Variant(u"26")},
                                        {u"featurestocompare", Variant(u"Roads")},
                                        {u"tolerance", Variant(u"1")},
                                        {u"unit", Variant(u"meter")},
                                        {u"comparefilters", Variant(u"")}});
  EXPECT_EQ(Keys(failing), (Ids{east_}))
      << "the shared node of west and east connects them; east's free end is half a metre off";
  EXPECT_EQ(VerticesOf(failing.at(east_).Get()), (Points{{10, 0}, {20, 0}}));
  EXPECT_EQ(Passed(), (Ids{west_, cross_, far_}));

  // A tolerance of 0 must turn the search off rather than report ends that merely come close.
  EXPECT_TRUE(Failing({{u"VettorRuleType", Variant(u"26")},
                       {u"featurestocompare", Variant(u"Roads")},
                       {u"tolerance", Variant(u"0")},
                       {u"unit", Variant(u"meter")},
                       {u"comparefilters", Variant(u"")}})
                  .empty())
      << "no tolerance, no dangle";
}

TEST_F(Dangles, ReportTheFeaturesThatMeetNoOtherFeature) {
  // Being near does not help here: the vertical line fails although it is 0.5 from east, because
  // it touches nothing. West and east pass through their shared node.
  EXPECT_EQ(Failing({{u"VettorRuleType", Variant(u"27")},
                     {u"featurestocompare", Variant(u"Roads")},
                     {u"comparefilters", Variant(u"")}}),
            (Ids{cross_, far_}));
  EXPECT_EQ(Passed(), (Ids{west_, east_}));
}

TEST_F(Dangles, RunEveryRuleOfAGroupWhoseDatasetIsSpelledTwoWays) {
  // The one rule under the group's own spelling must leave the dataset's collection to the rules
  // under the other, whichever of them run after it: enough rules that some do, whatever the
  // order of the group's map.
  constexpr size_t kRules = 14;
  // One rule is filed under Roads and thirteen under ROADS. They share a group but have separate
  // pending sets, so a collection must not be dropped when the set of one spelling runs empty.
  Check check;
  for (size_t i = 0; i < kRules; ++i) {
    const auto rule = MakeQualityRule(u"Rule" + String(1, char16_t(u'A' + i)),
                                      {{u"VettorRuleType", Variant(u"27")},
                                       {u"featurestocompare", Variant(u"Roads")},
                                       {u"comparefilters", Variant(u"")}});
    AddRule(rule);
    check.AddRule(i == 0 ? u"Roads" : u"ROADS", rule.Get());
  }
  Stage();
  // The check reads its datasets through the manager, so it is handed over after staging and
  // before Execute.
  check.SetDataManager(&manager_);
  ASSERT_OK(check.Execute(errors_, composites_, passed_));
  const auto failing = ByObjectId(errors_);
  ASSERT_EQ(failing.size(), 2u);
  // Errors of several rules gather on one entry per feature, which keeps the map at two features
  // while each entry holds fourteen errors.
  EXPECT_EQ(failing.at(cross_)->errors.size(), kRules) << "one error for each rule";
  EXPECT_EQ(failing.at(far_)->errors.size(), kRules);
}

TEST_F(Dangles, LogItsLinesAndDropTheCollectionsNoRuleNeeds) {
  const auto rule = MakeQualityRule(u"Alone", {{u"VettorRuleType", Variant(u"27")},
                                               {u"featurestocompare", Variant(u"Roads")},
                                               {u"comparefilters", Variant(u"")}});
  AddRule(rule);
  Stage();
  Check check;
  LoggedMessages log;
  Run(check, {rule});
  EXPECT_TRUE(log.Has(u"Started executing Find Disjointed Features Checks"));
  EXPECT_TRUE(log.Has(u"Reading primary feature class..Roads"));
  EXPECT_TRUE(log.Has(u"Adding features to spatial tree..Roads"));
  EXPECT_TRUE(log.Has(u"Finished executing Find Disjointed Features Checks"));
  // Once the last pending rule has run, the collections of both roles must be gone. The dataset's
  // key stays in the pending map with an empty set, which is why at() below does not throw.
  EXPECT_FALSE(check.HoldsCollection(u"Roads", Check::kPrimary));
  EXPECT_FALSE(check.HoldsCollection(u"Roads", Check::kSecondary));
  EXPECT_TRUE(check.Pending().at(u"Roads").at(Check::kPrimary).empty());
}

TEST_F(Dangles, ReturnTheFailureOfAReadAfterLoggingIt) {
  // The fixture stages its own roads and no dataset called Rivers, so reading the compared side
  // fails.
  const auto rule = MakeQualityRule(u"Alone", {{u"VettorRuleType", Variant(u"27")},
                                               {u"featurestocompare", Variant(u"Rivers")},
                                               {u"comparefilters", Variant(u"")}});
  AddRule(rule);
  Stage();
  Check check;
  check.SetDataManager(&manager_);
  check.AddRule(DatasetName(), rule.Get());
  LoggedMessages log;
  // Execute is called directly to see its result: a failed read has to reach the caller as well as
  // the log, and the closing line must not be written.
  EXPECT_EQ(check.Execute(errors_, composites_, passed_), E_FAIL);
  EXPECT_TRUE(log.Has(u"Failed to read feature class..Rivers"));
  EXPECT_FALSE(log.Has(u"Finished executing Find Disjointed Features Checks"));
}

}  // namespace
}  // namespace morvath
