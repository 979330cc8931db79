/*
 * Follows the regular expression check from its search goal text to the results it files.
 * CheckParameters reads the goal into pairs of field and pattern, AddErrorMessage fills and joins
 * the texts of a row, and the last two tests run the whole check over the Signs points. There
 * rules and rows come first, then Stage gives the dataset to the manager and the manager to the
 * check, and AddRule and Execute follow. Errors reshapes the filed results for comparison.
 */
#include "morvath/quality/checks/regular_expression_check.h"

#include <gtest/gtest.h>

#include <map>

#include "support/quality_checks.h"
#include "support/quality_parameters.h"

namespace morvath {
namespace {

/// Signs, points with a name and a code.
class RegularExpressionCheck : public testing::Test {
 protected:
  RegularExpressionCheck() {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Signs",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"NAME", qeltFieldTypeString, {.length = 40}),
                    MakeField(u"CODE", qeltFieldTypeString, {.length = 40}),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(3857))}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &signs_));
    EXPECT_OK(IClassSchemaEdit4Ptr(signs_)->put_EditorFieldName(u"Editor"));
  }

  // Names the rules RuleA, RuleB and so on by how many were made before. The rule gets its id when
  // it is added to the class, and Id reads it back later.
  IGPAttributeRulePtr Rule(TextView searchGoal, TextView message = u"Bad",
                           int32_t compositeId = -1) {
    std::vector<NamedValue> parameters{{u"searchgoal", Variant(searchGoal)}};
    if (compositeId != -1) parameters = CompositeMember(parameters, compositeId);
    auto rule = MakeQualityRule(u"Rule" + String(1, char16_t(u'A' + rules_.size())),
                                QualityParameters(9, parameters, compositeId != -1), 5, message);
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(signs_)->AddAttributeRule(rule, &id)) << TakeErrorText();
    rules_.push_back(rule);
    return rule;
  }
  void Plant(const Variant& name, const Variant& code) {
    InsertRow(
        ITablePtr(signs_),
        {{u"NAME", name}, {u"CODE", code}, {u"Shape", Variant(IGeometryPtr(MakePoint(1, 1)))}});
  }
  // Called once the rules and rows are in place and before check_.AddRule, so that the check has
  // its manager when it looks for a rule's fields.
  void Stage() {
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(signs_);
    ASSERT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
    check_.SetDataManager(&manager_);
  }
  /// Object id -> rule id -> error text.
  std::map<int64_t, std::map<int32_t, String>> Errors() const {
    std::map<int64_t, std::map<int32_t, String>> found;
    if (!errors_.contains(u"Signs")) return found;
    for (const auto& [globalId, entry] : errors_.at(u"Signs")) {
      for (const auto& error : entry.errors) found[entry.objectId][error.ruleId] = error.message;
    }
    return found;
  }
  int32_t Id(size_t i) const {
    int32_t id = -1;
    rules_[i]->get_ID(&id);
    return id;
  }

  TempWorkspace workspace_;
  IFeatureClassPtr signs_;
  std::vector<IGPAttributeRulePtr> rules_;
  VettorDataManager manager_;
  // Declared after manager_, whose address it is given, so that it is destroyed first.
  VettorRegularExpressionCheck check_;
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
};

// A goal is a field, a length and a pattern of that many characters, repeated with nothing
// between. [A-Z]+ has 6 characters, so CODE starts right after it, and A B C counts 5 with its
// blanks. A length beyond the end takes what is left: 9 yields the five characters of [A-Z]. A
// goal without a blank yields no pairs and no refusal.
TEST_F(RegularExpressionCheck, ReadsTheSearchGoalAndRefusesWhatItCantRead) {
  const struct {
    const char16_t* goal;
    std::vector<std::pair<String, String>> pairs;
    const char* refusal;  ///< null when read
  } cases[] = {
      {u"NAME 6 [A-Z]+CODE 3 \\d+", {{u"NAME", u"[A-Z]+"}, {u"CODE", u"\\d+"}}, nullptr},
      {u"NAME 5 A B C", {{u"NAME", u"A B C"}}, nullptr},
      {u"NAME 9 [A-Z]", {{u"NAME", u"[A-Z]"}}, nullptr},
      {u"NAMES", {}, nullptr},
      {u"NAME 5", {}, "Invalid searchgoal"},
      {u"NAME five [A-Z]+", {}, "invalid stol argument"},
      {u"NAME -3 abc", {}, "Invalid searchgoal"},
      {u"NAME 99999999999999999999 a", {}, "Invalid searchgoal"},
      {u"NAME 2147483648 a", {}, "Invalid searchgoal"},  // beyond a long of 32 bits
      {u"NAME 2147483647 ab", {{u"NAME", u"ab"}}, nullptr},
  };
  for (const auto& [goal, pairs, refusal] : cases) {
    const auto rule = MakeQualityRule(u"R", QualityParameters(9, {{u"searchgoal", Variant(goal)}}));
    // The handler takes invalid_argument alone, so a length too large must be refused as that too,
    // and not as the out_of_range that std::stol throws.
    try {
      const auto record = VettorRegularExpressionCheck::CheckParameters(rule);
      EXPECT_FALSE(refusal) << ToUtf8(goal);
      EXPECT_EQ(record.fieldPatterns, pairs) << ToUtf8(goal);
    } catch (const std::invalid_argument& error) {
      ASSERT_TRUE(refusal) << ToUtf8(goal) << ": " << error.what();
      EXPECT_STREQ(error.what(), refusal);
    }
  }
  const auto without = MakeQualityRule(u"R", QualityParameters(9, {}));
  EXPECT_THROW(VettorRegularExpressionCheck::CheckParameters(without), std::invalid_argument);
}

TEST_F(RegularExpressionCheck, JoinsTheFilledTextsOfARowUpTo255Characters) {
  VettorRegularExpressionCheck::ErrorTexts texts;
  const String message = u"Field <Field name> does not match <Regular Expression> (<Field name>)";
  VettorRegularExpressionCheck::AddErrorMessage(texts, 1, 2, message, u"NAME", u"[A-Z]+");
  EXPECT_EQ(texts[1][2], u"Field NAME does not match [A-Z]+ (NAME)");
  VettorRegularExpressionCheck::AddErrorMessage(texts, 1, 2, message, u"CODE", u"\\d");
  EXPECT_EQ(texts[1][2],
            u"Field NAME does not match [A-Z]+ (NAME), Field CODE does not match \\d (CODE)");
  // The text has 76 characters and each addition brings 37, so ten more would make 446. The fifth
  // passes 255, where the text is cut so that the closing dots still fit within the limit.
  for (int i = 0; i < 10; ++i) {
    VettorRegularExpressionCheck::AddErrorMessage(texts, 1, 2, message, u"CODE", u"\\d");
  }
  EXPECT_EQ(texts[1][2].size(), 255u);
  EXPECT_TRUE(texts[1][2].ends_with(u" ..."));
  const String full = texts[1][2];
  VettorRegularExpressionCheck::AddErrorMessage(texts, 1, 2, message, u"NAME", u"x");
  EXPECT_EQ(texts[1][2], full) << "a full text takes no more";
}

TEST_F(RegularExpressionCheck, ReportsRowsWhoseFieldsTheirPatternsDontMatchWhole) {
  Rule(u"NAME 6 [A-Z]+CODE 3 \\d+", u"<Field name> is not <Regular Expression>");
  Rule(u"NAME 6 [A-Z]*", u"Empty ok", /*compositeId=*/3);
  Plant(Variant(u"ABC"), Variant(u"12"));  // 1 passes both
  // [A-Z]+ matches the start of ABC1 but not the whole value, and the whole is what counts.
  Plant(Variant(u"ABC1"), Variant(u"x"));  // 2 fails both fields of A and the field of B
  // A missing name is matched like an empty text, which [A-Z]+ refuses and [A-Z]* accepts.
  Plant(Variant(), Variant(u"7"));         // 3: no name, which A refuses and B takes
  Stage();
  for (const auto& rule : rules_) ASSERT_TRUE(check_.AddRule(u"Signs", rule.Get()));
  LoggedMessages log;
  ASSERT_OK(check_.Execute(errors_, composites_, passed_));
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 2u);
  // Both failing fields of the first rule share one error, joined in the order of the goal.
  EXPECT_EQ(errors.at(2).at(Id(0)), u"NAME is not [A-Z]+, CODE is not \\d+");
  EXPECT_EQ(errors.at(3).at(Id(0)), u"NAME is not [A-Z]+");
  ASSERT_EQ(composites_.at(u"Signs").size(), 1u);
  const auto& composite = composites_.at(u"Signs").begin()->second;
  EXPECT_EQ(composite.objectId, 2);
  EXPECT_EQ(composite.failures.at(0).errorMessage, u"Empty ok");
  std::map<int64_t, std::set<int32_t>> passed;
  for (const auto& [globalId, entry] : passed_.at(u"Signs")) {
    passed[entry.objectId] = {entry.ruleIds.begin(), entry.ruleIds.end()};
  }
  // Row 2 failed both rules and is absent; row 3 passed the composite member alone.
  EXPECT_EQ(passed, (std::map<int64_t, std::set<int32_t>>{{1, {Id(0), Id(1)}}, {3, {Id(1)}}}));
  EXPECT_TRUE(log.Has(u"Vettor Regular Expression Rule Executed."));
}

TEST_F(RegularExpressionCheck, RefusesFieldsTheDatasetLacksAndAbandonsABadPattern) {
  Rule(u"NAME 6 [A-Z]+");
  Rule(u"NAME) FROM x -- 2 ab");
  Rule(u"NOWHERE 2 ab");
  // The field exists and the length fits, so AddRule accepts the rule; the pattern fails when the
  // check executes.
  Rule(u"CODE 6 (?<=a)");
  Plant(Variant(u"ABC"), Variant(u"1"));
  Stage();
  LoggedMessages log;
  EXPECT_TRUE(check_.AddRule(u"Signs", rules_[0].Get()));
  EXPECT_FALSE(check_.AddRule(u"Signs", rules_[1].Get()));
  EXPECT_FALSE(check_.AddRule(u"Signs", rules_[2].Get()));
  EXPECT_TRUE(log.Has(u"Error parsing Vettor Regular Expression Rule parameters:no field NOWHERE"));
  EXPECT_TRUE(check_.AddRule(u"Signs", rules_[3].Get()));
  // Execute still answers success, so the failure shows in the log alone.
  ASSERT_OK(check_.Execute(errors_, composites_, passed_));
  EXPECT_TRUE(log.Has(u"Error executing Vettor Regular Expression Rule"))
      << "lookbehind is no ECMAScript";
  // The row with ABC satisfies the first rule, but that pass is dropped along with the bad
  // pattern.
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(passed_.empty()) << "nothing of the abandoned dataset is reported";
}

}  // namespace
}  // namespace morvath
