/*
 * Tests the check that finds sharp turns between neighbouring segments of lines and polygon rings.
 * The angle function is called directly first, on pairs of segments. The fixture tests then plant
 * shapes, file rules with a minimum angle, stage the data, run the check and read the error shapes
 * back by rule and object id. The order matters: shapes and rules go in before Stage, and the
 * errors are read after the run. Reported turns are expected as paths of three vertices with the
 * turn in the middle.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/cutbacks_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

// Builds a straight segment. A vertex holds x and y as one pair and z apart from it, so the plane
// and the height can be compared with tolerances of their own.
Frondel::Segment Line(Frondel::Point_3D from, Frondel::Point_3D to) {
  return Frondel::Segment(Frondel::Vertex{{from.x, from.y}, from.z},
                          Frondel::Vertex{{to.x, to.y}, to.z});
}

// The angle is the opening between the two segments at their common vertex, not the change of
// direction: going straight on gives 180 and doubling back gives 0. Whichever ends the segments
// share, the result is the same kind of angle; without a common vertex there is none.
TEST(Cutbacks, MeasureTheTurnAtTheSharedVertex) {
  const struct {
    Frondel::Segment a, b;
    std::optional<double> angle;
  } cases[] = {
      {Line({0, 0, 0}, {1, 0, 0}), Line({1, 0, 0}, {2, 0, 0}), 180},
      {Line({0, 0, 0}, {1, 0, 0}), Line({1, 0, 0}, {1, 1, 0}), 90},
      {Line({0, 0, 0}, {1, 0, 0}), Line({1, 0, 0}, {0, 0, 0}), 0},
      {Line({1, 0, 0}, {0, 0, 0}), Line({1, 0, 0}, {1, 1, 0}), 90},            // starts shared
      {Line({0, 0, 0}, {1, 0, 0}), Line({1, 1, 0}, {1, 0.0005, 0}), 90},       // ends within 0.001
      {Line({0, 0, 0}, {1, 0, 0}), Line({1, 0, 5}, {1, 1, 5}), std::nullopt},  // apart in z
      {Line({0, 0, 0}, {1, 0, 0}), Line({2, 0, 0}, {3, 0, 0}), std::nullopt},
  };
  for (const auto& [a, b, angle] : cases) {
    // The near-miss case has ends 0.0005 apart in y, inside the tolerance of 0.001, and so counts
    // as shared. The case at z 0 and z 5 agrees in the plane but fails on height.
    const auto found = VettorCutbacksCheck::TurnAngle(a, b, 0.001, 0.001);
    // Must stop the test on a mismatch, since the line below dereferences the found angle whenever
    // one is expected.
    ASSERT_EQ(found.has_value(), angle.has_value());
    if (angle) {
      EXPECT_NEAR(*found, *angle, 1e-9);
    }
  }
}

// The angle travels as text, as the rule's other values do, so a test can pass words such as nan
// or five. The extra parameter is one the check has to tolerate.
std::vector<NamedValue> MinimumAngle(TextView angle) {
  return {{u"VettorRuleType", Variant(u"0")},
          {u"minimumangle", Variant(angle)},
          {u"unused", Variant(u"x")}};
}

class CutbackRuns : public CheckFixture {
 protected:
  using CheckFixture::CheckFixture;

  /// The paths of the error shape of each feature under the rule.
  std::map<int64_t, std::vector<Points>> Cutbacks(const IGPAttributeRulePtr& rule) {
    // A feature gets an entry only if it has an error of this rule, so size() counts failing
    // features and count() tells whether one failed. Rules are told apart by the id in their rule
    // info.
    std::map<int64_t, std::vector<Points>> found;
    for (const auto& [id, entry] : ByObjectId(errors_)) {
      for (const auto& error : entry->errors) {
        if (error.ruleId == VettorBaseCheck::GetRuleInfo(rule.Get()).ruleId) {
          // Assigns rather than appends: the cutbacks of a feature under one rule are expected
          // together, as the paths of a single error shape.
          found[id] = PathsOf(error.geometry.Get());
        }
      }
    }
    return found;
  }
};

TEST_F(CutbackRuns, FindTheTurnsNoWiderThanTheMinimumAngle) {
  const int64_t spike = Plant(MakeLine({{0, 0}, {10, 0}, {0, 0.5}}));     // about 2.86 degrees
  const int64_t corner = Plant(MakeLine({{0, 20}, {10, 20}, {10, 30}}));  // 90 degrees
  const int64_t straight = Plant(MakeLine({{0, 40}, {10, 40}, {20, 40}}));
  const int64_t acrossPaths = Plant(MakeLines({{{0, 60}, {10, 60}}, {{10, 60}, {0, 60.1}}}));
  // Three narrow turns in one line. At (10, 80) the arms end 0.1 apart over a length of 10, about
  // 0.57 degrees; the next two open 0.2 over 10, about 1.15 degrees. With a minimum of 5 they
  // yield three paths.
  const int64_t three = Plant(MakeLine({{0, 80}, {10, 80}, {0, 80.1}, {10, 80.2}, {0, 80.3}}));
  const auto narrow = MakeQualityRule(u"Narrow", MinimumAngle(u"5"));
  const auto right = MakeQualityRule(u"Right", MinimumAngle(u"90"));
  const auto none = MakeQualityRule(u"None", MinimumAngle(u"nan"));
  const auto every = MakeQualityRule(u"Every", MinimumAngle(u"infinity"));
  for (const auto& rule : {narrow, right, none, every}) AddRule(rule);
  Stage();
  VettorCutbacksCheck check;
  LoggedMessages log;
  Run(check, {narrow, right, none, every});

  const auto narrowFound = Cutbacks(narrow);
  EXPECT_EQ(narrowFound.size(), 2u);
  EXPECT_EQ(narrowFound.at(spike), (std::vector<Points>{{{0, 0}, {10, 0}, {0, 0.5}}}));
  EXPECT_EQ(narrowFound.at(three).size(), 3u) << "each cutback a path of two segments";
  for (const Points& pair : narrowFound.at(three)) EXPECT_EQ(pair.size(), 3u);
  EXPECT_TRUE(Cutbacks(right).count(corner)) << "an angle equal to the minimum is a cutback";
  EXPECT_FALSE(Cutbacks(right).count(straight));
  EXPECT_FALSE(Cutbacks(right).count(acrossPaths)) << "paths meet without a turn";
  // No comparison with NaN is true, so a minimum that parses to it must report nothing, not
  // everything.
  EXPECT_TRUE(Cutbacks(none).empty());
  // Infinity admits even the straight line's 180 degrees, which gives spike, corner, straight and
  // three. The feature of two paths has no vertex between segments of one path and stays out.
  EXPECT_EQ(Cutbacks(every).size(), 4u) << "every tested turn, but none across the paths";
  EXPECT_FALSE(Cutbacks(every).count(acrossPaths));
  EXPECT_TRUE(log.Has(u"Cutback Checks Executed."));
}

// Unlike nan, the word five does not parse. The dataset is given up with a logged message, and its
// feature lands neither among the errors nor among the passed.
TEST_F(CutbackRuns, AbandonTheDatasetForAnAngleThatIsNoNumber) {
  Plant(MakeLine({{0, 0}, {10, 0}, {0, 0.5}}));
  const auto odd = MakeQualityRule(u"Odd", MinimumAngle(u"five"));
  AddRule(odd);
  Stage();
  VettorCutbacksCheck check;
  LoggedMessages log;
  Run(check, {odd});
  EXPECT_TRUE(log.Has(u"Failed Executing Cutback Checks for Feature Class Roads."));
  EXPECT_TRUE(ByObjectId(errors_).empty() && ByObjectId(passed_).empty());
}

TEST_F(CutbackRuns, LeaveTheTurnsAtACurveUntested) {
  // Spikes at every vertex; the segment from (10, 0) to (0, 0.5) bends, so only the turn at
  // (10, 1), between the two straight segments after it, is tested.
  auto line = std::make_shared<Frondel::Polyline>();
  line->start_path(0, 0);
  for (const auto& [x, y] : {std::pair{10.0, 0.0}, {0.0, 0.5}, {10.0, 1.0}, {0.0, 1.5}}) {
    line->line_to(x, y);
  }
  // Segments count from 0, so index 1 is the second one. It takes part in the turns at (10, 0) and
  // (0, 0.5), which leaves one turn of two straight segments, about 5.7 degrees and so under the
  // minimum of 10.
  line->set_curve(1, Frondel::Curve::circular_arc({5, 0.75}));
  IGeometryPtr curved;
  ASSERT_OK(WrapKernel(qeltGeometryPolyline, *line, nullptr, &curved));
  const int64_t bent = Plant(curved.Get());
  const auto rule = MakeQualityRule(u"Narrow", MinimumAngle(u"10"));
  AddRule(rule);
  Stage();
  VettorCutbacksCheck check;
  Run(check, {rule});
  EXPECT_EQ(Cutbacks(rule).at(bent), (std::vector<Points>{{{0, 0.5}, {10, 1}, {0, 1.5}}}));
}

class PolygonCutbacks : public CutbackRuns {
 protected:
  // Changes the fixture's shape type and dataset name; reading back the cutbacks is inherited.
  PolygonCutbacks() : CutbackRuns(qeltGeometryPolygon, u"Parcels") {}
};

TEST_F(PolygonCutbacks, TestTheClosingVertexOfEveryRing) {
  // Thin wedges whose sharp corner is the ring's start vertex: only the closing test sees it.
  const int64_t wedges = Plant(MakePolygonOfRings(
      {{{0, 0}, {20, 1}, {20, -1}, {0, 0}}, {{50, 0}, {70, 1}, {70, -1}, {50, 0}}}));
  // Its corners are 90 degrees, well over the minimum of 10, so closing a ring must not by itself
  // produce an error.
  const int64_t square = Plant(MakeBox({100, 0, 110, 10}));
  const auto rule = MakeQualityRule(u"Sharp", MinimumAngle(u"10"));
  AddRule(rule);
  Stage();
  VettorCutbacksCheck check;
  Run(check, {rule});
  const auto found = Cutbacks(rule);
  ASSERT_TRUE(found.count(wedges));
  ASSERT_EQ(found.at(wedges).size(), 2u) << "one cutback in each ring";
  EXPECT_FALSE(found.count(square));
  // The wedges open about 5.7 degrees at x 0 and x 50, and their other corners, at x 20 and x 70,
  // are near 87. The middle vertex of the path therefore shows that the closing turn was the one
  // found.
  for (const Points& pair : found.at(wedges)) {
    ASSERT_EQ(pair.size(), 3u);
    EXPECT_TRUE(pair[1].X == 0 || pair[1].X == 50) << "at the wedge's point";
  }
}

}  // namespace
}  // namespace morvath
