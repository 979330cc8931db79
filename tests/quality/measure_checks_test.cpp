/*
 * Tests the polyline length rule and the polygon area and perimeter rule on small shapes whose
 * sizes are easy to work out. Each test plants features, builds a rule as a list of named text
 * values, runs it by itself and looks at which feature IDs come back and with what error shape. A
 * feature is reported when its measure meets the goal, so a rule of less than 5 reports the short
 * lines. Rules on parts or segments report just the pieces that meet the goal, not the whole
 * shape.
 */
#include <gtest/gtest.h>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/measure_checks.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

// Limits are passed as text. One-sided goals use value, and the between goal uses lower and upper;
// note that lower comes first in the arguments but last in the list.
std::vector<NamedValue> LengthRule(TextView geometry, TextView goal, TextView value,
                                   TextView unit = u"meter", TextView lower = u"0",
                                   TextView upper = u"0") {
  return {{u"VettorRuleType", Variant(u"15")},
          {u"polylineevaluationgeometry", Variant(geometry)},
          {u"evaluationgoal", Variant(goal)},
          {u"polylineevaluationvaluelimit", Variant(value)},
          {u"polylineevaluationupperlimit", Variant(upper)},
          {u"polylineevaluationlowerlimit", Variant(lower)},
          {u"unit", Variant(unit)},
          {u"unused", Variant(u"x")}};
}

// The units are fixed, so limits are in metres for perimeters and edges and in square metres for
// areas.
std::vector<NamedValue> AreaRule(TextView type, TextView geometry, TextView goal, TextView value,
                                 TextView lower = u"0", TextView upper = u"0") {
  return {{u"VettorRuleType", Variant(u"13")},
          {u"polygonevaluationtype", Variant(type)},
          {u"polygonevaluationgeometry", Variant(geometry)},
          {u"evaluationgoal", Variant(goal)},
          {u"polygonevaluationvaluelimit", Variant(value)},
          {u"polygonevaluationupperlimit", Variant(upper)},
          {u"polygonevaluationlowerlimit", Variant(lower)},
          {u"unit", Variant(u"meter")},
          {u"areaunit", Variant(u"square-meters")},
          {u"unused", Variant(u"x")}};
}

/// Runs each rule on its own over the planted features; the error shape of each failing feature.
template <class Check>
class MeasureRuns : public CheckFixture {
 protected:
  using CheckFixture::CheckFixture;

  // A feature that passed has no entry. Test with count before using the index operator, which
  // would add a null shape for a missing ID; at throws instead.
  std::map<int64_t, IGeometryPtr> Failing(const std::vector<NamedValue>& parameters) {
    return RunAlone<Check>(parameters);
  }
};

class LengthRuns : public MeasureRuns<VettorEvaluatePolylineLengthCheck> {};

TEST_F(LengthRuns, MeasureWholeLinesPathsAndSegments) {
  const int64_t three = Plant(MakeLine({{0, 0}, {3, 0}}));
  const int64_t twoPaths = Plant(MakeLines({{{0, 10}, {1, 10}}, {{0, 20}, {10, 20}}}));
  const int64_t segments = Plant(MakeLine({{0, 30}, {1, 30}, {6, 30}, {7, 30}}));
  // The segments are 5 and 5 in the first path, 1 and 8 in the second. The only short one is the
  // third of the whole line but the first of its path.
  const int64_t late =
      Plant(MakeLines({{{0, 40}, {5, 40}, {10, 40}}, {{0, 50}, {1, 50}, {9, 50}}}));

  auto failing = Failing(LengthRule(u"polyline", u"is less than", u"5"));
  EXPECT_EQ(failing.size(), 1u) << "lengths 3, 11, 7 and 19";
  ASSERT_TRUE(failing.count(three));
  EXPECT_EQ(PathsOf(failing[three].Get()), (std::vector<Points>{{{0, 0}, {3, 0}}}));
  EXPECT_FALSE(Failing(LengthRule(u"polyline", u"is less than", u"3")).count(three))
      << "a length equal to the limit is not less";
  // 0.005 kilometres is 5 metres, so the line of 3 is reported. With the unit ignored, 3 would not
  // be less than 0.005.
  EXPECT_TRUE(
      Failing(LengthRule(u"polyline", u"is less than", u"0.005", u"kilometer")).count(three));

  failing = Failing(LengthRule(u"parts", u"is less than", u"2"));
  EXPECT_EQ(PathsOf(failing.at(twoPaths).Get()), (std::vector<Points>{{{0, 10}, {1, 10}}}));

  // The line's segments are 1, 5 and 1. The two short ones do not touch and come back as separate
  // paths.
  failing = Failing(LengthRule(u"segments", u"is less than", u"2"));
  EXPECT_EQ(PathsOf(failing.at(segments).Get()),
            (std::vector<Points>{{{0, 30}, {1, 30}}, {{6, 30}, {7, 30}}}));
  EXPECT_EQ(PathsOf(failing.at(late).Get()), (std::vector<Points>{{{0, 50}, {1, 50}}}))
      << "the short segment is found by its start in the whole polyline";
  EXPECT_FALSE(failing.count(three));

  // The value limit of 0 plays no part here; the bounds are 1 and 5. The path of exactly 1 is
  // reported because the bounds are included.
  failing =
      Failing(LengthRule(u"parts", u"is between (including bounds)", u"0", u"meter", u"1", u"5"));
  EXPECT_EQ(failing.size(), 2u) << "paths of 3 and 1 are between, of 10, 7, 10 and 9 not";
  EXPECT_TRUE(failing.count(three));
  EXPECT_EQ(PathsOf(failing.at(twoPaths).Get()), (std::vector<Points>{{{0, 10}, {1, 10}}}));
}

TEST_F(LengthRuns, AbandonTheDatasetForALimitThatIsNoNumberOrAnUnknownUnit) {
  Plant(MakeLine({{0, 0}, {3, 0}}));
  // The planted line of 3 would be reported under a limit of 5 metres, so an empty result means
  // that the run was given up, not that the line passed.
  for (const auto& parameters : {LengthRule(u"polyline", u"is less than", u"five"),
                                 LengthRule(u"polyline", u"is less than", u"5", u"cubits")}) {
    LoggedMessages log;
    EXPECT_TRUE(Failing(parameters).empty());
    EXPECT_TRUE(log.Has(u"Failed Executing Polyline Length Checks for Feature Class Roads."));
  }
}

class AreaRuns : public MeasureRuns<VettorEvaluatePolygonPerimeterAreaCheck> {
 protected:
  AreaRuns() : MeasureRuns(qeltGeometryPolygon, u"Parcels") {}
};

TEST_F(AreaRuns, MeasureAreasPerimetersPartsAndSegments) {
  // Area 100 and perimeter 40. The next feature has parts of area 100 and 1, and the strip has
  // area 10 with edges of 10 and 1.
  const int64_t square = Plant(MakeBox({0, 0, 10, 10}));
  const int64_t twoParts =
      Plant(MakePolygonOfRings({{{20, 0}, {20, 10}, {30, 10}, {30, 0}, {20, 0}},
                                {{40, 0}, {40, 1}, {41, 1}, {41, 0}, {40, 0}}}));
  const int64_t strip = Plant(MakeBox({50, 0, 60, 1}));

  auto failing = Failing(AreaRule(u"evaluatearea", u"polygon", u"is less than", u"200"));
  ASSERT_TRUE(failing.count(square));
  EXPECT_EQ(ExtentOf(failing[square].Get()).XMax, 10);
  // An area equal to the limit is still reported here, unlike the length of 3 against a limit of
  // 3. At 99.9 the gap of 0.1 is more than the tolerance.
  EXPECT_TRUE(Failing(AreaRule(u"evaluatearea", u"polygon", u"is less than", u"100")).count(square))
      << "within the tolerance";
  EXPECT_FALSE(
      Failing(AreaRule(u"evaluatearea", u"polygon", u"is less than", u"99.9")).count(square));
  EXPECT_TRUE(Failing(AreaRule(u"evaluatearea", u"polygon", u"is equal to", u"100")).count(square));
  EXPECT_TRUE(
      Failing(AreaRule(u"evaluateperimeter", u"polygon", u"is greater than", u"30")).count(square));
  // The capital E matters: this spelling is not taken as the area type and the perimeter is
  // measured. As an area rule it would report the square, since 100 is greater than 50.
  EXPECT_FALSE(
      Failing(AreaRule(u"Evaluatearea", u"polygon", u"is greater than", u"50")).count(square))
      << "a perimeter rule: 40 is not greater than 50";

  failing = Failing(AreaRule(u"evaluatearea", u"parts", u"is less than", u"5"));
  ASSERT_TRUE(failing.count(twoParts));
  EXPECT_EQ(ExtentOf(failing[twoParts].Get()).XMin, 40) << "the small square only";
  EXPECT_EQ(ExtentOf(failing[twoParts].Get()).XMax, 41);
  EXPECT_FALSE(failing.count(square));

  failing = Failing(AreaRule(u"evaluateperimeter", u"segments", u"is less than", u"2"));
  ASSERT_TRUE(failing.count(strip));
  const auto edges = PathsOf(failing[strip].Get());
  ASSERT_EQ(edges.size(), 2u) << "each short edge a path of its own";
  // The strip is 10 wide and 1 high, so its short edges are the upright ones at X 50 and 60. Their
  // order is not checked.
  for (const Points& edge : edges) {
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_EQ(edge[0].X, edge[1].X);
    EXPECT_TRUE(edge[0].X == 50 || edge[0].X == 60);
  }
  const auto small = PathsOf(failing.at(twoParts).Get());
  // The first ring's edges are all 10 long and the second's all 1, so each reported point must lie
  // at X 40 or 41.
  ASSERT_EQ(small.size(), 4u) << "the four edges of the second ring";
  for (const Points& edge : small) {
    for (const WKSPoint& point : edge) EXPECT_TRUE(point.X == 40 || point.X == 41);
  }
}

}  // namespace
}  // namespace morvath
