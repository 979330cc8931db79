#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/utilities/rule_parameters.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

/// Fails the features whose object ids its rule lists in "failing", and throws in the test of
/// those listed there with a "!" before them. "failing" that is no list abandons the dataset.
class ListedIdsCheck final
    : public VettorRuleCheck<std::pair<std::set<int64_t>, std::set<int64_t>>> {
 protected:
  const char16_t* FailureText() const override { return u"Failed Listed Ids for %s."; }
  const char16_t* ClosingText() const override { return u"Listed Ids Executed."; }

  std::pair<std::set<int64_t>, std::set<int64_t>> ReadParameters(IGPAttributeRule* rule) override {
    return Ids(rule);
  }
  HRESULT TestRule(VettorFeature& feature,
                   const std::pair<std::set<int64_t>, std::set<int64_t>>& ids,
                   Outcome& outcome) override {
    const auto objectId = static_cast<int64_t>(feature.objectId);
    if (ids.second.contains(objectId)) throw std::runtime_error("planted");
    outcome.passed = !ids.first.contains(objectId);
    if (!outcome.passed) outcome.errorGeometry = feature.GetGeometry();
    return S_OK;
  }

 private:
  static std::pair<std::set<int64_t>, std::set<int64_t>> Ids(IGPAttributeRule* rule) {
    std::pair<std::set<int64_t>, std::set<int64_t>> ids;
    BString text;
    if (FAILED(VettorUtilities::GetRuleParameterText(rule, u"failing", &text))) return ids;
    const String list(text.View());
    size_t start = 0;
    while (start <= list.size()) {
      const size_t end = std::min(list.find(u',', start), list.size());
      String item = list.substr(start, end - start);
      const bool throws = item.starts_with(u'!');
      if (throws) item.erase(0, 1);
      if (item.empty() || item.find_first_not_of(u"0123456789") != String::npos) {
        throw VettorCheckException("not a list of ids");
      }
      (throws ? ids.second : ids.first).insert(std::stoll(std::string(item.begin(), item.end())));
      start = end + 1;
    }
    return ids;
  }
};

std::vector<NamedValue> Listed(TextView failing) {
  return {{u"VettorRuleType", Variant(u"6")}, {u"failing", Variant(failing)}};
}

/// The class gives the members of one composite, by its name, one composite id.
std::vector<NamedValue> Member(TextView failing, TextView composite, TextView compositeId = u"-1") {
  auto parameters = Listed(failing);
  parameters.push_back({u"iscompositerule", Variant(u"true")});
  parameters.push_back({u"compositeruleid", Variant(compositeId)});
  parameters.push_back({u"compositerulename", Variant(composite)});
  return parameters;
}

TEST(BaseCheck, FilesRulesByDatasetNameInFilingOrder) {
  ListedIdsCheck check;
  const auto first = MakeQualityRule(u"First", Listed(u"1"));
  const auto second = MakeQualityRule(u"Second", Listed(u"1"));
  EXPECT_FALSE(check.AddRule(u"", first.Get()));
  EXPECT_FALSE(check.AddRule(u"Roads", nullptr));
  EXPECT_TRUE(check.Rules().empty());
  EXPECT_TRUE(check.AddRule(u"Roads", first.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", second.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", first.Get()));
  EXPECT_TRUE(check.AddRule(u"roads", second.Get()));
  ASSERT_EQ(check.Rules().size(), 2u) << "names compare exactly";
  EXPECT_EQ(check.Rules().at(u"Roads"),
            (VettorBaseCheck::RuleList{first.Get(), second.Get(), first.Get()}));
}

TEST(BaseCheck, ReadsRuleInfoAndKeepsAnEnvelopeAgainstNull) {
  const auto plain = MakeQualityRule(u"Plain", Listed(u"1"), 12, u"Too long");
  plain->put_ID(5);
  auto info = VettorBaseCheck::GetRuleInfo(plain.Get());
  EXPECT_EQ(info.ruleId, 5);
  EXPECT_EQ(info.errorNumber, 12);
  EXPECT_EQ(info.errorMessage, u"Too long");
  EXPECT_FALSE(info.isComposite);
  EXPECT_EQ(info.compositeRuleId, -1);

  const auto member = MakeQualityRule(u"Member", Member(u"1", u"Both", u"40"));
  member->put_ErrorNumber(-1);
  member->put_ErrorMessage(u"");
  info = VettorBaseCheck::GetRuleInfo(member.Get());
  EXPECT_EQ(info.errorNumber, -1);
  EXPECT_TRUE(info.isComposite);
  EXPECT_EQ(info.compositeRuleId, 40);

  ListedIdsCheck check;
  const auto envelope = MakeEnvelope({0, 0, 1, 1});
  check.SetValidationEnvelope(envelope.Get());
  check.SetValidationEnvelope(nullptr);
  EXPECT_EQ(check.ValidationEnvelope(), envelope.Get());
}

TEST(BaseCheck, ListsAtMostTwentyOneFailedFeatures) {
  const auto ids = [](int64_t count) {
    std::vector<int64_t> list;
    for (int64_t id = 1; id <= count; ++id) list.push_back(id);
    return list;
  };
  const auto listed = [](int64_t count) {
    String text;
    for (int64_t id = 1; id <= count; ++id) AppendFormat(text, id == 1 ? u"%d" : u", %d", id);
    return text;
  };
  const String head = u"Following features failed to be validated: ";
  EXPECT_EQ(FailedFeaturesMessage(ids(3)), head + u"1, 2, 3");
  EXPECT_EQ(FailedFeaturesMessage(ids(20)), head + listed(20));
  EXPECT_EQ(FailedFeaturesMessage(ids(21)), head + listed(21) + u"...");
  EXPECT_EQ(FailedFeaturesMessage(ids(30)), head + listed(21) + u", ...");
}

class CheckPattern : public CheckFixture {
 protected:
  CheckPattern() {
    for (int i = 0; i < 4; ++i) Plant(MakeLine({{0, 0}, {10.0 * (i + 1), 0}}));
  }
};

TEST_F(CheckPattern, RecordsPassesErrorsAndCompositeFailuresOfEachFeature) {
  const auto longer = MakeQualityRule(u"Longer", Listed(u"1,2"), 7, u"Too long");
  const auto named = MakeQualityRule(u"Named", Listed(u"2"), 8, u"Unnamed");
  const auto memberA = MakeQualityRule(u"MemberA", Member(u"3", u"Both"), 9, u"First member");
  const auto memberB = MakeQualityRule(u"MemberB", Member(u"3,4", u"Both"), 10, u"Second member");
  const auto other = MakeQualityRule(u"Other", Member(u"3", u"Alone"), 11, u"Other composite");
  const int32_t longerId = AddRule(longer), namedId = AddRule(named), aId = AddRule(memberA),
                bId = AddRule(memberB), otherId = AddRule(other);
  Stage();
  const int32_t both = VettorBaseCheck::GetRuleInfo(memberA.Get()).compositeRuleId;
  const int32_t alone = VettorBaseCheck::GetRuleInfo(other.Get()).compositeRuleId;
  ASSERT_NE(both, alone);
  ListedIdsCheck check;
  LoggedMessages log;
  Run(check, {longer, named, memberA, memberB, other});

  const auto errors = ByObjectId(errors_);
  ASSERT_EQ(errors.size(), 2u);
  ASSERT_EQ(errors.at(1)->errors.size(), 1u);
  ASSERT_EQ(errors.at(2)->errors.size(), 2u) << "one entry, the errors in rule order";
  const VettorCheckError& first = errors.at(2)->errors[0];
  EXPECT_EQ(first.ruleId, longerId);
  EXPECT_EQ(first.errorNumber, 7);
  EXPECT_EQ(first.message, u"Too long");
  EXPECT_EQ(errors.at(2)->errors[1].ruleId, namedId);
  ASSERT_TRUE(first.geometry);
  ISpatialReferencePtr reference;
  ASSERT_OK(first.geometry->get_SpatialReference(&reference));
  EXPECT_TRUE(HaveSameCoordinateSystem(reference.Get(), MakeSpatialReference(3857).Get()));
  EXPECT_EQ(ExtentOf(first.geometry.Get()).XMax, 20);

  const auto composites = ByObjectId(composites_);
  ASSERT_EQ(composites.size(), 2u);
  const VettorCompositeEntry& third = *composites.at(3);
  ASSERT_EQ(third.failures.size(), 2u) << "one failure for each composite rule";
  EXPECT_EQ(third.failures[0].compositeRuleId, both);
  EXPECT_EQ(third.failures[0].failedRuleIds, (std::vector<int32_t>{aId, bId}));
  EXPECT_EQ(third.failures[0].errorMessage, u"First member");
  EXPECT_EQ(third.failures[0].errorNumber, 9);
  EXPECT_EQ(third.failures[1].compositeRuleId, alone);
  EXPECT_EQ(third.failures[1].failedRuleIds, (std::vector<int32_t>{otherId}));
  ASSERT_TRUE(third.geometry);
  EXPECT_EQ(ExtentOf(third.geometry.Get()).XMax, 30) << "the feature's whole geometry";
  EXPECT_EQ(composites.at(4)->failures[0].failedRuleIds, (std::vector<int32_t>{bId}));

  const auto passed = ByObjectId(passed_);
  ASSERT_EQ(passed.size(), 4u);
  EXPECT_EQ(passed.at(1)->ruleIds,
            (std::unordered_set<int32_t, VettorRuleIdHash>{namedId, aId, bId, otherId}));
  EXPECT_EQ(passed.at(2)->ruleIds,
            (std::unordered_set<int32_t, VettorRuleIdHash>{aId, bId, otherId}));
  EXPECT_EQ(passed.at(3)->ruleIds,
            (std::unordered_set<int32_t, VettorRuleIdHash>{longerId, namedId}));
  EXPECT_TRUE(log.Has(u"Listed Ids Executed."));
}

TEST_F(CheckPattern, AFeatureWhoseTestThrowsIsListedAndTheOthersStand) {
  const auto rule = MakeQualityRule(u"Throws", Listed(u"1,!2,!4"));
  AddRule(rule);
  Stage();
  ListedIdsCheck check;
  LoggedMessages log;
  Run(check, {rule});
  EXPECT_EQ(ByObjectId(errors_).size(), 1u);
  EXPECT_EQ(ByObjectId(passed_).size(), 1u) << "feature 3";
  EXPECT_TRUE(log.Has(u"Following features failed to be validated: 2, 4"));
}

TEST_F(CheckPattern, AnAbandonedDatasetLogsItsNameAndTheNextOneIsChecked) {
  const auto good = MakeQualityRule(u"Good", Listed(u"1"));
  const auto bad = MakeQualityRule(u"Bad", Listed(u"x"));
  AddRule(good);
  AddRule(bad);
  Stage();
  LoggedMessages log;
  {
    ListedIdsCheck check;
    check.SetDataManager(&manager_);
    check.AddRule(u"Nowhere", good.Get());  // not staged: the read fails
    check.AddRule(DatasetName(), good.Get());
    ASSERT_OK(check.Execute(errors_, composites_, passed_));
  }
  EXPECT_TRUE(log.Has(u"Failed Listed Ids for Nowhere."));
  EXPECT_EQ(ByObjectId(errors_).size(), 1u);
  EXPECT_EQ(ByObjectId(passed_).size(), 3u);
  EXPECT_EQ(errors_.count(u"Nowhere"), 0u);

  errors_.clear();
  passed_.clear();
  ListedIdsCheck check;
  Run(check, {good, bad});
  EXPECT_TRUE(log.Has(Format(u"Failed Listed Ids for %s.", DatasetName())))
      << "a parameter that can't be read abandons the dataset";
  EXPECT_TRUE(errors_.empty() || errors_.begin()->second.empty());
  EXPECT_TRUE(passed_.empty() || passed_.begin()->second.empty());
}

}  // namespace
}  // namespace morvath
