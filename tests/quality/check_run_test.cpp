#include <gtest/gtest.h>

#include "morvath/quality/checks/check_run.h"

namespace morvath {
namespace {

VettorCheckRuleInfo Rule(int32_t id, int32_t compositeId = -1) {
  VettorCheckRuleInfo info;
  info.ruleId = id;
  info.errorNumber = 100 + id;
  info.errorMessage = u"Rule " + String(1, char16_t(u'0' + id));
  info.isComposite = compositeId != -1;
  info.compositeRuleId = compositeId;
  return info;
}

TEST(CheckRun, RecordsErrorsCompositeFailuresAndPassesApart) {
  VettorErrorResults errors;
  VettorCompositeResults composites;
  VettorPassedResults passed;
  VettorCheckRecorder recorder(errors, composites, passed);
  const GUID a{1, 0, 0, {}}, b{2, 0, 0, {}};
  recorder.RecordFailure(u"Roads", a, 7, Rule(1), nullptr);
  recorder.RecordFailure(u"Roads", a, 7, Rule(2), nullptr, String(u"Own text"));
  recorder.RecordFailure(u"Roads", b, 8, Rule(3, 50), nullptr);
  recorder.RecordFailure(u"Roads", b, 8, Rule(4, 50), nullptr);
  recorder.RecordFailure(u"Roads", b, 8, Rule(5, 60), nullptr);
  recorder.RecordPassed(u"Roads", b, 8, 1);

  const auto& entry = errors.at(u"Roads").at(a);
  EXPECT_EQ(entry.objectId, 7);
  ASSERT_EQ(entry.errors.size(), 2u);
  EXPECT_EQ(entry.errors[0].message, u"Rule 1");
  EXPECT_EQ(entry.errors[0].errorNumber, 101);
  EXPECT_EQ(entry.errors[1].message, u"Own text");
  EXPECT_FALSE(errors.at(u"Roads").contains(b)) << "composite members file no errors";

  const auto& composite = composites.at(u"Roads").at(b);
  ASSERT_EQ(composite.failures.size(), 2u);
  EXPECT_EQ(composite.failures[0].failedRuleIds, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(composite.failures[0].errorMessage, u"Rule 3") << "the first member's text stays";
  EXPECT_EQ(composite.failures[1].compositeRuleId, 60);
  EXPECT_EQ(passed.at(u"Roads").at(b).ruleIds.count(1), 1u);

  EXPECT_TRUE(recorder.HasFailed(u"Roads", a, 2));
  EXPECT_TRUE(recorder.HasFailed(u"Roads", b, 4));
  EXPECT_FALSE(recorder.HasFailed(u"Roads", b, 1));
  EXPECT_FALSE(recorder.HasFailed(u"roads", a, 1)) << "dataset names compare exactly";
  EXPECT_TRUE(recorder.HasCompositeNode(u"Roads", b));
  EXPECT_FALSE(recorder.HasCompositeNode(u"Roads", a));
}

TEST(CheckRun, NamesEachKindOnceInOrderOfArrival) {
  String kinds;
  for (const char16_t* kind : {u"Domains", u"Relationship", u"Domains"}) {
    AppendCheckKindName(kinds, kind);
  }
  EXPECT_EQ(kinds, u"Domains, Relationship");
}

}  // namespace
}  // namespace morvath
