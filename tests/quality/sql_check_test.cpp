/*
 * Runs the checks that look for faulty attribute values and relationships against a small set of
 * parcels and owners. A test adds its rules to the tables, inserts rows, hands the tables to the
 * data manager and then lets a check execute, in this order. The results arrive in three maps, for
 * errors, composite results and passed rules, which the tests compare with what the planted rows
 * must give. The last test needs no data and calls the functions that format messages directly.
 */
#include "morvath/quality/checks/sql_check.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "morvath/model/class_ids/rows.h"
#include "morvath/model/class_ids/schema.h"
#include "morvath/model/classes/class_schema_edit.h"
#include "morvath/model/classes/subtypes.h"
#include "morvath/model/relationships/relationship_class.h"
#include "morvath/model/schema/rules.h"
#include "morvath/model/workspace/workspace_domains.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/rules/quality/quality_rules.h"
#include "support/domains.h"
#include "support/quality_checks.h"
#include "support/quality_parameters.h"
#include "support/quality_parcels.h"

namespace morvath {
namespace {

/// Parcel 1 is sound; 2 and 3 share a code, 2 has a size outside the domain, 3 a kind that is no
/// subtype, 4 no kind and an owner key that no owner has.
class SqlChecks : public QualityParcels {
 protected:
  // Makes a rule, adds it to the table and keeps it in rules_, so that rules_[0] is the one added
  // first. A composite id of -1 stands for a rule outside any composite. Each rule gets the text
  // Own and the number 900, by which a test can tell the rule's own error from one that the check
  // words itself.
  int32_t AddRule(ITable* table, TextView name, int32_t type, std::vector<NamedValue> parameters,
                  int32_t compositeId = -1) {
    if (compositeId != -1) parameters = CompositeMember(parameters, compositeId);
    const auto rule =
        MakeQualityRule(name, QualityParameters(type, parameters, compositeId != -1), 900, u"Own");
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(table)->AddAttributeRule(rule, &id)) << TakeErrorText();
    rules_.push_back(rule);
    return id;
  }

  // The tests count on object ids 1 to 4 in the order of these insertions, so a new row belongs at
  // the end.
  void Plant() {
    const ITablePtr parcels(parcels_);
    const auto point = [](double x) { return Variant(IGeometryPtr(MakePoint(x, 1))); };
    InsertRow(parcels, {{u"CODE", Variant(u"A")},
                        {u"SIZE", Variant(1)},
                        {u"KIND", Variant(1)},
                        {u"OWNER_KEY", Variant(u"k1")},
                        {u"Shape", point(1)}});
    InsertRow(parcels, {{u"CODE", Variant(u"B")},
                        {u"SIZE", Variant(9)},
                        {u"KIND", Variant(1)},
                        {u"OWNER_KEY", Variant(u"k1")},
                        {u"Shape", point(2)}});
    InsertRow(parcels, {{u"CODE", Variant(u"B")},
                        {u"SIZE", Variant(2)},
                        {u"KIND", Variant(7)},
                        {u"OWNER_KEY", Variant(u"k1")},
                        {u"Shape", point(3)}});
    // An empty Variant leaves the kind null, which is a different error from the unknown kind 7 in
    // the row before.
    InsertRow(parcels, {{u"CODE", Variant(u"C")},
                        {u"SIZE", Variant(1)},
                        {u"KIND", Variant()},
                        {u"OWNER_KEY", Variant(u"k9")},
                        {u"Shape", point(4)}});
    // The one owner has the key k1, so k9 in parcel 4 leads nowhere.
    InsertRow(owners_, {{u"OKEY", Variant(u"k1")}});
  }

  void Stage() {
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(parcels_);
    datasets->Add(owners_);
    // ASSERT_OK leaves this method alone when it fails, and the test that called it carries on.
    // The envelope is wide enough to take in all planted points.
    ASSERT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
  }

  /// One check per rule type, as the engine makes them, each given its rules.
  void Run() {
    std::map<int32_t, std::shared_ptr<VettorBaseCheck>> checks;
    // All rules are handed out before the first check executes, so a check sees the rules of its
    // type together. The map runs the checks in ascending order of type.
    for (const auto& rule : rules_) {
      qeltVettorRuleType type = qeltVettorInvalid;
      AttributeRuleUtil::GetVettorRuleType(rule, &type);
      // A reference into the map: a type met for the first time yields an empty pointer, and the
      // check made below is stored in its place.
      auto& check = checks[type];
      if (!check) check = VettorCheckFactory::MakeCheck(type, &manager_, nullptr);
      ASSERT_TRUE(check);
      // The dataset name is fixed, so this method suits rules on Parcels; the test with rules on
      // Owners drives its check itself.
      check->AddRule(u"Parcels", rule.Get());
    }
    for (const auto& [type, check] : checks) {
      // The checks write to the same three maps, so the results of the different rule types add
      // up.
      ASSERT_OK(check->Execute(errors_, composites_, passed_));
    }
  }

  /// Object id -> (rule id -> message and number) of each error of Parcels.
  std::map<int64_t, std::map<int32_t, std::pair<String, int32_t>>> Errors() const {
    std::map<int64_t, std::map<int32_t, std::pair<String, int32_t>>> found;
    // at() throws for a dataset without errors, and a run that finds none is a valid outcome.
    if (!errors_.contains(u"Parcels")) return found;
    for (const auto& [globalId, entry] : errors_.at(u"Parcels")) {
      for (const auto& error : entry.errors) {
        EXPECT_TRUE(error.geometry) << "each error has the parcel's point";
        // A second error of the same rule on the same feature would replace the first. The key
        // count test collects its errors in vectors for that reason.
        found[entry.objectId][error.ruleId] = {error.message, error.errorNumber};
      }
    }
    return found;
  }
  std::map<int64_t, std::set<int32_t>> Passed() const {
    std::map<int64_t, std::set<int32_t>> found;
    if (!passed_.contains(u"Parcels")) return found;
    for (const auto& [globalId, entry] : passed_.at(u"Parcels")) {
      found[entry.objectId].insert(entry.ruleIds.begin(), entry.ruleIds.end());
    }
    return found;
  }

  std::vector<IGPAttributeRulePtr> rules_;
  VettorDataManager manager_;
  // Keyed by dataset name and then by global id; the object id that the tests compare is inside
  // the entry.
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
};

TEST_F(SqlChecks, ReportTheDuplicatesBadDomainValuesSubtypesAndOrphansAndPassTheRest) {
  // The blanks around the field name have to be ignored, or the rule would name no field and find
  // no duplicates.
  const int32_t unique =
      AddRule(ITablePtr(parcels_), u"Unique", 11, {{u"compareattributes", Variant(u" CODE ")}});
  const int32_t domain = AddRule(ITablePtr(parcels_), u"Domain", 20, {});
  // This switch makes the null kind of parcel 4 an error.
  const int32_t subtype =
      AddRule(ITablePtr(parcels_), u"Subtype", 21, {{u"searchnullvalues", Variant(true)}});
  const int32_t related =
      AddRule(ITablePtr(parcels_), u"Related", 31,
              {{u"relationshipclass", Variant(u"Holdings")}, {u"orphanornull", Variant(u"1")}});
  Plant();
  Stage();
  LoggedMessages log;
  Run();
  using Found = std::map<int32_t, std::pair<String, int32_t>>;
  const auto errors = Errors();
  EXPECT_EQ(errors.size(), 3u);
  // Parcel 2 shares the code B with parcel 3, and its size 9 is outside the domain. The domain
  // error has its text from the check but the number 900 from the rule, whereas the duplicate has
  // a number of its own, 277.
  EXPECT_EQ(
      errors.at(2),
      (Found{{unique, {u"Field value is not unique (code,B).", 277}},
             {domain, {u"One or more domain values are invalid:size,validationstatus", 900}}}));
  EXPECT_EQ(errors.at(3), (Found{{unique, {u"Field value is not unique (code,B).", 277}},
                                 {subtype, {u"Invalid Subtype value:KIND", 210}}}));
  EXPECT_EQ(errors.at(4), (Found{{subtype, {u"Subtype value is NULL:KIND", 211}},
                                 {related, {u"Orphan destination key", 282}}}));
  const auto passed = Passed();
  // A rule passes for the features it reports no error on: parcel 1 passes all four, parcel 2 the
  // two that it doesn't break.
  EXPECT_EQ(passed.at(1), (std::set<int32_t>{unique, domain, subtype, related}));
  EXPECT_EQ(passed.at(2), (std::set<int32_t>{subtype, related}));
  EXPECT_EQ(passed.at(4), (std::set<int32_t>{unique, domain}));
  EXPECT_TRUE(log.Has(u"Unique ID Checks Executed.") || log.Has(u"Domains Checks Executed."));
}

TEST_F(SqlChecks, ACompositeMemberReportsItsOwnTextOnlyInTheCompositeMap) {
  // Both members compare the same field and carry the same composite id 40, so they fail on the
  // same parcels.
  const int32_t first =
      AddRule(ITablePtr(parcels_), u"First", 11, {{u"compareattributes", Variant(u"CODE")}}, 40);
  const int32_t second =
      AddRule(ITablePtr(parcels_), u"Second", 11, {{u"compareattributes", Variant(u"CODE")}}, 40);
  Plant();
  Stage();
  Run();
  // Failures of composite members must stay out of the plain error map, where they would count as
  // errors of single rules.
  EXPECT_TRUE(Errors().empty());
  ASSERT_TRUE(composites_.contains(u"Parcels"));
  std::set<int64_t> ids;
  for (const auto& [globalId, entry] : composites_.at(u"Parcels")) {
    ids.insert(entry.objectId);
    EXPECT_TRUE(entry.geometry);
    // The two failed members share one failure entry instead of making one each.
    ASSERT_EQ(entry.failures.size(), 1u);
    const auto& members = entry.failures[0].failedRuleIds;
    // Compared as sets, because the order in which the members failed doesn't matter.
    EXPECT_EQ(std::set<int32_t>(members.begin(), members.end()),
              (std::set<int32_t>{first, second}));
    EXPECT_EQ(entry.failures[0].errorMessage, u"Own");
    EXPECT_EQ(entry.failures[0].errorNumber, 900);
  }
  EXPECT_EQ(ids, (std::set<int64_t>{2, 3}));
}

TEST_F(SqlChecks, RefusesAUniqueRuleThatNamesNoFieldOfItsDataset) {
  AddRule(ITablePtr(parcels_), u"Sound", 11, {{u"compareattributes", Variant(u"CODE")}});
  AddRule(ITablePtr(parcels_), u"Injected", 11,
          {{u"compareattributes", Variant(u"CODE) OR 1=1 --")}});
  // CODE exists and NOWHERE doesn't. One unknown name is enough to refuse the whole rule; it isn't
  // reduced to the fields that do exist.
  AddRule(ITablePtr(parcels_), u"Missing", 11, {{u"compareattributes", Variant(u"CODE,NOWHERE")}});
  Plant();
  Stage();
  // Made directly rather than through Run, because the test needs the answer of each AddRule call.
  VettorExecuteSQLCheck check;
  check.SetDataManager(&manager_);
  LoggedMessages log;
  EXPECT_TRUE(check.AddRule(u"Parcels", rules_[0].Get()));
  EXPECT_FALSE(check.AddRule(u"Parcels", rules_[1].Get()));
  EXPECT_FALSE(check.AddRule(u"Parcels", rules_[2].Get()));
  ASSERT_TRUE(check.QueriesOf(u"Parcels"));
  EXPECT_EQ(check.QueriesOf(u"Parcels")->size(), 1u) << "only the sound rule has a query";
  int32_t missing = -1;
  rules_[2]->get_ID(&missing);
  EXPECT_TRUE(
      log.Has(Format(u"The unique ID rule %d compares the field NOWHERE, which Parcels "
                     u"does not have. Rule will be skipped",
                     missing)));
  // Refused rules don't block the sound one: it still reports parcels 2 and 3, which share a code.
  ASSERT_OK(check.Execute(errors_, composites_, passed_));
  EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(SqlChecks, ARelationshipRuleChecksItsClassWhateverTheCaseOfTheName) {
  const int32_t related =
      AddRule(ITablePtr(parcels_), u"Related", 31,
              {{u"relationshipclass", Variant(u"HOLDINGS")}, {u"orphanornull", Variant(u"1")}});
  Plant();
  Stage();
  Run();
  const auto errors = Errors();
  // An assertion, since at(4) on the next line would throw if the parcel were missing.
  ASSERT_TRUE(errors.contains(4)) << "the parcel whose owner key no owner has";
  EXPECT_TRUE(errors.at(4).contains(related));
  EXPECT_EQ(errors.size(), 1u);
  const auto passed = Passed();
  // The parcel may be missing from the passed map altogether, so its presence is tested before
  // at() is called.
  EXPECT_FALSE(passed.contains(4) && passed.at(4).contains(related)) << "an orphan is no pass";
  EXPECT_TRUE(passed.at(1).contains(related));
}

TEST_F(SqlChecks, ARelationshipQueryThatCantRunPassesNoFeature) {
  const int32_t related =
      AddRule(ITablePtr(parcels_), u"Related", 31,
              {{u"relationshipclass", Variant(u"Holdings")}, {u"orphanornull", Variant(true)}});
  const int32_t domain = AddRule(ITablePtr(parcels_), u"Domain", 20, {});
  Plant();
  Stage();
  VettorExecuteSQLCheck check;
  check.SetDataManager(&manager_);
  // One check object takes rules of two types here, and its closing message below names both.
  for (const auto& rule : rules_) check.AddRule(u"Parcels", rule.Get());
  // The owners are staged, and then their table goes, so that the statement can't be prepared.
  VettorFeatureCollection owners;
  VettorRuleIndex index;
  ASSERT_OK(ReadRuleFeatures(&manager_, u"Owners", {related}, owners, index, kVettorSecondaryRole));
  // The name of the staged table is asked from the data manager, as it needn't be the dataset
  // name.
  ASSERT_OK(manager_.ExecuteSql(
      BString(u"DROP TABLE " + String(manager_.GetSQLiteTableName(BString(u"Owners")).View()))));
  LoggedMessages log;
  // A statement that can't run costs its own rule and no more: Execute still succeeds, and the
  // domain rule gets its results.
  ASSERT_OK(check.Execute(errors_, composites_, passed_));
  for (const auto& [id, rules] : Passed()) {
    // No error was found for the relationship rule, but it wasn't tested either, so it must not
    // count as passed. The domain rule did run and passes everywhere except on parcel 2 with its
    // size of 9.
    EXPECT_FALSE(rules.contains(related)) << id;
    EXPECT_EQ(rules.contains(domain), id != 2) << id;
  }
  EXPECT_TRUE(log.Has(Format(
      u"Failed to run the DestinationKeyOrphan query of relationship rule Id %d. Rule will be "
      u"skipped",
      related)));
  EXPECT_TRUE(log.Has(u"Relationship, Domains Checks Executed."));
  EXPECT_EQ(std::ranges::count(log.messages, String(u"Read reference features for Owners")), 1)
      << "the related class is read once for the two relationship statements";
}

TEST_F(SqlChecks, AKeyCountErrorNamesTheLimitOfTheRuleItBreaks) {
  // An owner may hold one garden and two yards; owner 1 holds two gardens, owner 2 three yards
  // and owner 3 a garden and two yards.
  for (const auto& [kind, most] : {std::pair{1, 1}, std::pair{2, 2}}) {
    // The destination maximum is the one limit given, 1 for gardens and 2 for yards; the other
    // three bounds are set to -1.
    const auto rule = CreateObject<IRelationshipRule>(kRelationshipRuleClass);
    ASSERT_OK(rule->put_OriginSubtypeCode(0));
    ASSERT_OK(rule->put_DestinationSubtypeCode(kind));
    ASSERT_OK(rule->put_OriginMinimumCardinality(-1));
    ASSERT_OK(rule->put_OriginMaximumCardinality(-1));
    ASSERT_OK(rule->put_DestinationMinimumCardinality(-1));
    ASSERT_OK(rule->put_DestinationMaximumCardinality(most));
    ASSERT_OK(holdings_->AddRelationshipRule(rule));
  }
  ASSERT_OK(owners_->AddField(MakeField(u"Editor", qeltFieldTypeString, {.length = 255})));
  ASSERT_OK(IClassSchemaEdit4Ptr(owners_)->put_EditorFieldName(u"Editor"));
  // The rule sits on the owners, the origin side, so the errors belong to owners and not to their
  // parcels.
  const int32_t related =
      AddRule(owners_, u"Holdings", 31,
              {{u"relationshipclass", Variant(u"Holdings")}, {u"relationshiprule", Variant(true)}});
  for (const auto& [key, kinds] :
       {std::pair{u"k1", std::vector{1, 1}}, std::pair{u"k2", std::vector{2, 2, 2}},
        std::pair{u"k3", std::vector{1, 2, 2}}}) {
    InsertRow(owners_, {{u"OKEY", Variant(key)}});
    for (const int kind : kinds) {
      InsertRow(ITablePtr(parcels_), {{u"KIND", Variant(kind)},
                                      {u"OWNER_KEY", Variant(key)},
                                      {u"Shape", Variant(IGeometryPtr(MakePoint(kind, 1)))}});
    }
  }
  Stage();
  VettorExecuteSQLCheck check;
  check.SetDataManager(&manager_);
  ASSERT_TRUE(check.AddRule(u"Owners", rules_[0].Get()));
  ASSERT_OK(check.Execute(errors_, composites_, passed_));

  // Vectors keep each error apart, so an owner reported twice, say once per kind, would make the
  // comparison fail.
  std::map<int64_t, std::vector<std::pair<String, int32_t>>> found;
  for (const auto& [globalId, entry] : errors_[u"Owners"]) {
    for (const auto& error : entry.errors) {
      EXPECT_EQ(error.ruleId, related);
      found[entry.objectId].emplace_back(error.message, error.errorNumber);
    }
  }
  const auto message = [](int count, int most) {
    return std::pair{Format(u"Owners has %d related destination Parcels features, thus violating "
                            u"the Holdings relationship rule that specifies Max = %d",
                            count, most),
                     383};
  };
  // The count is taken per kind. Owner 1 has 2 gardens where 1 is allowed and owner 2 has 3 yards
  // where 2 are. Owner 3 has three parcels, more than either limit, but 1 garden and 2 yards keep
  // within both.
  EXPECT_EQ(found, (std::map<int64_t, std::vector<std::pair<String, int32_t>>>{
                       {1, {message(2, 1)}}, {2, {message(3, 2)}}}));
  ASSERT_TRUE(passed_.contains(u"Owners"));
  // The single pass entry shows that the two owners with errors aren't listed as passed as well.
  ASSERT_EQ(passed_.at(u"Owners").size(), 1u);
  EXPECT_EQ(passed_.at(u"Owners").begin()->second.objectId, 3);
}

TEST(SqlCheckMessages, NameTheRelatedClassAndTheLimitOfTheRule) {
  String message;
  int32_t number = -1;
  const VettorSQLCheckRelationshipContext context{5, u"Holdings", u"Parcels", u"Owners"};
  // The kind is recognised in lower case here and in mixed case in the next call. The context
  // supplies the count and the names, the separate text the limit.
  VettorExecuteSQLCheck::FormatRelationshipErrorMessage(u"destinationtoolesskeysonrules", context,
                                                        u"2", message, number);
  EXPECT_EQ(message,
            u"Parcels has 5 related destination Owners features, thus violating the Holdings "
            u"relationship rule that specifies Min = 2");
  EXPECT_EQ(number, 381);
  VettorExecuteSQLCheck::FormatRelationshipErrorMessage(u"OriginKeyNull", context, u"", message,
                                                        number);
  EXPECT_EQ(message, u"Origin key is NULL");
  EXPECT_EQ(number, 279);
  // An unknown kind leaves the number as it was, so the 279 expected here comes from the call
  // before; the order of these calls matters.
  VettorExecuteSQLCheck::FormatRelationshipErrorMessage(u"Elsewhere", context, u"", message,
                                                        number);
  EXPECT_EQ(number, 279) << "an unknown kind changes nothing";

  // Each detail holds the value before the field name, while the message puts the name first: X7
  // and CODE become CODE,X7. A semicolon separates the fields.
  std::vector<VettorSQLCheckErrorDetail> details{{{}, false, u"X7", u"CODE"},
                                                 {{}, false, u"Main", u"NAME"}};
  EXPECT_EQ(VettorExecuteSQLCheck::FormatUniqueIdErrorMessage(details, number),
            u"Field value is not unique (CODE,X7;NAME,Main).");
  // The first argument says that the value is null, which selects the number 211.
  EXPECT_EQ(VettorExecuteSQLCheck::FormatSubtypeErrorMessage(true, u"KIND", number),
            u"Subtype value is NULL:KIND");
  EXPECT_EQ(number, 211);
}

}  // namespace
}  // namespace morvath
