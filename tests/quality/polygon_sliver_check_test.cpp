/*
 * Runs the polygon sliver check with its two kinds of rules: slivers, judged by thinness and area,
 * and polygons with holes. SliverRule and HolesRule build the parameters, and RunAlone runs a rule
 * over the polygons planted so far and answers the failing ids with their error shapes, which
 * Failing reduces to ids. The last two tests turn to the logged texts, which name the kinds of the
 * rules filed.
 */
#include <gtest/gtest.h>

#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/quality/checks/closes_on_self_check.h"
#include "morvath/quality/checks/polygon_sliver_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

// The numbers are passed as text, so a test can also give one that can't be read, such as thin.
std::vector<NamedValue> SliverRule(TextView ratio, TextView maximum,
                                   TextView unit = u"square-meters") {
  return {{u"VettorRuleType", Variant(u"24")},
          {u"thinnessratio", Variant(ratio)},
          {u"maxpolygonarea", Variant(maximum)},
          {u"areaunit", Variant(unit)},
          {u"unused", Variant(u"x")}};
}

std::vector<NamedValue> HolesRule() {
  return {{u"VettorRuleType", Variant(u"37")}, {u"unused", Variant(u"x")}};
}

double AreaOf(IGeometry* geometry) {
  double area = 0;
  EXPECT_OK(IAreaPtr(geometry)->get_Area(&area));
  return area;
}

class SliverRuns : public CheckFixture {
 protected:
  SliverRuns() : CheckFixture(qeltGeometryPolygon, u"Parcels") {}

  std::set<int64_t> Failing(const std::vector<NamedValue>& parameters) {
    std::set<int64_t> failing;
    for (const auto& [id, geometry] : RunAlone<VettorPolygonSliverCheck>(parameters)) {
      failing.insert(id);
    }
    return failing;
  }
};

TEST_F(SliverRuns, FindPolygonsThinnerAndSmallerThanTheRuleSays) {
  // Thinness is 4π times the area over the squared perimeter, here 4π / 16 or about 0.785, which
  // lies between the ratios 0.7 and 0.8 used below.
  const int64_t square = Plant(MakeBox({0, 0, 1, 1}));  // thinness π/4
  // An area of 5 and a perimeter of 200.1 give a thinness of about 0.0016.
  const int64_t strip = Plant(MakeBox({10, 0, 110, 0.05}));
  const int64_t longer = Plant(MakeBox({10, 10, 210, 10.06}));  // thin, but an area of 12
  using Ids = std::set<int64_t>;
  // A maximum of 0 sets no limit: longer is found in spite of its area of 12.
  EXPECT_EQ(Failing(SliverRule(u"0.8", u"0")), (Ids{square, strip, longer}));
  EXPECT_EQ(Failing(SliverRule(u"0.7", u"0")), (Ids{strip, longer}));
  EXPECT_EQ(Failing(SliverRule(u"1.2", u"0")), Ids{}) << "a ratio above 1 finds none";
  const auto found = RunAlone<VettorPolygonSliverCheck>(SliverRule(u"0.3", u"10"));
  EXPECT_EQ(found.size(), 1u);
  ASSERT_TRUE(found.contains(strip));
  EXPECT_NEAR(AreaOf(found.at(strip)), 5, 1e-6) << "the error shape is the polygon";
  // 0.001 hectares are 10 square metres, which lies between the 5 of strip and the 12 of longer.
  EXPECT_EQ(Failing(SliverRule(u"0.3", u"0.001", u"hectares")), (Ids{strip}))
      << "ten square metres in hectares";
}

TEST_F(SliverRuns, FindPolygonsWithHolesAndShowTheHoles) {
  const int64_t holed = Plant(MakePolygonOfRings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                                                  {{1, 1}, {3, 1}, {3, 3}, {1, 3}},
                                                  {{5, 5}, {8, 5}, {8, 8}, {5, 8}}}));
  // Two separate outer rings, to show that a second ring does not by itself make a hole.
  const int64_t twoParts = Plant(MakePolygonOfRings(
      {{{20, 0}, {20, 5}, {25, 5}, {25, 0}}, {{30, 0}, {30, 5}, {35, 5}, {35, 0}}}));
  const auto found = RunAlone<VettorPolygonSliverCheck>(HolesRule());
  ASSERT_EQ(found.size(), 1u);
  ASSERT_TRUE(found.contains(holed));
  EXPECT_TRUE(ByObjectId(passed_).contains(twoParts));
  const IGeometryPtr& holes = found.at(holed);
  // The holes measure 2 by 2 and 3 by 3. An extent that starts at x 1 and ends at y 8 leaves out
  // the outer ring, which runs from 0 to 10.
  EXPECT_NEAR(AreaOf(holes), 4 + 9, 1e-6) << "the two holes as areas";
  const WKSEnvelope extent = ExtentOf(holes);
  EXPECT_EQ(extent.XMin, 1);
  EXPECT_EQ(extent.YMax, 8);
  ISpatialReferencePtr reference;
  ASSERT_OK(holes->get_SpatialReference(&reference));
  EXPECT_TRUE(reference);
}

TEST_F(SliverRuns, NameBothKindsInTheTextsAndSkipADatasetWithASettingThatIsNoNumber) {
  const int64_t square = Plant(MakeBox({0, 0, 1, 1}));
  const auto sliver = MakeQualityRule(u"Sliver", SliverRule(u"0.8", u"0"));
  // The square's 0.785 is under 0.8 but not under 0.1, and it has no holes, so it fails the first
  // rule and passes the other two.
  const auto again = MakeQualityRule(u"Again", SliverRule(u"0.1", u"0"));
  const auto holes = MakeQualityRule(u"Holes", HolesRule());
  AddRule(sliver);
  AddRule(again);
  AddRule(holes);
  Stage();
  {
    VettorPolygonSliverCheck check;
    LoggedMessages log;
    Run(check, {sliver, again, holes});
    // Two sliver rules are filed, yet their kind is named once.
    EXPECT_EQ(check.DisplayName(), u"Polygon Sliver, Find Polygons with Holes");
    EXPECT_TRUE(log.Has(u"Polygon Sliver, Find Polygons with Holes Checks Executed"));
    EXPECT_EQ(ByObjectId(errors_).at(square)->errors.size(), 1u);
    EXPECT_EQ(ByObjectId(passed_).at(square)->ruleIds.size(), 2u) << "the second and the third";
  }
  // Stays in place for both runs that follow, so the count of 2 at the end means one failure from
  // each.
  LoggedMessages log;
  EXPECT_TRUE(Failing(SliverRule(u"thin", u"0")).empty());
  EXPECT_TRUE(log.Has(u"Failed Polygon Sliver Checks for Feature Class Parcels."));
  EXPECT_TRUE(Failing(SliverRule(u"0.8", u"5", u"acres of nothing")).empty())
      << "a maximum area in no unit";
  EXPECT_EQ(std::ranges::count(log.messages,
                               String(u"Failed Polygon Sliver Checks for Feature Class Parcels.")),
            2);
}

TEST(PolygonSlivers, NameNoKindInTheTextsBeforeARuleIsFiled) {
  // Like the closes-on-self check, whose texts name the kinds of its rules too.
  VettorPolygonSliverCheck slivers;
  VettorPolylineOrPathClosesOnSelfCheck closing;
  // With no rule filed there are no kinds to name, so the expected texts begin with the space that
  // would follow them.
  const std::pair<VettorBaseCheck*, const char16_t*> cases[] = {{&slivers, u" Checks Executed"},
                                                                {&closing, u" Checks Executed."}};
  for (const auto& [check, closingText] : cases) {
    VettorErrorResults errors;
    VettorCompositeResults composites;
    VettorPassedResults passed;
    LoggedMessages log;
    ASSERT_OK(check->Execute(errors, composites, passed));
    EXPECT_TRUE(log.Has(closingText)) << ToUtf8(closingText);
  }
}

}  // namespace
}  // namespace morvath
