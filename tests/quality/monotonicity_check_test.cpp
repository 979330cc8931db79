/*
 * Runs the monotonicity check over polylines with z and m and compares the message and number
 * filed for each failing feature. MonotonicityRule turns the text settings of a RuleText into rule
 * parameters, PlantRoute stores geometry, and Failing runs the check with one rule over what has
 * been planted so far. The first test skips all that and asks the message table directly. The
 * composite test stages and runs by hand, because it reads composites_ as well as errors_.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "morvath/quality/checks/monotonicity_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

using Check = VettorMonotonicityCheck;

// Several findings can hold at once, and the message joins them: noMeasure, nonMonotonic and
// falling give 821 for m. For z, noMeasure has no message of its own, so with nonMonotonic it
// gives plain 800 and alone it matches nothing. No match answers -1.
TEST(Monotonicity, NamesWhatWasFoundByTheFirstRowThatHoldsIt) {
  const struct {
    int32_t kind;
    Check::Findings findings;
    const char16_t* message;
    int32_t number;
  } cases[] = {
      {Check::kMValues,
       {.noMeasure = true, .nonMonotonic = true, .falling = true},
       u"M-values are non-monotonic and M-values contain no measure (NaN) and From/To M-values "
       u"are decreasing.",
       821},
      {Check::kMValues,
       {.noMeasure = true, .equal = true},
       u"M-values contain no measure (NaN) and From/To M-values are equal.",
       816},
      {Check::kMValues, {.rising = true}, u"From/To M-values are increasing.", 811},
      {Check::kMValues,
       {.noMeasure = true, .nonMonotonic = true},
       u"M-values are non-monotonic and contain no measure (NaN).",
       809},
      {Check::kMValues, {}, u"Unrecognized combination", -1},
      {Check::kZValues,
       {.nonMonotonic = true, .falling = true},
       u"Z-values are non-monotonic and From/To Z-values are decreasing.",
       806},
      {Check::kZValues,
       {.noMeasure = true, .nonMonotonic = true},
       u"Z-values are non-monotonic.",
       800},
      {Check::kZValues, {.noMeasure = true}, u"Unrecognized combination", -1},
      {Check::kNoValues, {.rising = true}, u"Unrecognized combination", -1},
  };
  for (const auto& [kind, findings, message, number] : cases) {
    const auto [text, code] = Check::GetErrorMessage(kind, findings);
    EXPECT_EQ(text, message);
    EXPECT_EQ(code, number) << ToUtf8(message);
  }
}

// The defaults judge z with the error switches off, so a test names just the settings it turns on.
struct RuleText {
  const char16_t* kind = u"evaluatez";
  const char16_t* direction = u"none";
  const char16_t* level = u"false";
  const char16_t* nonMonotonic = u"false";
  const char16_t* ignoreDuplicate = u"false";
  const char16_t* lrsRoute = u"false";
  const char16_t* offset = u"0";
};

// The order matters: the composite test keeps the first six entries and drops the rest.
std::vector<NamedValue> MonotonicityRule(const RuleText& rule) {
  return {{u"VettorRuleType", Variant(u"5")},
          {u"monotonicityevaluationtype", Variant(rule.kind)},
          {u"monotonicitydirection", Variant(rule.direction)},
          {u"levelvaluesaserror", Variant(rule.level)},
          {u"nonmonotonicaserror", Variant(rule.nonMonotonic)},
          {u"ignoreduplicatemeasure", Variant(rule.ignoreDuplicate)},
          {u"islrsroute", Variant(rule.lrsRoute)},
          {u"calibrationoffset", Variant(rule.offset)},
          {u"calibratingmethod", Variant(u"qeltGapCalibrationTypeNone")},
          {u"unused", Variant(u"x")}};
}

/// A vertex of a route: x (along y = 0), z and m.
struct Stop {
  double x, z, m;
};

class MonotonicityRuns : public CheckFixture {
 protected:
  MonotonicityRuns() : CheckFixture(qeltGeometryPolyline, u"Routes", 3857, true, true) {}

  // Each inner list becomes a path of one polyline, so parts can meet or leave a gap. A part of
  // one stop is a path with a single vertex. The object id returned is the key in Failing's map.
  int64_t PlantRoute(const std::vector<std::vector<Stop>>& parts) {
    Frondel::Polyline line;
    line.set_description({.has_z = true, .has_m = true});
    for (const auto& part : parts) {
      for (size_t i = 0; i < part.size(); ++i) {
        const Frondel::Vertex vertex{{part[i].x, 0}, part[i].z, part[i].m};
        if (i == 0) {
          line.start_path(vertex);
        } else {
          line.line_to(vertex);
        }
      }
    }
    IGeometryPtr geometry;
    EXPECT_OK(WrapKernel(qeltGeometryPolyline, line, nullptr, &geometry));
    return Plant(geometry.Get());
  }

  /// Each failing feature's message and number under the rule, run on its own.
  std::map<int64_t, std::pair<String, int32_t>> Failing(const RuleText& rule) {
    // RunAlone answers the failing ids with their error shapes, so text and number are fetched
    // from errors_ by id. A feature without an entry or an error makes at throw.
    std::map<int64_t, std::pair<String, int32_t>> failing;
    for (const auto& [id, geometry] : RunAlone<Check>(MonotonicityRule(rule))) {
      const auto& error = ByObjectId(errors_).at(id)->errors.at(0);
      EXPECT_TRUE(geometry) << "the feature's whole geometry";
      failing[id] = {error.message, error.errorNumber};
    }
    return failing;
  }
};

TEST_F(MonotonicityRuns, JudgeTheDirectionAndTheStepsOfZAndM) {
  const double nan = std::nan("");
  const int64_t rising = PlantRoute({{{0, 0, 0}, {10, 1, 1}, {20, 2, 2}}});
  const int64_t falling = PlantRoute({{{0, 2, 0}, {10, 1, 1}, {20, 0, 2}}});
  const int64_t level = PlantRoute({{{0, 5, 0}, {10, 5, 1}, {20, 5, 2}}});
  const int64_t zigzag = PlantRoute({{{0, 0, 0}, {10, 3, 1}, {20, 1, 2}, {30, 4, 3}}});
  const int64_t unmeasured = PlantRoute({{{0, 0, nan}, {10, 1, 1}, {20, 2, 2}}});
  const int64_t gapInside = PlantRoute({{{0, 0, 0}, {10, 1, nan}, {20, 2, 2}}});
  // Two parts that repeat the measure where they meet, and two that repeat it across a gap.
  const int64_t joined = PlantRoute({{{0, 0, 0}, {10, 1, 10}}, {{10, 2, 10}, {20, 3, 20}}});
  const int64_t apart = PlantRoute({{{0, 0, 0}, {10, 1, 10}}, {{15, 2, 10}, {20, 3, 20}}});

  using Found = std::map<int64_t, std::pair<String, int32_t>>;
  EXPECT_EQ(Failing({.direction = u"decreasingvalueaserror"}),
            (Found{{falling, {u"From/To Z-values are decreasing.", 803}}}));
  // Direction compares the ends alone: zigzag goes 0, 3, 1, 4 and still counts as increasing,
  // since 4 is above 0.
  EXPECT_EQ(Failing({.direction = u"increasingvalueaserror"}),
            (Found{{rising, {u"From/To Z-values are increasing.", 802}},
                   {zigzag, {u"From/To Z-values are increasing.", 802}},
                   {unmeasured, {u"From/To Z-values are increasing.", 802}},
                   {gapInside, {u"From/To Z-values are increasing.", 802}},
                   {joined, {u"From/To Z-values are increasing.", 802}},
                   {apart, {u"From/To Z-values are increasing.", 802}}}));
  // A level step breaks monotonicity as a turn does, so 5, 5, 5 is both non-monotonic and equal at
  // its ends, giving 804. Zigzag starts at 0 and ends at 4, which leaves 800.
  EXPECT_EQ(Failing({.level = u"true", .nonMonotonic = u"true"}),
            (Found{{level, {u"Z-values are non-monotonic and From/To Z-values are equal.", 804}},
                   {zigzag, {u"Z-values are non-monotonic.", 800}}}));

  const std::pair<String, int32_t> noMeasure{u"M-values contain no measure (NaN).", 808};
  const std::pair<String, int32_t> turns{u"M-values are non-monotonic.", 807};
  // The error switches are off, yet the NaN at the start of unmeasured is reported: they don't
  // govern a missing measure at an end.
  EXPECT_EQ(Failing({.kind = u"evaluatem"}), (Found{{unmeasured, noMeasure}}))
      << "a value inside is judged only with the steps";
  // The measures of joined and apart run 0, 10, 10, 20, and the step from 10 to 10 counts as a
  // turn until duplicates are ignored.
  EXPECT_EQ(
      Failing({.kind = u"evaluatem", .nonMonotonic = u"true"}),
      (Found{{unmeasured, noMeasure}, {gapInside, noMeasure}, {joined, turns}, {apart, turns}}));
  EXPECT_EQ(Failing({.kind = u"evaluatem", .nonMonotonic = u"true", .ignoreDuplicate = u"true"}),
            (Found{{unmeasured, noMeasure}, {gapInside, noMeasure}}));
  // The parts of joined meet at x 10, so its repeated measure is allowed; apart goes on at x 15,
  // so the same repeat is a turn.
  EXPECT_EQ(Failing({.kind = u"evaluatem",
                     .nonMonotonic = u"true",
                     .ignoreDuplicate = u"true",
                     .lrsRoute = u"true",
                     .offset = u"10"}),
            (Found{{unmeasured, noMeasure}, {gapInside, noMeasure}, {apart, turns}}))
      << "a route repeats a measure only where its parts meet";
  EXPECT_EQ(Failing({.kind = u"EvaluateZ", .direction = u"increasingvalueaserror"}), Found{})
      << "the kind is matched exactly";
}

TEST_F(MonotonicityRuns, CompareWithinTheTolerances) {
  // 3857 has tolerances of a millimetre.
  const int64_t edge = PlantRoute({{{0, 0, 0}, {10, 0.0004, 1}, {20, 0.0008, 2}}});
  // With one vertex the first and last values are the same, so the ends are equal, but there is no
  // step to judge and the non-monotonic rule passes it.
  const int64_t point = PlantRoute({{{0, 7, 1}}});
  using Found = std::map<int64_t, std::pair<String, int32_t>>;
  EXPECT_EQ(Failing({.level = u"true"}), (Found{{edge, {u"From/To Z-values are equal.", 801}},
                                                {point, {u"From/To Z-values are equal.", 801}}}));
  EXPECT_EQ(Failing({.nonMonotonic = u"true"}),
            (Found{{edge, {u"Z-values are non-monotonic.", 800}}}))
      << "steps within the tolerance are level, and level steps turn";
}

// A composite member files into composites_ and not errors_, with the rule's own text and number,
// 42, where a plain rule gives the table's 803.
TEST_F(MonotonicityRuns, GiveACompositeMemberItsRulesOwnMessage) {
  const int64_t falling = PlantRoute({{{0, 2, 0}, {10, 1, 1}, {20, 0, 2}}});
  auto parameters = MonotonicityRule({.direction = u"decreasingvalueaserror"});
  // Cuts the list after ignoreduplicatemeasure. This has to come before the composite entries are
  // appended, or they would be cut off too.
  parameters.resize(6);  // no route settings
  parameters.push_back({u"iscompositerule", Variant(u"true")});
  parameters.push_back({u"compositeruleid", Variant(u"-1")});
  parameters.push_back({u"compositerulename", Variant(u"Shape")});
  const auto member = MakeQualityRule(u"Member", parameters, 42, u"Runs downhill");
  AddRule(member);
  Stage();
  Check check;
  Run(check, {member});
  EXPECT_TRUE(ByObjectId(errors_).empty());
  const auto& failure = ByObjectId(composites_).at(falling)->failures.at(0);
  EXPECT_EQ(failure.errorMessage, u"Runs downhill");
  EXPECT_EQ(failure.errorNumber, 42);
}

TEST_F(MonotonicityRuns, AbandonTheDatasetForAnOffsetThatIsNoNumber) {
  // The measures rise from 0 to 1, so this route would file no error in a full run either; the
  // logged failure is what tells an abandoned dataset from a passed one.
  PlantRoute({{{0, 0, 0}, {10, 1, 1}}});
  LoggedMessages log;
  EXPECT_TRUE(Failing({.kind = u"evaluatem",
                       .nonMonotonic = u"true",
                       .ignoreDuplicate = u"true",
                       .lrsRoute = u"true",
                       .offset = u"ten"})
                  .empty());
  EXPECT_TRUE(log.Has(u"Failed Executing Monotonicity Checks for Feature Class Routes."));
}

}  // namespace
}  // namespace morvath
