/*
 * Runs the Z difference check on two feature classes, Roads and Bridges, and compares which roads
 * fail and which pass each rule. A test makes its rules, plants its lines and calls Run, which
 * hands both classes and the kept rules to the check and collects the results in the fixture's
 * maps. Failed and Passed then turn those maps, keyed by global id, into object ids by rule.
 * Expected object ids count up from 1 in the order of planting, so a line planted between others
 * shifts the numbers. The grouping test at the end needs no workspace and calls the check's static
 * method directly.
 */
#include "morvath/quality/checks/different_z_check.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/quality_checks.h"
#include "support/quality_parameters.h"

namespace morvath {
namespace {

using Line = std::vector<Frondel::Vertex>;

/// Roads and bridges, lines with Z in metres (Z tolerance 0.001).
class DifferentZCheck : public testing::Test {
 protected:
  // The loop writes through pointers to roads_ and bridges_, which are already constructed when
  // the body runs. GoogleTest's ASSERT macros can't be used in a constructor, so a failed step is
  // reported and the rest still runs.
  DifferentZCheck() {
    for (auto [name, target] : {std::pair{u"Roads", &roads_}, std::pair{u"Bridges", &bridges_}}) {
      EXPECT_OK(workspace_.Features()->CreateFeatureClass(
          name,
          MakeFields({MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
                      MakeField(u"Editor", qeltFieldTypeString, {.length = 255}),
                      MakeGeometryField(u"Shape", qeltGeometryPolyline, MakeSpatialReference(3857),
                                        true)}),
          nullptr, nullptr, qeltFTSimple, u"Shape", {}, target));
      EXPECT_OK(IClassSchemaEdit4Ptr(*target)->put_EditorFieldName(u"Editor"));
    }
  }

  // Files a rule in two places: on the Roads class, which sets the id returned here, and in
  // rules_, from which Run later gives it to the check. A rule made after Run is therefore not
  // executed. The names RuleA, RuleB and so on come from the size of rules_, so the push has to
  // follow the naming. The reference is spelled bridges although the class is Bridges, which makes
  // the tests depend on a lookup in any case.
  int32_t Rule(TextView lower, TextView upper, TextView relation = u"crosses") {
    const auto rule =
        MakeQualityRule(u"Rule" + String(1, char16_t(u'A' + rules_.size())),
                        QualityParameters(36, {{u"featurestocompare", Variant(u"bridges")},
                                               {u"spatialrelation", Variant(relation)},
                                               {u"lowertolerancebounds", Variant(lower)},
                                               {u"uppertolerancebounds", Variant(upper)},
                                               {u"unit", Variant(u"meter")}}));
    int32_t id = -1;
    EXPECT_OK(IAttributeRulesPtr(roads_)->AddAttributeRule(rule, &id)) << TakeErrorText();
    rules_.push_back(rule);
    return id;
  }
  // Needs at least one vertex, as the path starts at the front one and the loop draws from the
  // second on. Returns the object id that the tests compare with.
  static int64_t Plant(IFeatureClass* features, const Line& vertices) {
    Frondel::Polyline line;
    line.set_description({.has_z = true});
    line.start_path(vertices.front());
    for (size_t i = 1; i < vertices.size(); ++i) line.line_to(vertices[i]);
    IGeometryPtr geometry;
    EXPECT_OK(WrapKernel(qeltGeometryPolyline, line, nullptr, &geometry));
    return InsertRow(ITablePtr(features), {{u"Shape", Variant(geometry)}});
  }
  void Run() {
    const auto datasets = CreateObject<IArray>(kArrayClass);
    datasets->Add(roads_);
    datasets->Add(bridges_);
    // A failed ASSERT leaves only Run, not the test that called it, so the expectations after it
    // are still checked, against empty results.
    ASSERT_OK(manager_.Initialize(datasets, nullptr, MakeEnvelope({-1e7, -1e7, 1e7, 1e7})));
    check_.SetDataManager(&manager_);
    // The result of AddRule is not looked at, because one test files a rule that the check refuses
    // and still expects Execute to succeed.
    for (const auto& rule : rules_) check_.AddRule(u"Roads", rule.Get());
    ASSERT_OK(check_.Execute(errors_, composites_, passed_));
  }
  /// Rule id -> the roads that failed it, and those that passed it.
  std::map<int32_t, std::set<int64_t>> Failed() const {
    std::map<int32_t, std::set<int64_t>> found;
    if (!errors_.contains(u"Roads")) return found;
    for (const auto& [globalId, entry] : errors_.at(u"Roads")) {
      for (const auto& error : entry.errors) {
        EXPECT_TRUE(error.geometry);
        // A set keeps a road once for each rule, however many of its crossings were reported.
        found[error.ruleId].insert(entry.objectId);
      }
    }
    return found;
  }
  std::map<int32_t, std::set<int64_t>> Passed() const {
    std::map<int32_t, std::set<int64_t>> found;
    if (!passed_.contains(u"Roads")) return found;
    for (const auto& [globalId, entry] : passed_.at(u"Roads")) {
      for (const int32_t id : entry.ruleIds) found[id].insert(entry.objectId);
    }
    return found;
  }

  // Members are destroyed in reverse order, so the check goes before the manager it points to, and
  // the class pointers are released before the workspace.
  TempWorkspace workspace_;
  IFeatureClassPtr roads_, bridges_;
  std::vector<IGPAttributeRulePtr> rules_;
  VettorDataManager manager_;
  VettorDifferentZIntersectionCheck check_;
  VettorErrorResults errors_;
  VettorCompositeResults composites_;
  VettorPassedResults passed_;
};

TEST_F(DifferentZCheck, ReportsCrossingsWhoseZDiffersWithinTheBounds) {
  // Bounds of 0 and 0 still catch road 1, since 0.0005 lies within the Z tolerance of 0.001. The
  // step rule takes in its lower bound: road 3, exactly 1 apart, fails it.
  const int32_t level = Rule(u"0", u"0");
  const int32_t step = Rule(u"1", u"5");
  // Road 1 crosses its bridge 0.0005 apart, road 2 0.5 apart, road 3 exactly 1 apart; road 4
  // crosses nothing; road 5 crosses one bridge twice, first 0.5 apart and then 3.
  Plant(roads_, {{{0, 0}, 10}, {{10, 0}, 10}});
  Plant(roads_, {{{0, 20}, 10}, {{10, 20}, 10}});
  Plant(roads_, {{{0, 40}, 0}, {{10, 40}, 0}});
  Plant(roads_, {{{0, 60}, 0}, {{10, 60}, 0}});
  Plant(roads_, {{{0, 80}, 0}, {{10, 90}, 0}, {{20, 80}, 12}, {{30, 90}, 12}});
  Plant(bridges_, {{{5, -5}, 10.0005}, {{5, 5}, 10.0005}});
  Plant(bridges_, {{{5, 15}, 10.5}, {{5, 25}, 10.5}});
  Plant(bridges_, {{{5, 35}, 1}, {{5, 45}, 1}});
  // Bridge 4 rises 0.25 per unit of x from -0.75. Road 5 meets it at x = 5, where the bridge is at
  // 0.5 and the road at 0, and at x = 15, where the bridge is at 3 and the road at 6. One crossing
  // within 1 to 5 is enough to fail the road.
  Plant(bridges_, {{{0, 85}, -0.75}, {{20, 85}, 4.25}});
  LoggedMessages log;
  Run();
  EXPECT_EQ(Failed(), (std::map<int32_t, std::set<int64_t>>{{level, {1}}, {step, {3, 5}}}));
  EXPECT_EQ(Passed(), (std::map<int32_t, std::set<int64_t>>{{level, {2, 3, 5}}, {step, {1, 2}}}))
      << "road 4 crosses nothing and is neither";
  // Entries are kept per road and not per rule: roads 1, 3 and 5.
  EXPECT_EQ(errors_.at(u"Roads").size(), 3u);
  EXPECT_TRUE(log.Has(u"Reading reference feature class..bridges"));
  EXPECT_TRUE(log.Has(u"Different Z Intersection Checks Executed."));
}

TEST_F(DifferentZCheck, FollowACurvedLineAlongItsCurve) {
  const int32_t level = Rule(u"0", u"0");
  // Road 1 is half a circle over (5, 5), which bridge 1 crosses 0.0005 apart; its chord meets no
  // bridge. Road 2 is straight and crosses bridge 2 6 apart.
  Frondel::Polyline arc;
  arc.set_description({.has_z = true});
  arc.start_path(Frondel::Vertex{{0, 0}, 10});
  arc.line_to(Frondel::Vertex{{10, 0}, 10});
  // Plant draws straight segments only, so this road is built by hand. The arc from (0, 0) to (10,
  // 0) has its top at (5, 5), inside bridge 1, which runs from y = 3 to y = 9. Its chord at y = 0
  // would miss that bridge, and the road would then be in neither result.
  arc.set_curve(0, Frondel::Curve::circular_arc({5, 5}));
  IGeometryPtr curved;
  ASSERT_OK(WrapKernel(qeltGeometryPolyline, arc, nullptr, &curved));
  InsertRow(ITablePtr(roads_), {{u"Shape", Variant(curved)}});
  Plant(roads_, {{{0, 20}, 0}, {{10, 20}, 0}});
  Plant(bridges_, {{{5, 3}, 10.0005}, {{5, 9}, 10.0005}});
  Plant(bridges_, {{{5, 15}, 6}, {{5, 25}, 6}});
  Run();
  EXPECT_EQ(Failed(), (std::map<int32_t, std::set<int64_t>>{{level, {1}}}));
  EXPECT_EQ(Passed(), (std::map<int32_t, std::set<int64_t>>{{level, {2}}}));
}

TEST_F(DifferentZCheck, ARelationOfNoKindFailsTheRuleAndABadBoundIsRefused) {
  Rule(u"0", u"1", u"intersects");
  Rule(u"ten", u"1");
  // The lines cross at equal Z, within the bounds 0 and 1, so the first rule would report the road
  // if its relation were a usable one.
  Plant(roads_, {{{0, 0}, 10}, {{10, 0}, 10}});
  Plant(bridges_, {{{5, -5}, 10}, {{5, 5}, 10}});
  LoggedMessages log;
  Run();
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(passed_.empty());
  EXPECT_TRUE(
      log.Has(u"Error executing Different Z Intersection check for : bridges : Roads : "
              u"Error finding spatial relationships."));
  int32_t bad = -1;
  rules_[1]->get_ID(&bad);
  EXPECT_TRUE(
      log.Has(Format(u"The Different Z Intersection rule %d can't be read: "
                     u"lowertolerancebounds is no number. Rule will be skipped",
                     bad)));
  ASSERT_EQ(check_.Groups().size(), 1u);
  // Both rules name the same reference and dataset, so a bad rule that had been filed would make
  // this count 2.
  EXPECT_EQ(check_.Groups()[0].second[0].second.size(), 1u) << "nothing filed for the bad rule";
}

TEST(DifferentZRules, ShareAGroupPerReferenceDatasetInAnyCase) {
  VettorDifferentZIntersectionCheck::Grouping grouping;
  VettorDifferentZRule rule;
  rule.referenceName = u"Bridges";
  VettorDifferentZIntersectionCheck::GroupRule(grouping, u"Roads", rule);
  rule.referenceName = u"BRIDGES";
  VettorDifferentZIntersectionCheck::GroupRule(grouping, u"Paths", rule);
  // The second rule for Roads joins the entry made by the first, although Paths was filed between
  // them and the reference is now spelled BRIDGES. Groups and the datasets in them stay in order
  // of first arrival, and a group keeps the first spelling of its name.
  VettorDifferentZIntersectionCheck::GroupRule(grouping, u"Roads", rule);
  rule.referenceName = u"Tunnels";
  VettorDifferentZIntersectionCheck::GroupRule(grouping, u"Roads", rule);
  ASSERT_EQ(grouping.size(), 2u);
  EXPECT_EQ(grouping[0].first, u"Bridges");
  ASSERT_EQ(grouping[0].second.size(), 2u);
  EXPECT_EQ(grouping[0].second[0].second.size(), 2u);
  EXPECT_EQ(grouping[0].second[1].first, u"Paths");
}

}  // namespace
}  // namespace morvath
