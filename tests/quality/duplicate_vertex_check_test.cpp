/*
 * Runs the duplicate vertex check on planted lines and compares the rules that each feature fails.
 * A test plants its lines, adds its rules, calls Stage and then runs a fresh check, whose errors
 * and passes land in the base fixture's results. Tolerances arrive as text with a unit, so the
 * cases also cover text that is no number, an unknown unit and the conversion to degrees.
 */
#include <gtest/gtest.h>

#include "morvath/quality/checks/duplicate_vertex_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

std::vector<NamedValue> Tolerance(TextView tolerance, TextView unit = u"meter") {
  return {{u"VettorRuleType", Variant(u"8")},
          {u"tolerance", Variant(tolerance)},
          {u"unit", Variant(unit)},
          {u"unused", Variant(u"x")}};
}

class DuplicateVertices : public CheckFixture {
 protected:
  using CheckFixture::CheckFixture;

  /// The rule ids that each feature failed.
  std::map<int64_t, std::vector<int32_t>> Failed() {
    // Keeps the order and the number of the errors, so a test that compares this map also demands
    // one error for each failed rule, in the order the rules ran. A feature without errors has no
    // entry.
    std::map<int64_t, std::vector<int32_t>> failed;
    for (const auto& [id, entry] : ByObjectId(errors_)) {
      for (const auto& error : entry->errors) failed[id].push_back(error.ruleId);
    }
    return failed;
  }
};

TEST_F(DuplicateVertices, FindSegmentsNoLongerThanTheTolerance) {
  // The shortest segments are 0.5 for apart, 0 for same and 0.2 for closing. A segment as long as
  // the tolerance counts, so apart fails 0.5 but passes 0.3, and same fails even a tolerance of 0.
  // In acrossPaths the point (4, 30) is repeated, but between two paths.
  const int64_t apart = Plant(MakeLine({{0, 0}, {0.5, 0}, {3, 0}}));
  const int64_t same = Plant(MakeLine({{0, 10}, {1, 10}, {1, 10}, {3, 10}}));
  const int64_t closing = Plant(MakeLine({{0, 20}, {5, 20}, {5, 25}, {0.2, 20}, {0, 20}}));
  const int64_t acrossPaths = Plant(MakeLines({{{0, 30}, {4, 30}}, {{4, 30}, {9, 30}}}));
  const auto half = MakeQualityRule(u"Half", Tolerance(u"0.5"), 3, u"Doubled");
  const auto none = MakeQualityRule(u"None", Tolerance(u"0"));
  const auto third = MakeQualityRule(u"Third", Tolerance(u"0.3"));
  const int32_t halfId = AddRule(half), noneId = AddRule(none), thirdId = AddRule(third);
  Stage();
  VettorDuplicateVertexCheck check;
  LoggedMessages log;
  Run(check, {half, none, third});

  EXPECT_EQ(Failed(), (std::map<int64_t, std::vector<int32_t>>{
                          {apart, {halfId}},  // exactly the tolerance apart
                          {same, {halfId, noneId, thirdId}},
                          {closing, {halfId, thirdId}},
                      }))
      << "the ends of two paths are never compared";
  const auto& errors = ByObjectId(errors_).at(same)->errors;
  EXPECT_EQ(errors[0].message, u"Doubled");
  ASSERT_TRUE(errors[0].geometry);
  EXPECT_EQ(VerticesOf(errors[0].geometry.Get()).size(), 4u) << "the whole geometry";
  EXPECT_NE(errors[0].geometry.Get(), errors[1].geometry.Get()) << "converted for each error";
  EXPECT_EQ(ByObjectId(passed_).at(acrossPaths)->ruleIds.size(), 3u);
  EXPECT_TRUE(log.Has(u"Duplicate Vertex Checks Executed."));
}

TEST_F(DuplicateVertices, AbandonADatasetWhoseToleranceIsNoNumberOrWhoseUnitIsUnknown) {
  // The doubled first vertex would fail with either tolerance if it could be read, so empty errors
  // show that the dataset was left out.
  Plant(MakeLine({{0, 0}, {0, 0}, {1, 0}}));
  const auto odd = MakeQualityRule(u"Odd", Tolerance(u"1 m"));
  const auto unknown = MakeQualityRule(u"Unknown", Tolerance(u"1", u"Meter"));
  AddRule(odd);
  AddRule(unknown);
  Stage();
  // Each rule gets its own check and log, so the message must come from that rule alone. The unit
  // is matched as written here: Meter with a capital is unknown, while meter is accepted.
  for (const auto& rule : {odd, unknown}) {
    VettorDuplicateVertexCheck check;
    LoggedMessages log;
    Run(check, {rule});
    EXPECT_TRUE(log.Has(u"Failed Executing Duplicate Vertex Checks for Feature Class Roads."));
    EXPECT_TRUE(ByObjectId(errors_).empty());
  }
}

class GeographicDuplicateVertices : public DuplicateVertices {
 protected:
  GeographicDuplicateVertices() : DuplicateVertices(qeltGeometryPolyline, u"Tracks", 4326) {}
};

TEST_F(GeographicDuplicateVertices, ConvertTheToleranceIntoDegrees) {
  // The first segments measure 0.000008 and 0.00001 degrees, just below and just above the
  // converted tolerance. They are compared in plain degrees, without regard to the latitude.
  const int64_t near = Plant(MakeLine({{10, 50}, {10.000008, 50}, {10.1, 50}}));
  const int64_t far = Plant(MakeLine({{10, 51}, {10.00001, 51}, {10.1, 51}}));
  const auto rule = MakeQualityRule(u"Metre", Tolerance(u"1"));
  const int32_t id = AddRule(rule);
  Stage();
  VettorDuplicateVertexCheck check;
  Run(check, {rule});
  EXPECT_EQ(Failed(), (std::map<int64_t, std::vector<int32_t>>{{near, {id}}}))
      << "1 m is 8.99e-6 degrees";
  EXPECT_TRUE(ByObjectId(passed_).count(far));
}

}  // namespace
}  // namespace morvath
