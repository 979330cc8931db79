/*
 * Tests the check that reports thin gaps (rule type 29) and thin overlaps (rule type 25) between
 * polygons. Rules are built from named text parameters and either added to a check directly, to
 * see how they are filed, or run against boxes planted in the fixture's dataset. Boxes have to be
 * planted before the run, which sorts the features into failing and passed ones, or into composite
 * entries if the rule belongs to a composite. Expected areas follow from the box coordinates.
 */
#include <gtest/gtest.h>

#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/quality/checks/relations/sliver_check.h"
#include "morvath/quality/engine/check_factory.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

using Check = VettorGapOrOverlapIsSliverCheck;
using Ids = std::vector<int64_t>;

// compared names the reference dataset. Its default equals the dataset most rules are added for,
// which makes a dataset compare with itself.
IGPAttributeRulePtr SliverRule(TextView type, TextView ratio, TextView area,
                               TextView compared = u"Parcels") {
  return MakeQualityRule(u"Sliver", {{u"VettorRuleType", Variant(type)},
                                     {u"thinnessratio", Variant(ratio)},
                                     {u"maxpolygonarea", Variant(area)},
                                     {u"areaunit", Variant(u"square-meters")},
                                     {u"featurestocompare", Variant(compared)},
                                     {u"comparefilters", Variant(u"")},
                                     {u"unread", Variant(u"")}});
}

TEST(SliverRules, NameTheTypesOnceAndFileRulesByReferenceDataset) {
  Check check;
  const auto gaps = SliverRule(u"29", u"0.1", u"0");
  const auto overlaps = SliverRule(u"25", u"0.2", u"5", u"PARCELS");
  const auto other = SliverRule(u"25", u"0.2", u"5", u"Lakes");
  EXPECT_TRUE(check.AddRule(u"Parcels", gaps.Get()));
  EXPECT_TRUE(check.AddRule(u"parcels", overlaps.Get()));
  EXPECT_TRUE(check.AddRule(u"Parcels", other.Get()));
  // Three rules of two types give two names, since a type is named once however many rules use it.
  EXPECT_EQ(check.CheckNames(), u"Polygon Gap Is Sliver,Polygon Overlap Is Sliver");
  // Reference names are matched without regard to case: Parcels and PARCELS share an entry that
  // keeps the first spelling. The names of the checked datasets inside an entry do keep their
  // case, so Parcels and parcels stay apart.
  ASSERT_EQ(check.ReferenceEntries().size(), 2u);
  const auto& first = check.ReferenceEntries()[0];
  EXPECT_EQ(first.referenceDatasetName, u"Parcels");
  EXPECT_EQ(first.rulesByDataset.size(), 2u) << "Parcels and parcels";
  EXPECT_DOUBLE_EQ(first.rulesByDataset.at(u"parcels")[0].thinnessRatio, 0.2);
  EXPECT_DOUBLE_EQ(first.rulesByDataset.at(u"parcels")[0].maximumPolygonArea, 5);
  EXPECT_TRUE(first.rulesByDataset.at(u"parcels")[0].areaUnit);
  EXPECT_EQ(check.ReferenceEntries()[1].referenceDatasetName, u"Lakes");

  // Parameters arrive as text, so a ratio such as "thin" is only found out when it is read.
  // AddRule must then return false, log a message and leave no half-filed entry.
  for (const auto& [ratio, area] : {std::pair<TextView, TextView>{u"thin", u"0"}, {u"0.1", u""}}) {
    LoggedMessages log;
    Check refusing;
    EXPECT_FALSE(refusing.AddRule(u"Parcels", SliverRule(u"25", ratio, area).Get()));
    EXPECT_TRUE(refusing.ReferenceEntries().empty());
    EXPECT_FALSE(log.messages.empty());
  }

  VettorDataManager manager;
  // Both rule types have to lead to the same class; the cast gives null for any other.
  for (const int32_t type : {25, 29}) {
    EXPECT_TRUE(dynamic_cast<Check*>(VettorCheckFactory::MakeCheck(type, &manager, nullptr).get()));
  }
}

/// Parcels compared with themselves.
class Slivers : public CheckFixture {
 protected:
  Slivers() : CheckFixture(qeltGeometryPolygon, u"Parcels") {}

  // The tests compare this list in order, so the expected ids must be ascending.
  std::vector<int64_t> Passed() {
    std::vector<int64_t> ids;
    for (const auto& [id, entry] : ByObjectId(passed_)) ids.push_back(id);
    return ids;
  }

  static double AreaOf(IGeometry* geometry) {
    double area = 0;
    IAreaPtr(geometry)->get_Area(&area);
    return area;
  }
};

// West and east overlap by 0.5 x 100, area 50 and perimeter 201, so thinness is 4π * 50 / 201² or
// about 0.016, below 0.1. The wide pair overlaps by 50 x 100 with thinness of about 0.70 and
// passes. The maximum area of 0 sets no limit.
TEST_F(Slivers, ChargeTheThinOverlapsOfAClusterToItsFirstFeature) {
  const int64_t west = Plant(MakeBox({0, 0, 100, 100}));
  const int64_t east = Plant(MakeBox({99.5, 0, 200, 100}));
  const int64_t wide = Plant(MakeBox({300, 0, 400, 100}));
  const int64_t wideToo = Plant(MakeBox({350, 0, 450, 100}));
  const int64_t alone = Plant(MakeBox({600, 0, 700, 100}));
  const auto failing = RunAlone<Check>({{u"VettorRuleType", Variant(u"25")},
                                        {u"thinnessratio", Variant(u"0.1")},
                                        {u"maxpolygonarea", Variant(u"0")},
                                        {u"areaunit", Variant(u"square-meters")},
                                        {u"featurestocompare", Variant(u"Parcels")},
                                        {u"comparefilters", Variant(u"")},
                                        {u"unread", Variant(u"")}});
  ASSERT_EQ(failing.size(), 1u);
  const int64_t charged = failing.begin()->first;
  // Either partner may come first in the cluster, so the test accepts both and expects the other
  // one among the passed.
  EXPECT_TRUE(charged == west || charged == east);
  EXPECT_NEAR(AreaOf(failing.begin()->second.Get()), 50, 1e-6) << "the strip";
  Ids others{wide, wideToo, alone};
  others.insert(others.begin(), charged == west ? east : west);
  std::ranges::sort(others);
  EXPECT_EQ(Passed(), others);
}

// The strip between x = 100 and 100.5 is a gap only because top and bottom close its ends. All
// four boxes border it, so each gets a failure with the whole gap of area 50, where an overlap is
// charged to one feature.
TEST_F(Slivers, ChargeAThinGapToEachFeatureThatTouchesIt) {
  const int64_t west = Plant(MakeBox({0, 0, 100, 100}));
  const int64_t east = Plant(MakeBox({100.5, 0, 200, 100}));
  const int64_t top = Plant(MakeBox({0, 100, 200, 150}));
  const int64_t bottom = Plant(MakeBox({0, -50, 200, 0}));
  const int64_t alone = Plant(MakeBox({600, 0, 700, 100}));
  // The order matters: the variations below change the ratio at index 1 and the area limit at
  // index 2.
  const std::vector<NamedValue> parameters{{u"VettorRuleType", Variant(u"29")},
                                           {u"thinnessratio", Variant(u"0.1")},
                                           {u"maxpolygonarea", Variant(u"0")},
                                           {u"areaunit", Variant(u"square-meters")},
                                           {u"featurestocompare", Variant(u"Parcels")},
                                           {u"comparefilters", Variant(u"")},
                                           {u"unread", Variant(u"")}};
  const auto failing = RunAlone<Check>(parameters);
  ASSERT_EQ(failing.size(), 4u);
  for (const int64_t id : {west, east, top, bottom}) {
    ASSERT_TRUE(failing.contains(id)) << id;
    EXPECT_NEAR(AreaOf(failing.at(id).Get()), 50, 1e-6);
  }
  EXPECT_EQ(Passed(), (Ids{alone}));

  auto limited = parameters;
  limited[2].second = Variant(u"10");
  EXPECT_TRUE(RunAlone<Check>(limited).empty()) << "a gap of 50 square metres is above the limit";
  // The gap's thinness of about 0.016 is above 0.001, so it no longer counts as a sliver.
  auto rounder = parameters;
  rounder[1].second = Variant(u"0.001");
  EXPECT_TRUE(RunAlone<Check>(rounder).empty()) << "the gap is not that thin";
}

TEST_F(Slivers, RecordACompositeMembersSliverWithTheFeaturesOwnShape) {
  const int64_t west = Plant(MakeBox({0, 0, 100, 100}));
  const int64_t east = Plant(MakeBox({99.5, 0, 200, 100}));
  // The composite parameters redirect the result: the returned map stays empty and the failure
  // lands in composites_.
  EXPECT_TRUE(RunAlone<Check>({{u"VettorRuleType", Variant(u"25")},
                               {u"thinnessratio", Variant(u"0.1")},
                               {u"maxpolygonarea", Variant(u"0")},
                               {u"areaunit", Variant(u"square-meters")},
                               {u"featurestocompare", Variant(u"Parcels")},
                               {u"comparefilters", Variant(u"")},
                               {u"unread", Variant(u"")},
                               {u"iscompositerule", Variant(u"true")},
                               {u"compositeruleid", Variant(u"-1")},
                               {u"compositerulename", Variant(u"Thin")}})
                  .empty())
      << "a member of a composite rule files no error of its own";
  const auto composites = ByObjectId(composites_);
  ASSERT_EQ(composites.size(), 1u);
  const auto& [charged, entry] = *composites.begin();
  EXPECT_TRUE(charged == west || charged == east);
  // West measures 100 x 100 and east 100.5 x 100, so the expected area depends on which one was
  // charged. The strip would give 50.
  EXPECT_NEAR(AreaOf(entry->geometry.Get()), charged == west ? 10000 : 10050, 1e-6)
      << "the whole parcel, not the strip";
  ASSERT_EQ(entry->failures.size(), 1u);
  EXPECT_EQ(entry->failures[0].failedRuleIds.size(), 1u);
}

// No Lakes dataset is planted. AddRule still accepts the rule, because the reference is read only
// in Execute, which must stop with E_FAIL before it logs that the check finished.
TEST_F(Slivers, ReturnTheFailureOfAReferenceReadAfterLoggingIt) {
  Plant(MakeBox({0, 0, 100, 100}));
  const auto rule = SliverRule(u"25", u"0.1", u"0", u"Lakes");
  AddRule(rule);
  Stage();
  Check check;
  check.SetDataManager(&manager_);
  ASSERT_TRUE(check.AddRule(DatasetName(), rule.Get()));
  LoggedMessages log;
  EXPECT_EQ(check.Execute(errors_, composites_, passed_), E_FAIL);
  EXPECT_TRUE(log.Has(u"Failed to read feature class..Lakes"));
  EXPECT_FALSE(log.Has(u"Finished executing Polygon Overlap Is Sliver Checks"));
}

}  // namespace
}  // namespace morvath
