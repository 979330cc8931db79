/*
 * Exercises a quality check that relates the features of one dataset to those of another, or of
 * the same one, and files them as errors, composite failures or passes. The FeatureOnFeatureRules
 * tests call single parts directly: reading and grouping rules, qualifying clauses, pruning pairs,
 * reporting and factory registration. The fixture tests go the whole way: rows are planted in a
 * temporary workspace, rules are added to the classes, and Run stages both classes and executes
 * the check into result members, which the lookup helpers read by object id. Planting has to come
 * before Run, which stages the rows as they stand at that moment.
 */
#include <gtest/gtest.h>

#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/checks/relations/feature_on_feature_check.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

using Pairs = std::vector<VettorRelatedPair>;

/// Parcels (polygons) and roads (lines) with a kind and a number, in one workspace, each with the
/// rules added to it, staged together.
class FeatureOnFeature : public testing::Test {
 protected:
  // Takes the coordinate system so that a derived fixture can repeat the setup in other units;
  // 3857 is in metres, which is why most shapes here can use plain metre coordinates.
  explicit FeatureOnFeature(int32_t coordinateSystem = 3857) {
    parcels_ = MakeClass(u"Parcels", qeltGeometryPolygon, coordinateSystem);
    roads_ = MakeClass(u"Roads", qeltGeometryPolyline, coordinateSystem);
  }

  // Both classes share these fields, so a clause such as Kind = Kind names a field on either side.
  // Editor is also made the class's editor field, and the duplicate, boundary and node rules below
  // list it in ignoreattributes. Failures are reported with EXPECT because a function that returns
  // a value can't use ASSERT.
  IFeatureClassPtr MakeClass(TextView name, qeltGeometryType type, int32_t coordinateSystem) {
    IFeatureClassPtr made;
    EXPECT_OK(workspace_.Features()->CreateFeatureClass(
        name,
        MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                    MakeField(u"Kind", qeltFieldTypeString, {.length = 20}),
                    MakeField(u"Pop", qeltFieldTypeInteger),
                    MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                    MakeGeometryField(u"Shape", type, MakeSpatialReference(coordinateSystem))}),
        nullptr, nullptr, qeltFTSimple, u"Shape", {}, &made));
    EXPECT_OK(IClassSchemaEdit4Ptr(made)->put_EditorFieldName(u"Editor"));
    return made;
  }

  // Returns the new row's object id, which the tests keep to name the feature in their
  // expectations. With the default kind and pop, two planted rows differ only in shape and in the
  // ids the class gives them, so a test states just the attribute that matters to it.
  int64_t Plant(const IFeatureClassPtr& features, IGeometry* shape, TextView kind = u"a",
                int32_t pop = 1) {
    return InsertRow(ITablePtr(features), {{u"Shape", Variant(IGeometryPtr(shape))},
                                           {u"Kind", Variant(kind)},
                                           {u"Pop", Variant(pop)}});
  }

  /// Adds the rule to the class; the rule, with its id.
  IGPAttributeRulePtr Rule(const IFeatureClassPtr& features, std::vector<NamedValue> parameters,
                           bool composite = false) {
    // These three go in before the count below is taken, which is why a composite rule's wanted
    // number is raised as well.
    if (composite) {
      parameters.push_back({u"iscompositerule", Variant(u"true")});
      parameters.push_back({u"compositeruleid", Variant(u"-1")});
      parameters.push_back({u"compositerulename", Variant(u"Together")});
    }
    // A class takes a data-quality rule with as many parameters as some release gives its type;
    // a spatial relation gains one as it is added.
    const String type(TextOf(parameters.front().second));
    // The rule type is read from the first parameter, so each caller has to list VettorRuleType
    // first; a type missing from this map makes at() throw. A plain rule of type 3 is filled up to
    // 9 parameters, a composite one to 9 + 4 = 13.
    const std::map<String, size_t> counts{{u"1", 5}, {u"3", 9}, {u"18", 3}, {u"19", 3}, {u"28", 8}};
    const size_t wanted = counts.at(type) + (composite ? (type == u"3" ? 4 : 3) : 0);
    if (parameters.size() < wanted) parameters.push_back({u"comparefilters", Variant(u"")});
    // Fills the remainder with names that differ from one another. A type 3 rule given three
    // parameters gets comparefilters as its fourth, then unread0 to unread4 to reach nine.
    for (int spare = 0; parameters.size() < wanted; ++spare) {
      parameters.push_back({Format(u"unread%d", spare), Variant(u"")});
    }
    // Numbers the rules within one test, so the first is RuleA with 40 and the second RuleB with
    // 41. The text Related is what a failure of the rule later carries as its message.
    const int number = rules_++;
    const auto rule = MakeQualityRule(u"Rule" + String(1, char16_t(u'A' + number)), parameters,
                                      40 + number, u"Related");
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(features)->AddAttributeRule(rule, &id));
    return rule;
  }

  /// Stages both classes and runs one check over the rules, each filed under its class's name.
  HRESULT Run(const std::vector<std::pair<String, IGPAttributeRulePtr>>& rules) {
    // Both classes are staged even if the rules name one of them, since a rule on Roads may
    // compare Parcels. The envelope reaches 1e7 either way from the origin and so covers the
    // shapes planted in metres as well as those in degrees. Rules and results gather in members,
    // so a test calls this once. The result of Execute is handed back unchecked, because one test
    // expects it to fail.
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(parcels_);
    datasets->Add(roads_);
    EXPECT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
    check_.SetDataManager(&manager_);
    for (const auto& [dataset, rule] : rules) EXPECT_TRUE(check_.AddRule(dataset, rule.Get()));
    return check_.Execute(errors_, composites_, passed_);
  }

  // Results are filed by dataset and then by GlobalID, which the class generates and a test can't
  // foretell, so this files them again by object id. The pointers lead into the results passed in
  // and hold only while those stay unchanged. A dataset without results gives an empty map, so a
  // test can expect an empty list without a special case.
  template <class Entry>
  std::map<int64_t, const Entry*> ByObjectId(const VettorResultsByDataset<Entry>& results,
                                             TextView dataset) {
    std::map<int64_t, const Entry*> entries;
    const auto found = results.find(String(dataset));
    if (found == results.end()) return entries;
    for (const auto& [globalId, entry] : found->second) entries[entry.objectId] = &entry;
    return entries;
  }

  // The ids come out ascending because the map is sorted. Rows get rising ids as they are planted,
  // so the expected lists below are written in planting order.
  std::vector<int64_t> Failing(TextView dataset) {
    std::vector<int64_t> ids;
    for (const auto& [id, entry] : ByObjectId(errors_, dataset)) ids.push_back(id);
    return ids;
  }

  // A feature is listed once it has passed at least one rule. With several rules in a run the same
  // id can therefore be in Failing as well, as when a road meets a plain rule and its inverted
  // twin.
  std::vector<int64_t> Passing(TextView dataset) {
    std::vector<int64_t> ids;
    for (const auto& [id, entry] : ByObjectId(passed_, dataset)) ids.push_back(id);
    return ids;
  }

  // Gives the shape of the feature's first error only. A feature without an error makes at()
  // throw, which ends the test; the pointer stays owned by errors_.
  IGeometry* ErrorShape(TextView dataset, int64_t id) {
    return ByObjectId(errors_, dataset).at(id)->errors.at(0).geometry.Get();
  }

  // Members are destroyed in reverse order, so the workspace outlives the classes made in it.
  TempWorkspace workspace_;
  IFeatureClassPtr parcels_, roads_;
  // Declared before check_, which is given its address in Run, so that the manager is still there
  // when the check is destroyed.
  VettorDataManager manager_;
  VettorFeatureOnFeatureCheck check_;
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
  int rules_ = 0;
};

// Groups go by the compared dataset without regard to case: Parcels and PARCELS share one group,
// which keeps the spelling Parcels. The dataset a rule is filed under does keep its case, so Roads
// and roads stay two entries within that group.
TEST(FeatureOnFeatureRules, ReadTheParametersOfEachTypeAndGroupByComparedDataset) {
  TempWorkspace workspace;
  VettorFeatureOnFeatureCheck check;
  const auto relation = MakeQualityRule(u"Relation", {{u"VettorRuleType", Variant(u"3")},
                                                      {u"featurestocompare", Variant(u"Parcels")},
                                                      {u"spatialrelation", Variant(u"Touches")},
                                                      {u"tolerance", Variant(u"10")},
                                                      {u"unit", Variant(u"foot_us")}});
  const auto duplicate = MakeQualityRule(
      u"Duplicate",
      {{u"VettorRuleType", Variant(u"1")}, {u"featurestocompare", Variant(u"PARCELS")}});
  const auto nodes = MakeQualityRule(u"Nodes", {{u"VettorRuleType", Variant(u"19")}});
  // These rules are never added to a class, so they get distinct ids by hand; the group gathers
  // them in ruleIdsByDataset.
  relation->put_ID(1);
  duplicate->put_ID(2);
  nodes->put_ID(3);
  EXPECT_TRUE(check.AddRule(u"Roads", relation.Get()));
  EXPECT_TRUE(check.AddRule(u"Roads", duplicate.Get()));
  EXPECT_TRUE(check.AddRule(u"roads", relation.Get()));
  // Adding the same rule again under the same name still succeeds, but leaves Roads with two
  // rules, the relation and the duplicate, as checked below.
  EXPECT_TRUE(check.AddRule(u"Roads", relation.Get())) << "filed once";
  EXPECT_TRUE(check.AddRule(u"Rivers", nodes.Get()));
  EXPECT_EQ(check.KindsText(), u"Feature On Feature, Duplicate Feature, Unnecessary Nodes");

  ASSERT_EQ(check.RuleGroups().size(), 2u);
  const auto& parcels = check.RuleGroups()[0];
  EXPECT_EQ(parcels.key, u"Parcels");
  EXPECT_EQ(parcels.rulesByDataset.size(), 2u) << "Roads and roads";
  ASSERT_EQ(parcels.rulesByDataset.at(u"Roads").size(), 2u);
  const auto& read = parcels.rulesByDataset.at(u"Roads")[0];
  // Touches with a capital isn't recognised, so the relation stays 0 and the rule is accepted all
  // the same.
  EXPECT_EQ(read.relation, 0) << "relation words are matched exactly";
  EXPECT_EQ(read.unitCode, qeltMeters);
  // The unit is turned into metres and a factor, while the tolerance keeps the number as written:
  // 10 US survey feet stand as 10 with 0.3048006096, together about 3.048 metres.
  EXPECT_DOUBLE_EQ(read.unitFactor, 0.3048006096);
  EXPECT_DOUBLE_EQ(read.tolerance, 10);
  EXPECT_EQ(parcels.rulesByDataset.at(u"Roads")[1].relation, 0);
  EXPECT_EQ(parcels.ruleIdsByDataset.at(u"Roads").size(), 2u);
  EXPECT_EQ(check.RuleGroups()[1].key, u"Rivers") << "a rule of nodes compares its own dataset";
  // The nodes rule has no spatialrelation parameter, so the 4 follows from its type.
  EXPECT_EQ(check.RuleGroups()[1].rulesByDataset.at(u"Rivers")[0].relation, 4);

  EXPECT_FALSE(check.AddRule(u"", relation.Get()));
  EXPECT_FALSE(check.AddRule(u"Roads", nullptr));
}

// Varies the lower limit alone and keeps the other parameters valid, so a refusal can come from
// nothing else.
TEST(FeatureOnFeatureRules, RefuseIntersectionCountLimitsThatAreNoWholeNumbers) {
  const auto withLower = [](TextView lower) {
    return MakeQualityRule(u"Count", {{u"VettorRuleType", Variant(u"28")},
                                      {u"featurestocompare", Variant(u"Parcels")},
                                      {u"evaluationgoal", Variant(u"is equal to")},
                                      {u"intersectioncountvaluelimit", Variant(u"2")},
                                      {u"intersectioncountupperlimit", Variant(u"-4")},
                                      {u"intersectioncountlowerlimit", Variant(lower)}});
  };
  // A leading space, a decimal point, a letter, and 2147483648, which is one more than a signed
  // 32-bit integer holds. Each gets a fresh check, so the empty group list speaks for that value
  // alone.
  for (const TextView bad : {u" 3", u"3.0", u"x", u"2147483648"}) {
    VettorFeatureOnFeatureCheck check;
    LoggedMessages log;
    EXPECT_FALSE(check.AddRule(u"Roads", withLower(bad).Get())) << ToUtf8(bad);
    EXPECT_TRUE(check.RuleGroups().empty());
    EXPECT_FALSE(log.messages.empty()) << "the refusal is logged";
  }
  VettorFeatureOnFeatureCheck check;
  // A sign is allowed: +3 is read as 3, and the upper limit of -4 keeps its minus. This has to be
  // an ASSERT, since the next line takes the first group by index.
  ASSERT_TRUE(check.AddRule(u"Roads", withLower(u"+3").Get()));
  const auto& rule = check.RuleGroups()[0].rulesByDataset.at(u"Roads")[0];
  EXPECT_EQ(rule.intersectionCountLowerLimit, 3);
  EXPECT_EQ(rule.intersectionCountUpperLimit, -4);
  EXPECT_EQ(rule.intersectionCountValueLimit, 2);
  EXPECT_EQ(rule.relation, 1);
  EXPECT_EQ(check.KindsText(), u"") << "the count has no kind name";
}

TEST(FeatureOnFeatureRules, QualifyEachComparisonOfTwoFieldsWhateverItsSpacing) {
  // The left name of a comparison gets a. and the right one b., with the spacing and case of the
  // clause kept. PARCEL_ID = ID2 AND ID = ID guards against replacing by plain text search, which
  // would also hit the ID inside PARCEL_ID and ID2. A field compared with a number or with text in
  // single quotes stays as it is, and so does a comparison written inside such text.
  const struct {
    const char16_t* clause;
    const char16_t* qualified;
  } cases[] = {
      {u"POP > MAX_POP", u"a.POP > b.MAX_POP"},
      {u"POP>MAX_POP", u"a.POP>b.MAX_POP"},
      {u"KEY=KEY", u"a.KEY=b.KEY"},
      {u"PARCEL_ID = ID2 AND ID = ID", u"a.PARCEL_ID = b.ID2 AND a.ID = b.ID"},
      {u"pop  <>  Pop OR NAME = 'POP <> POP'", u"a.pop  <>  b.Pop OR NAME = 'POP <> POP'"},
      {u"KIND = KIND AND POP > 5", u"a.KIND = b.KIND AND POP > 5"},
      // Names in double quotes are names; a quoted name is qualified outside its quotes.
      {u"\"Kind\" = \"Kind\"", u"a.\"Kind\" = b.\"Kind\""},
      {u"Kind<>\"kind\" OR 'Kind' = Kind", u"a.Kind<>b.\"kind\" OR 'Kind' = Kind"},
  };
  for (const auto& [clause, qualified] : cases) {
    // Extraction has to run first on the same clause, because qualifying works from the
    // comparisons it found. The list is made anew for each case so that none carry over.
    std::vector<QueryBuilderClause> comparisons;
    ASSERT_OK(VettorUtilities::ExtractWhereClauseComparisons(clause, comparisons));
    String text = clause;
    ASSERT_OK(VettorFeatureOnFeatureCheck::QualifyAttributeComparisonClause(text, comparisons));
    EXPECT_EQ(text, String(qualified)) << ToUtf8(clause);
  }
}

// A pair holds an object id, its GlobalID and the related object id. Of 1 to 2, 2 to 1 and a
// second 1 to 2, the first alone is kept; 3 related to itself has no reverse and stays at this
// step.
TEST(FeatureOnFeatureRules, KeepOnePairOfTwoThatRelateTheSameFeatures) {
  const GUID g1{1}, g2{2}, g3{3};
  EXPECT_EQ(VettorFeatureOnFeatureCheck::RemoveReversedPairs(
                {{1, g1, 2}, {2, g2, 1}, {1, g1, 2}, {3, g3, 3}}),
            (Pairs{{1, g1, 2}, {3, g3, 3}}));
  EXPECT_TRUE(VettorFeatureOnFeatureCheck::RemoveReversedPairs({}).empty());
}

TEST(FeatureOnFeatureRules, ReportARelatedFeatureEvenWithoutAShapeOfItsFailure) {
  const auto line = [](uint64_t objectId, uint64_t classId, double y) {
    auto shape = std::make_shared<Frondel::Polyline>();
    shape->start_path(0, y);
    shape->line_to(10, y);
    return VettorFeature(objectId, classId, GUID{static_cast<uint32_t>(objectId)},
                         qeltGeometryPolyline, VettorUtilities::GetByteDataFromGeometry(shape),
                         VettorEnvelope(0, y, 10, y));
  };
  // A road whose shape can't be read, related to a parcel; and a road related only to itself.
  VettorFeatureCollection roads, parcels;
  const VettorFeature shapeless(1, 5, GUID{1}, qeltGeometryPolyline, nullptr,
                                VettorEnvelope(0, 0, 10, 0));
  const VettorFeature alone = line(2, 5, 20);
  roads.AddFeature(&shapeless);
  roads.AddFeature(&alone);
  roads.spatialReference = MakeSpatialReference(3857);
  const VettorFeature parcel = line(3, 6, 0);
  parcels.AddFeature(&parcel);
  // The same road stands on the compared side too, so that the pair from 2 to 2 finds its partner
  // there and is a true relation of a feature to itself.
  parcels.AddFeature(&alone);

  VettorFeatureOnFeatureRule rule;
  rule.ruleType = qeltVettorSpatialRelation;
  rule.relation = qeltSpatialRelIntersects;
  rule.ruleId = 7;
  rule.errorNumber = 3;
  rule.errorMessage = u"Related";
  // Reads as class 5, objects 1 and 2, each selected by rule 7. Both roads have to be listed for
  // the rule to judge them.
  const VettorRuleIndex primaryIndex{{5, {{1, {7}}, {2, {7}}}}};
  const VettorSpatialJoinConfig settings = VettorFeatureOnFeatureCheck::CreateSpatialJoinConfig(
      rule, roads.spatialReference.Get(), roads.spatialReference.Get(), qeltGeometryPolyline,
      qeltGeometryPolyline, BString(), primaryIndex, {});
  VettorErrorResults errors;
  VettorCompositeResults composites;
  VettorPassedResults passed;
  // Calls the reporting step with pairs written by hand, so no join has to read the missing shape:
  // road 1 relates to parcel 3, and road 2 to itself.
  ASSERT_OK(VettorFeatureOnFeatureCheck::ReportErrors(
      u"Roads", roads, IndexFeaturesById(parcels), rule, settings, roads.spatialReference.Get(),
      {{1, GUID{1}, 3}, {2, GUID{2}, 2}}, {}, errors, composites, passed));

  ASSERT_EQ(errors.at(u"Roads").size(), 1u);
  const VettorErrorEntry& failed = errors.at(u"Roads").at(GUID{1});
  EXPECT_EQ(failed.objectId, 1);
  ASSERT_EQ(failed.errors.size(), 1u);
  EXPECT_FALSE(failed.errors[0].geometry) << "it fails with no shape rather than passing";
  EXPECT_EQ(failed.errors[0].ruleId, 7);
  ASSERT_EQ(passed.at(u"Roads").size(), 1u);
  // The pair from 2 to 2 must not count as a failure, or each feature of a dataset compared with
  // itself would fail by meeting itself.
  EXPECT_TRUE(passed.at(u"Roads").at(GUID{2}).ruleIds.contains(7))
      << "a road related only to itself passes";
}

TEST(FeatureOnFeatureRules, RegisterTheFiveRuleTypes) {
  VettorDataManager manager;
  // As the tests below use them, 1 finds duplicates, 3 spatial relations, 18 unnecessary
  // boundaries, 19 unnecessary nodes and 28 counts intersections. The cast pointer is only tested
  // for null, since the check it points to lasts no longer than the expression.
  for (const int32_t type : {1, 3, 18, 19, 28}) {
    EXPECT_TRUE(dynamic_cast<VettorFeatureOnFeatureCheck*>(
        VettorCheckFactory::MakeCheck(type, &manager, nullptr).get()))
        << type;
  }
}

// Runs a rule and its inverted twin over the same two roads. The first road crosses the parcel
// from side to side at y = 50, the second passes 400 metres above it, so each road fails exactly
// one rule and passes the other.
TEST_F(FeatureOnFeature, ReportsTheRoadsThatMeetAParcelWithThePointsWhereTheyMeet) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}));
  const int64_t crossing = Plant(roads_, MakeLine({{-50, 50}, {150, 50}}));
  const int64_t apart = Plant(roads_, MakeLine({{-50, 500}, {150, 500}}));
  const auto intersects = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                        {u"featurestocompare", Variant(u"Parcels")},
                                        {u"spatialrelation", Variant(u"intersects")}});
  const auto inverted = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                      {u"featurestocompare", Variant(u"Parcels")},
                                      {u"spatialrelation", Variant(u"intersects")},
                                      {u"invertRelation", Variant(u"true")}});
  LoggedMessages log;
  ASSERT_OK(Run({{u"Roads", intersects}, {u"Roads", inverted}}));

  EXPECT_EQ(Failing(u"Roads"), (std::vector<int64_t>{crossing, apart}));
  // The map returned here is a temporary, but its entries point into errors_, so the reference
  // stays good after it is gone.
  const auto& crossingErrors = ByObjectId(errors_, u"Roads").at(crossing)->errors;
  ASSERT_EQ(crossingErrors.size(), 1u) << "only the plain rule fails the crossing road";
  EXPECT_EQ(VerticesOf(crossingErrors[0].geometry.Get()), (Points{{-50, 50}, {150, 50}}))
      << "points of contact stand for the whole road";
  EXPECT_EQ(crossingErrors[0].message, u"Related");
  const auto& apartErrors = ByObjectId(errors_, u"Roads").at(apart)->errors;
  ASSERT_EQ(apartErrors.size(), 1u);
  EXPECT_EQ(VerticesOf(apartErrors[0].geometry.Get()), (Points{{-50, 500}, {150, 500}}))
      << "the inverted rule reports the road's own shape";
  EXPECT_EQ(Passing(u"Roads"), (std::vector<int64_t>{crossing, apart}))
      << "each passes the other rule";
  EXPECT_TRUE(log.Has(u"Feature On Feature Checks Executed."));
}

TEST_F(FeatureOnFeature, JudgesOnlyTheFeaturesThatTheRuleSelects) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}));
  // Object id 1, as the parcel's: being selected in the compared dataset says nothing of it.
  const int64_t quiet = Plant(roads_, MakeLine({{-50, 500}, {150, 500}}), u"a", 1);
  const int64_t busy = Plant(roads_, MakeLine({{-50, 600}, {150, 600}}), u"a", 9);
  // Neither road meets the parcel, so without the filter both would fail this inverted rule. Pop >
  // 5 selects only the road with 9.
  const auto inverted = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                      {u"featurestocompare", Variant(u"Parcels")},
                                      {u"spatialrelation", Variant(u"intersects")},
                                      {u"invertRelation", Variant(u"true")},
                                      {u"InputFilters", Variant(u"Pop > 5")}});
  // Both roads pass this rule. That gives the quiet road an entry among the passes, in which the
  // absence of the inverted rule's id can then be checked.
  const auto plain = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                   {u"featurestocompare", Variant(u"Parcels")},
                                   {u"spatialrelation", Variant(u"intersects")}});
  ASSERT_OK(Run({{u"Roads", inverted}, {u"Roads", plain}}));
  EXPECT_EQ(Failing(u"Roads"), (std::vector<int64_t>{busy}));
  int32_t invertedId = -1;
  inverted->get_ID(&invertedId);
  EXPECT_FALSE(ByObjectId(passed_, u"Roads").at(quiet)->ruleIds.contains(invertedId))
      << "nor is it judged by the rule that does not select it";
}

// All three roads cross the parcel, so the clause alone decides. The road is the left side and the
// parcel, wood with 5, the right: wood with 9 satisfies both halves and fails the rule, field
// breaks Kind=Kind, and wood with 2 breaks Pop > Pop.
TEST_F(FeatureOnFeature, ComparesAttributesOfBothSidesUnderTheRulesClause) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}), u"wood", 5);
  const int64_t sameKind = Plant(roads_, MakeLine({{-50, 50}, {150, 50}}), u"wood", 9);
  const int64_t otherKind = Plant(roads_, MakeLine({{-50, 60}, {150, 60}}), u"field", 9);
  const int64_t fewer = Plant(roads_, MakeLine({{-50, 70}, {150, 70}}), u"wood", 2);
  const auto kinds = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                   {u"featurestocompare", Variant(u"Parcels")},
                                   {u"spatialrelation", Variant(u"intersects")},
                                   {u"attributecomparison", Variant(u"Kind=Kind AND Pop > Pop")}});
  ASSERT_OK(Run({{u"Roads", kinds}}));
  EXPECT_EQ(Failing(u"Roads"), (std::vector<int64_t>{sameKind}));
  EXPECT_EQ(Passing(u"Roads"), (std::vector<int64_t>{otherKind, fewer}));
}

// Were the quoted names taken for text, the clause would compare a word with itself, hold for each
// pair, and make the field road fail too. That it passes shows that the values of Kind are
// compared.
TEST_F(FeatureOnFeature, ComparesNamesInDoubleQuotesAsNames) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}), u"wood");
  const int64_t sameKind = Plant(roads_, MakeLine({{-50, 50}, {150, 50}}), u"wood");
  const int64_t otherKind = Plant(roads_, MakeLine({{-50, 60}, {150, 60}}), u"field");
  const auto kinds = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                   {u"featurestocompare", Variant(u"Parcels")},
                                   {u"spatialrelation", Variant(u"intersects")},
                                   {u"attributecomparison", Variant(u"\"Kind\" = \"Kind\"")}});
  ASSERT_OK(Run({{u"Roads", kinds}}));
  EXPECT_EQ(Failing(u"Roads"), (std::vector<int64_t>{sameKind}));
  EXPECT_EQ(Passing(u"Roads"), (std::vector<int64_t>{otherKind}));
}

TEST_F(FeatureOnFeature, JoinsTheComparedRowsStagedBeyondTheSelectionToo) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}), u"wood");
  const int64_t road = Plant(roads_, MakeLine({{-50, 50}, {150, 50}}), u"wood");
  const auto kinds = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                   {u"featurestocompare", Variant(u"Parcels")},
                                   {u"spatialrelation", Variant(u"intersects")},
                                   {u"attributecomparison", Variant(u"Kind = Kind")}});
  // Run comes first because it stages the tables that the statements below copy from.
  ASSERT_OK(Run({{u"Roads", kinds}}));
  // A compared row that only the table beside the staged one holds.
  const String parcels(manager_.GetSQLiteTableName(BString(u"Parcels")).View());
  // WHERE 0 selects no rows, so this makes an empty table with the staged one's columns. IF NOT
  // EXISTS lets the statement succeed where the table is already there.
  ASSERT_OK(manager_.ExecuteSql(BString(u"CREATE TABLE IF NOT EXISTS " + parcels +
                                        u"_Extended AS SELECT * FROM " + parcels + u" WHERE 0")));
  ASSERT_OK(manager_.ExecuteSql(
      BString(u"INSERT INTO " + parcels + u"_Extended SELECT * FROM " + parcels)));
  // Moves the copied parcel to object id 99, which the staged table doesn't have; its Kind is
  // still wood.
  ASSERT_OK(manager_.ExecuteSql(BString(u"UPDATE " + parcels + u"_Extended SET objectid = 99")));
  int32_t ruleId = -1;
  kinds->get_ID(&ruleId);
  const GUID globalId{7};
  Pairs pairs{{static_cast<uint64_t>(road), globalId, 99}};
  // The pairs are filtered in place. Row 99 can be matched only through the _Extended table, so a
  // join on the staged table alone would drop the pair instead of keeping it.
  ASSERT_OK(
      check_.FilterRelationsByAttributes(u"Roads", u"Parcels", u"Kind = Kind", 3, ruleId, pairs));
  EXPECT_EQ(pairs, (Pairs{{static_cast<uint64_t>(road), globalId, 99}}));
}

// A clause that can't be read stops the whole run: Execute returns E_FAIL, nothing is filed and
// the closing message isn't logged. A compared dataset that can't be read is treated more mildly,
// as the test for Rivers shows.
TEST_F(FeatureOnFeature, EndsTheRunWhenAnAttributeClauseCannotBeRead) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}));
  Plant(roads_, MakeLine({{-50, 50}, {150, 50}}));
  const auto broken = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                    {u"featurestocompare", Variant(u"Parcels")},
                                    {u"spatialrelation", Variant(u"intersects")},
                                    {u"attributecomparison", Variant(u"Kind = = Kind")}});
  LoggedMessages log;
  EXPECT_EQ(Run({{u"Roads", broken}}), E_FAIL);
  EXPECT_TRUE(errors_.empty() && passed_.empty());
  EXPECT_FALSE(log.Has(u"Feature On Feature Checks Executed."));
}

// Equal shapes aren't enough: the two boxes at x = 20 coincide but differ in Kind, which isn't
// among the ignored attributes, so both pass. Of a true pair both members are reported, unlike
// boundaries and nodes, where one stands for the two.
TEST_F(FeatureOnFeature, ReportsDuplicatesWithTheSameAttributesOnly) {
  const int64_t first = Plant(parcels_, MakeBox({0, 0, 10, 10}), u"wood", 1);
  const int64_t twin = Plant(parcels_, MakeBox({0, 0, 10, 10}), u"wood", 1);
  const int64_t differs = Plant(parcels_, MakeBox({20, 0, 30, 10}), u"wood", 1);
  const int64_t twinOfDiffers = Plant(parcels_, MakeBox({20, 0, 30, 10}), u"field", 1);
  const int64_t alone = Plant(parcels_, MakeBox({50, 0, 60, 10}), u"wood", 1);
  const auto duplicates = Rule(parcels_, {{u"VettorRuleType", Variant(u"1")},
                                          {u"featurestocompare", Variant(u"Parcels")},
                                          {u"ignoreattributes", Variant(u"Pop,Editor")}});
  ASSERT_OK(Run({{u"Parcels", duplicates}}));
  EXPECT_EQ(Failing(u"Parcels"), (std::vector<int64_t>{first, twin}));
  EXPECT_EQ(Passing(u"Parcels"), (std::vector<int64_t>{differs, twinOfDiffers, alone}));
}

TEST_F(FeatureOnFeature, ReportsDuplicatesWithCurvesToo) {
  // A parcel whose top bulges in an arc.
  auto curved = std::make_shared<Frondel::Polygon>();
  curved->start_path(0, 0);
  curved->line_to(0, 10);
  curved->line_to(10, 10);
  curved->line_to(10, 0);
  curved->line_to(0, 0);
  // Segments count from 0, so 1 is the top edge from (0, 10) to (10, 10). The arc's point (5, 12)
  // lies 2 above the middle of that edge.
  curved->set_curve(1, Frondel::Curve::circular_arc({5, 12}));
  IGeometryPtr shape;
  ASSERT_OK(WrapKernel(qeltGeometryPolygon, *curved, nullptr, &shape));
  const int64_t first = Plant(parcels_, shape.Get());
  const int64_t twin = Plant(parcels_, shape.Get());
  const int64_t box = Plant(parcels_, MakeBox({50, 0, 60, 10}));
  const auto duplicates = Rule(parcels_, {{u"VettorRuleType", Variant(u"1")},
                                          {u"featurestocompare", Variant(u"Parcels")},
                                          {u"ignoreattributes", Variant(u"Pop,Editor")}});
  ASSERT_OK(Run({{u"Parcels", duplicates}}));
  EXPECT_EQ(Failing(u"Parcels"), (std::vector<int64_t>{first, twin}));
  EXPECT_EQ(Passing(u"Parcels"), (std::vector<int64_t>{box}));
}

// West and east share the edge at x = 10 and the kind wood, so the boundary is unnecessary; it is
// filed under west alone and east passes. East and other share the edge at x = 20 but differ in
// kind. The rule names no dataset to compare, so Parcels is compared with itself.
TEST_F(FeatureOnFeature, ReportsAnUnnecessaryBoundaryOnceWithTheSharedLine) {
  const int64_t west = Plant(parcels_, MakeBox({0, 0, 10, 10}), u"wood");
  const int64_t east = Plant(parcels_, MakeBox({10, 0, 20, 10}), u"wood");
  const int64_t other = Plant(parcels_, MakeBox({20, 0, 30, 10}), u"field");
  const auto boundaries = Rule(parcels_, {{u"VettorRuleType", Variant(u"18")},
                                          {u"ignoreattributes", Variant(u"Pop,Editor")}});
  ASSERT_OK(Run({{u"Parcels", boundaries}}));
  EXPECT_EQ(Failing(u"Parcels"), (std::vector<int64_t>{west}));
  // Here the error's shape is the shared edge and not the parcel's outline.
  EXPECT_EQ(VerticesOf(ErrorShape(u"Parcels", west)), (Points{{10, 10}, {10, 0}}));
  EXPECT_EQ(Passing(u"Parcels"), (std::vector<int64_t>{east, other}));
}

// West and east meet end to end at (10, 0) with the same kind, and the failure is filed under west
// alone. East also touches other at (20, 0), but that line is of kind b, so it doesn't count as a
// second neighbour and east and west still make a pair.
TEST_F(FeatureOnFeature, ReportsAnUnnecessaryNodeOnlyWhereTwoLinesMeet) {
  const int64_t west = Plant(roads_, MakeLine({{0, 0}, {10, 0}}));
  const int64_t east = Plant(roads_, MakeLine({{10, 0}, {20, 0}}));
  const int64_t other = Plant(roads_, MakeLine({{20, 0}, {30, 0}}), u"b");
  // Three at one node: each meets two, so none of them is reported.
  const int64_t first = Plant(roads_, MakeLine({{100, 0}, {110, 0}}));
  const int64_t second = Plant(roads_, MakeLine({{110, 0}, {120, 0}}));
  const int64_t third = Plant(roads_, MakeLine({{110, 0}, {110, 10}}));
  const auto nodes = Rule(
      roads_, {{u"VettorRuleType", Variant(u"19")}, {u"ignoreattributes", Variant(u"Pop,Editor")}});
  ASSERT_OK(Run({{u"Roads", nodes}}));
  EXPECT_EQ(Failing(u"Roads"), (std::vector<int64_t>{west}));
  EXPECT_EQ(VerticesOf(ErrorShape(u"Roads", west)), (Points{{0, 0}, {10, 0}}))
      << "the whole line, not the node";
  EXPECT_EQ(Passing(u"Roads"), (std::vector<int64_t>{east, other, first, second, third}));
}

// The first road cuts parcel sides at x = 0, 100, 200 and 300, four points and so more than 2. The
// second enters at x = 0 and ends inside, one point. Counting parcels instead of points would give
// the first road 2, which isn't greater than 2, and it would pass.
TEST_F(FeatureOnFeature, CountsThePointsWhereARoadMeetsParcels) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}));
  Plant(parcels_, MakeBox({200, 0, 300, 100}));
  const int64_t throughBoth = Plant(roads_, MakeLine({{-50, 50}, {350, 50}}));
  const int64_t intoOne = Plant(roads_, MakeLine({{-50, 20}, {50, 20}}));
  const int64_t none = Plant(roads_, MakeLine({{-50, 500}, {350, 500}}));
  const auto count = Rule(roads_, {{u"VettorRuleType", Variant(u"28")},
                                   {u"featurestocompare", Variant(u"Parcels")},
                                   {u"evaluationgoal", Variant(u"is greater than")},
                                   {u"intersectioncountvaluelimit", Variant(u"2")},
                                   {u"intersectioncountupperlimit", Variant(u"0")},
                                   {u"intersectioncountlowerlimit", Variant(u"0")}});
  ASSERT_OK(Run({{u"Roads", count}}));
  EXPECT_EQ(Failing(u"Roads"), (std::vector<int64_t>{throughBoth}));
  EXPECT_EQ(VerticesOf(ErrorShape(u"Roads", throughBoth)), (Points{{-50, 50}, {350, 50}}))
      << "the whole road";
  EXPECT_EQ(Passing(u"Roads"), (std::vector<int64_t>{intoOne, none}));
}

// A member of a composite rule leaves errors_ empty: its failure goes to composites_, where the
// feature has one entry holding its shape and the ids of the member rules that failed.
TEST_F(FeatureOnFeature, RecordsACompositeRulesFailureWithTheFeaturesOwnShape) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}));
  const int64_t crossing = Plant(roads_, MakeLine({{-50, 50}, {150, 50}}));
  const auto member = Rule(roads_,
                           {{u"VettorRuleType", Variant(u"3")},
                            {u"featurestocompare", Variant(u"Parcels")},
                            {u"spatialrelation", Variant(u"crosses")}},
                           true);
  ASSERT_OK(Run({{u"Roads", member}}));
  EXPECT_TRUE(errors_.empty());
  const auto composites = ByObjectId(composites_, u"Roads");
  ASSERT_TRUE(composites.contains(crossing));
  EXPECT_EQ(VerticesOf(composites.at(crossing)->geometry.Get()), (Points{{-50, 50}, {150, 50}}));
  ASSERT_EQ(composites.at(crossing)->failures.size(), 1u);
  EXPECT_EQ(composites.at(crossing)->failures[0].failedRuleIds.size(), 1u);
}

// The workspace has no Rivers, so that group fails to load. It is added ahead of the Parcels group
// to show that the failure is logged under the group's name, the next group still runs, and
// Execute as a whole succeeds.
TEST_F(FeatureOnFeature, LogsAComparedDatasetThatCannotBeReadAndRunsTheNextGroup) {
  Plant(parcels_, MakeBox({0, 0, 100, 100}));
  const int64_t crossing = Plant(roads_, MakeLine({{-50, 50}, {150, 50}}));
  const auto missing = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                     {u"featurestocompare", Variant(u"Rivers")},
                                     {u"spatialrelation", Variant(u"intersects")}});
  const auto parcels = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                     {u"featurestocompare", Variant(u"Parcels")},
                                     {u"spatialrelation", Variant(u"intersects")}});
  LoggedMessages log;
  ASSERT_OK(Run({{u"Roads", missing}, {u"Roads", parcels}}));
  EXPECT_TRUE(log.Has(u"Error Reading reference data.. Skipping.. Rivers"));
  EXPECT_TRUE(log.Has(
      u"Error executing one or more of the following checks (Feature On Feature) for : Rivers: "
      u"Unknown Failure"));
  EXPECT_EQ(Failing(u"Roads"), (std::vector<int64_t>{crossing}));
}

/// The same classes in degrees.
class FeatureOnFeatureInDegrees : public FeatureOnFeature {
 protected:
  // 4326 measures in degrees, so a tolerance given in metres has to be converted before it can be
  // set against the coordinates.
  FeatureOnFeatureInDegrees() : FeatureOnFeature(4326) {}
};

// Ten metres are roughly 0.00009 of a degree along a meridian. The near road lies 0.000045 of a
// degree from the parcel's east side and is caught; the far one lies 0.299 away and isn't. Were
// the 10 taken as degrees, both roads would fail.
TEST_F(FeatureOnFeatureInDegrees, MeasuresATolerancesMetresInDegrees) {
  Plant(parcels_, MakeBox({10, 50, 10.001, 50.001}));
  // About 5 metres east of the parcel, and a third of a degree.
  const int64_t near = Plant(roads_, MakeLine({{10.001045, 50}, {10.001045, 50.001}}));
  const int64_t far = Plant(roads_, MakeLine({{10.3, 50}, {10.3, 50.001}}));
  const auto within = Rule(roads_, {{u"VettorRuleType", Variant(u"3")},
                                    {u"featurestocompare", Variant(u"Parcels")},
                                    {u"spatialrelation", Variant(u"intersects")},
                                    {u"tolerance", Variant(u"10")},
                                    {u"unit", Variant(u"meter")}});
  ASSERT_OK(Run({{u"Roads", within}}));
  EXPECT_EQ(Failing(u"Roads"), (std::vector<int64_t>{near}));
  EXPECT_EQ(Passing(u"Roads"), (std::vector<int64_t>{far}));
}

}  // namespace
}  // namespace morvath
