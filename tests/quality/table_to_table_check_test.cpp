/*
 * Tests a check that compares the rows of one dataset with those of another by an attribute
 * relation, from the rule's parameters to the recorded results. Rule stores a rule on the parcels
 * and keeps it in rules_; PlantAndRun then inserts the rows, stages both datasets through the data
 * manager, hands the kept rules to the check and runs it. Errors and Passed regroup results filed
 * by dataset and global id into maps by rule id. A test therefore adds its rules first, runs once
 * and reads last. A separate test covers parameter reading and message text without a workspace.
 */
#include "morvath/quality/checks/table_to_table_check.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "morvath/model/class_ids/rows.h"
#include "support/quality_checks.h"
#include "support/quality_parameters.h"

namespace morvath {
namespace {

/// Parcels 1, 2 and 3 with the keys 1, 2 and 3, whose Global ID field has a name of its own, and
/// one owner with the code 1.
class TableToTableCheck : public testing::Test {
 protected:
  TableToTableCheck() {
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        u"Parcels",
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"ParcelGUID", qeltFieldTypeGlobalID),
                    MakeField(u"KEY", qeltFieldTypeInteger),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", qeltGeometryPoint, MakeSpatialReference(3857))}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &parcels_));
    EXPECT_OK(IClassSchemaEdit4Ptr(parcels_)->put_EditorFieldName(u"Editor"));
    owners_ = workspace_.CreateTable(
        u"Owners",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"CODE", qeltFieldTypeInteger)},
        kObjectClass);
  }

  // Adds a rule that compares KEY of the parcels with CODE of the other dataset, and returns the
  // id it was given. A compositeId other than -1 makes the rule a member of that composite. The
  // name ends in a letter counted from rules_, so the first rules are RuleA, RuleB and so on, each
  // distinct.
  int32_t Rule(std::vector<NamedValue> parameters, TextView compared = u"Owners",
               int32_t compositeId = -1) {
    parameters.insert(parameters.begin(), {u"featurestocompare", Variant(compared)});
    parameters.insert(parameters.begin(), {u"attributecomparison", Variant(u"KEY = CODE")});
    if (compositeId != -1) parameters = CompositeMember(parameters, compositeId);
    auto rule = MakeQualityRule(u"Rule" + String(1, char16_t(u'A' + rules_.size())),
                                QualityParameters(10, parameters, compositeId != -1), 5, u"Own");
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(parcels_)->AddAttributeRule(rule, &id)) << TakeErrorText();
    rules_.push_back(rule);
    return id;
  }
  // Runs over the rules collected so far, so a rule added afterwards takes no part. A failed
  // ASSERT in here leaves only this helper, not the test that called it.
  void PlantAndRun() {
    for (int key = 1; key <= 3; ++key) {
      InsertRow(ITablePtr(parcels_),
                {{u"KEY", Variant(key)}, {u"Shape", Variant(IGeometryPtr(MakePoint(key, 1)))}});
    }
    InsertRow(owners_, {{u"CODE", Variant(1)}});
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(parcels_);
    datasets->Add(owners_);
    ASSERT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
    VettorTableToTableCheck check;
    check.SetDataManager(&manager_);
    for (const auto& rule : rules_) EXPECT_TRUE(check.AddRule(u"Parcels", rule.Get()));
    ASSERT_OK(check.Execute(errors_, composites_, passed_));
  }
  /// Rule id -> object id -> error text.
  std::map<int32_t, std::map<int64_t, String>> Errors() const {
    std::map<int32_t, std::map<int64_t, String>> found;
    if (!errors_.contains(u"Parcels")) return found;
    // An entry stands for one row and may hold errors of several rules, so the nesting is turned
    // round. Two errors of one rule on the same row would leave just the later text.
    for (const auto& [globalId, entry] : errors_.at(u"Parcels")) {
      for (const auto& error : entry.errors) {
        EXPECT_EQ(error.errorNumber, 258);
        EXPECT_TRUE(error.geometry);
        found[error.ruleId][entry.objectId] = error.message;
      }
    }
    return found;
  }
  std::map<int32_t, std::set<int64_t>> Passed() const {
    std::map<int32_t, std::set<int64_t>> found;
    if (!passed_.contains(u"Parcels")) return found;
    for (const auto& [globalId, entry] : passed_.at(u"Parcels")) {
      EXPECT_NE(globalId, GUID{}) << "the global id comes from the staged table";
      for (const int32_t id : entry.ruleIds) found[id].insert(entry.objectId);
    }
    return found;
  }

  // Declared first and so destroyed last, after the interface pointers and the data manager below
  // that work on its contents.
  TempWorkspace workspace_;
  IFeatureClassPtr parcels_;
  ITablePtr owners_;
  std::vector<IGPAttributeRulePtr> rules_;
  VettorDataManager manager_;
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
};

TEST_F(TableToTableCheck, ReportsRowsThatFindARowOfTheOtherOrWithTheRelationInvertedNone) {
  const int32_t matching = Rule({});
  const int32_t inverted = Rule({{u"invertRelation", Variant(true)}});
  // The number 1 switches the inversion on just as true does. The filter leaves parcel 3 as the
  // one row read, and as it fails, the rule has no passed rows at all.
  const int32_t filtered =
      Rule({{u"invertRelation", Variant(1)}, {u"InputFilters", Variant(u"KEY = 3")}});
  const int32_t self = Rule({}, u"Parcels");
  // Must stay the last rule added, because the expectations below reach it through rules_.back().
  const int32_t member = Rule({}, u"Owners", /*compositeId=*/1);
  // Has to exist before the run, whose messages are checked at the end.
  LoggedMessages log;
  PlantAndRun();
  const String match = u"Attribute value(s) match query (Parcels.KEY = Owners.CODE).";
  const String none = u"Attribute value(s) do not match query (Parcels.KEY = Owners.CODE).";
  using Texts = std::map<int64_t, String>;
  const auto errors = Errors();
  // The one owner has code 1, so parcel 1 finds a match, which is the error of a plain rule.
  // Inverted, finding none is the error, and parcels 2 and 3 change places with parcel 1 in the
  // errors and the passed rows.
  EXPECT_EQ(errors.at(matching), (Texts{{1, match}}));
  EXPECT_EQ(errors.at(inverted), (Texts{{2, none}, {3, none}}));
  EXPECT_EQ(errors.at(filtered), (Texts{{3, none}})) << "only the rows read for the rule count";
  EXPECT_FALSE(errors.contains(self));
  const auto passed = Passed();
  EXPECT_EQ(passed.at(matching), (std::set<int64_t>{2, 3}));
  EXPECT_EQ(passed.at(inverted), (std::set<int64_t>{1}));
  EXPECT_FALSE(passed.contains(filtered));
  EXPECT_FALSE(passed.contains(self)) << "a rule comparing its dataset with itself records nothing";
  EXPECT_FALSE(errors.contains(member)) << "a composite member files no error";
  EXPECT_EQ(passed.at(member), (std::set<int64_t>{2, 3}));
  // The failure of a member is kept per row for its composite, which lists the ids of the members
  // that failed, while the rows that a member passes are recorded like those of any rule.
  ASSERT_EQ(composites_.at(u"Parcels").size(), 1u);
  const auto& composite = composites_.at(u"Parcels").begin()->second;
  EXPECT_EQ(composite.objectId, 1);
  EXPECT_TRUE(composite.geometry);
  ASSERT_EQ(composite.failures.size(), 1u);
  EXPECT_EQ(composite.failures[0].failedRuleIds, (std::vector<int32_t>{member}));
  EXPECT_EQ(composite.failures[0].compositeRuleId,
            VettorBaseCheck::GetRuleInfo(rules_.back()).compositeRuleId);
  EXPECT_EQ(composite.failures[0].errorMessage, u"Own") << "the rule's own text and number";
  EXPECT_EQ(composite.failures[0].errorNumber, 5);
  EXPECT_TRUE(
      log.Has(u"Error executing Table to Table check for : Parcels : a dataset can't be "
              u"compared with itself"));
  EXPECT_TRUE(log.Has(u"Table to Table Attribute Checks Executed."));
}

TEST(TableToTableParameters, ReadTheFlagAsABooleanAndKeepTheFirstRuleOfAnId) {
  const struct {
    Variant value;
    bool invert;
  } cases[] = {{Variant(true), true}, {Variant(2), true},         {Variant(false), false},
               {Variant(0), false},   {Variant(u"maybe"), false}, {Variant(), false}};
  for (const auto& [value, invert] : cases) {
    std::vector<NamedValue> parameters{{u"featurestocompare", Variant(u"Owners")}};
    // The empty variant stands for a rule without the parameter, which must read as not inverted.
    // Any nonzero number counts as true, and text that is no boolean as false.
    if (value.vt != VT_EMPTY) parameters.push_back({u"invertRelation", value});
    const auto rule = MakeQualityRule(u"R", QualityParameters(10, parameters));
    EXPECT_EQ(VettorTableToTableCheck::ReadParameters(rule).invert, invert);
  }
  int32_t number = 0;
  String message;
  // With no comparison text the query reads Null and the two dataset names are left out, but the
  // number is still set to 258.
  VettorTableToTableCheck::FormatComparisonMessage(u"", u"A", u"B", false, number, message);
  EXPECT_EQ(message, u"Attribute value(s) match query (Null).");
  EXPECT_EQ(number, 258);
}

}  // namespace
}  // namespace morvath
