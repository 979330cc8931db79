/*
 * Runs the query attribute check, whose rules select the failing rows by a query expression, and
 * looks at where each rule's outcome is filed. Rule adds a rule to the dataset and keeps its id;
 * after planting, staging and running, ErrorIds and PassedIds list the objects filed under that
 * id. Composite members file their failures into composites_ instead of errors_.
 */
#include "morvath/quality/checks/query_attribute_check.h"

#include <gtest/gtest.h>

#include <set>

#include "support/quality_checks.h"
#include "support/quality_parameters.h"

namespace morvath {
namespace {

class QueryAttributeCheck : public CheckFixture {
 protected:
  // A compositeId of -1 means a rule that stands alone; another value adds the composite entries
  // and marks the parameters as a member's.
  IGPAttributeRulePtr Rule(TextView name, std::vector<NamedValue> parameters,
                           int32_t compositeId = -1) {
    if (compositeId != -1) parameters = CompositeMember(parameters, compositeId);
    auto rule = MakeQualityRule(name, QualityParameters(2, parameters, compositeId != -1), 7);
    ids_.push_back(AddRule(rule));
    return rule;
  }
  std::set<int64_t> ErrorIds(int32_t ruleId) {
    std::set<int64_t> ids;
    for (const auto& [id, entry] : ByObjectId(errors_)) {
      for (const auto& error : entry->errors) {
        if (error.ruleId == ruleId) ids.insert(id);
      }
    }
    return ids;
  }
  std::set<int64_t> PassedIds(int32_t ruleId) {
    std::set<int64_t> ids;
    for (const auto& [id, entry] : ByObjectId(passed_)) {
      if (entry->ruleIds.contains(ruleId)) ids.insert(id);
    }
    return ids;
  }
  // In the order of the calls to Rule, so ids_[0] is the first rule a test made.
  std::vector<int32_t> ids_;
};

TEST_F(QueryAttributeCheck, ReportsWhatTheExpressionSelectsAndPassesTheRest) {
  const auto selecting = Rule(u"Selecting", {{u"queryexpression", Variant(u"OBJECTID >= 2")}});
  const auto unreadable = Rule(u"Unreadable", {{u"queryexpression", Variant(u"OBJECTID >>> 2")}});
  const auto member =
      Rule(u"Member", {{u"queryexpression", Variant(u"OBJECTID = 3")}}, /*compositeId=*/12);
  const auto filtered = Rule(u"Filtered", {{u"queryexpression", Variant(u"OBJECTID = 1")},
                                           {u"InputFilters", Variant(u"OBJECTID <> 2")}});
  // Makes objects 1 to 3, ending at x 1, 2 and 3, so the error shape of object 2 is known below by
  // its end at (2, 1).
  for (int i = 0; i < 3; ++i) Plant(MakeLine({{0, 0}, {1.0 + i, 1}}));
  Stage();
  VettorQueryAttributeCheck check;
  LoggedMessages log;
  Run(check, {selecting, unreadable, member, filtered});

  EXPECT_EQ(ErrorIds(ids_[0]), (std::set<int64_t>{2, 3}));
  EXPECT_EQ(PassedIds(ids_[0]), (std::set<int64_t>{1}));
  EXPECT_TRUE(ErrorIds(ids_[1]).empty()) << "a clause that can't be read selects nothing";
  EXPECT_EQ(PassedIds(ids_[1]), (std::set<int64_t>{1, 2, 3}));
  EXPECT_TRUE(ErrorIds(ids_[2]).empty()) << "a composite member files no error";
  EXPECT_EQ(PassedIds(ids_[2]), (std::set<int64_t>{1, 2}));
  const auto composite = ByObjectId(composites_);
  ASSERT_EQ(composite.size(), 1u);
  EXPECT_EQ(composite.at(3)->failures.at(0).failedRuleIds, (std::vector<int32_t>{ids_[2]}));
  EXPECT_EQ(ErrorIds(ids_[3]), (std::set<int64_t>{1}));
  // Object 2 counts as neither failed nor passed, although the expression would not have selected
  // it.
  EXPECT_EQ(PassedIds(ids_[3]), (std::set<int64_t>{3})) << "the filter leaves 2 out";
  const auto& error = ByObjectId(errors_).at(2)->errors.at(0);
  EXPECT_EQ(error.message, u"Bad");
  EXPECT_EQ(error.errorNumber, 7);
  EXPECT_EQ(PathsOf(error.geometry.Get()), (std::vector<Points>{{{0, 0}, {2, 1}}}));
  EXPECT_TRUE(log.Has(u"Query Attribute Checks Executed."));
}

TEST_F(QueryAttributeCheck, RefusesRulesWithoutAnExpressionOrAStagedDataset) {
  const auto without = Rule(u"Without", {});
  const auto sound = Rule(u"Sound", {{u"queryexpression", Variant(u"OBJECTID = 1")}});
  Plant(MakeLine({{0, 0}, {1, 1}}));
  Stage();
  VettorQueryAttributeCheck check;
  // The check is set up by hand here, in order to see what AddRule answers.
  check.SetDataManager(&manager_);
  EXPECT_FALSE(check.AddRule(DatasetName(), without.Get()));
  EXPECT_TRUE(check.Rules().empty());
  EXPECT_FALSE(check.AddRule(u"Elsewhere", sound.Get())) << "not staged";
  LoggedMessages log;
  ASSERT_OK(check.Execute(errors_, composites_, passed_));
  // AddRule refused Elsewhere, yet the run still reports a failure for it, whereas the rule
  // without an expression left nothing behind in Rules.
  EXPECT_TRUE(log.Has(u"Failed Executing Query Attribute Checks for Feature Class Elsewhere."));
  EXPECT_TRUE(log.Has(u"Query Attribute Checks Executed."));
}

}  // namespace
}  // namespace morvath
