/*
 * Checks that the curve segments of a geometry are found and reported as a shape of their own.
 * Build turns plans of points and arcs into a kernel polyline or polygon; CurveStarts hands such a
 * geometry to CurveSegments and reduces the answer to x values that are easy to compare. The
 * fixture test then runs the whole check over stored features, with a plain rule that files the
 * arcs and a composite member that files the whole feature.
 */
#include <gtest/gtest.h>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/non_linear_segment_check.h"
#include "support/quality_checks.h"

namespace morvath {
namespace {

/// One path through the points; the segments starting at the listed vertices bend through a point
/// above their middle.
struct PathPlan {
  Points points;
  // Indices count within this path, not the whole geometry. The last point can't be listed, since
  // its segment would need a point after it.
  std::vector<int32_t> arcs;
};

template <class Paths>
Frondel::Smart_ptr<Paths> Build(const std::vector<PathPlan>& plans) {
  auto paths = std::make_shared<Paths>();
  for (const auto& [points, arcs] : plans) {
    // Arcs are listed per path, while set_curve counts vertices through the whole geometry. After
    // a first path of two points, first is 2, and arc 1 of the second path becomes segment 3.
    const int32_t first = paths->get_point_count();
    paths->start_path(points[0].X, points[0].Y);
    for (size_t i = 1; i < points.size(); ++i) paths->line_to(points[i].X, points[i].Y);
    for (const int32_t arc : arcs) {
      const auto& a = points[arc];
      const auto& b = points[arc + 1];
      paths->set_curve(first + arc,
                       Frondel::Curve::circular_arc({(a.X + b.X) / 2, (a.Y + b.Y) / 2 + 0.25}));
    }
  }
  return paths;
}

/// The start and end of each path of the curve segments found.
std::vector<std::pair<double, double>> CurveStarts(const Frondel::Geometry& geometry) {
  std::vector<std::pair<double, double>> starts;
  const auto curves = VettorNonLinearSegmentCheck::CurveSegments(geometry);
  // A null answer is taken as no curves, so the tests don't tell it from a geometry without paths.
  if (!curves) return starts;
  const auto& paths = dynamic_cast<const Frondel::Multi_path&>(*curves);
  for (int32_t path = 0; path < paths.get_path_count(); ++path) {
    const int32_t start = paths.get_path_start(path);
    EXPECT_EQ(paths.get_path_end(path) - start, 2) << "one segment a path";
    EXPECT_TRUE(paths.get_segment(start).is_curve());
    starts.emplace_back(paths.get_vertex(start).xy.x, paths.get_vertex(start + 1).xy.x);
  }
  return starts;
}

TEST(NonLinearSegments, MakeOnePathOfEachCurveSegment) {
  using Starts = std::vector<std::pair<double, double>>;
  EXPECT_EQ(CurveStarts(*Build<Frondel::Polyline>({{{{0, 0}, {1, 0}, {2, 0}}, {}}})), Starts{});
  EXPECT_EQ(CurveStarts(*Build<Frondel::Polyline>(
                {{{{0, 0}, {1, 0}}, {}}, {{{5, 0}, {6, 0}, {7, 0}}, {1}}})),
            (Starts{{6, 7}}));
  EXPECT_EQ(CurveStarts(*Build<Frondel::Polyline>({{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {0, 1}}})),
            (Starts{{0, 1}, {1, 2}}))
      << "two arcs in a row are two paths, and the straight segment is left out";
  // Segment 2 goes from (4, 4) to (4, 0), so both x values are 4.
  EXPECT_EQ(
      CurveStarts(*Build<Frondel::Polygon>({{{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, {2}}})),
      (Starts{{4, 4}}));
  EXPECT_EQ(CurveStarts(Frondel::Polyline()), Starts{});
}

class NonLinearRuns : public CheckFixture {
 protected:
  int64_t PlantKernel(const Frondel::Smart_ptr<Frondel::Polyline>& line) {
    IGeometryPtr geometry;
    EXPECT_OK(WrapKernel(qeltGeometryPolyline, *line, nullptr, &geometry));
    return Plant(geometry.Get());
  }
};

TEST_F(NonLinearRuns, ReportTheArcsOfEachCurvedFeature) {
  const auto plain = MakeQualityRule(
      u"Plain", {{u"VettorRuleType", Variant(u"17")}, {u"unused", Variant(u"x")}}, 5, u"Curved");
  const auto member = MakeQualityRule(u"Member", {{u"VettorRuleType", Variant(u"17")},
                                                  {u"unused", Variant(u"x")},
                                                  {u"iscompositerule", Variant(u"true")},
                                                  {u"compositeruleid", Variant(u"-1")},
                                                  {u"compositerulename", Variant(u"Both")}});
  // The results name rules by the ids handed out here.
  const int32_t plainId = AddRule(plain), memberId = AddRule(member);
  const int64_t straight = PlantKernel(Build<Frondel::Polyline>({{{{0, 0}, {1, 0}}, {}}}));
  const int64_t curved = PlantKernel(
      Build<Frondel::Polyline>({{{{0, 0}, {1, 0}}, {}}, {{{5, 0}, {6, 0}, {7, 0}}, {1}}}));
  Stage();
  VettorNonLinearSegmentCheck check;
  LoggedMessages log;
  Run(check, {plain, member});

  const auto errors = ByObjectId(errors_);
  ASSERT_EQ(errors.size(), 1u);
  ASSERT_EQ(errors.at(curved)->errors.size(), 1u);
  const VettorCheckError& error = errors.at(curved)->errors[0];
  EXPECT_EQ(error.ruleId, plainId);
  EXPECT_EQ(error.message, u"Curved");
  ASSERT_TRUE(error.geometry);
  const auto arcs = FrondelConverter::GeometryToFrondel(error.geometry.Get());
  ASSERT_TRUE(arcs);
  const auto& paths = dynamic_cast<const Frondel::Multi_path&>(*arcs);
  EXPECT_EQ(paths.get_path_count(), 1);
  EXPECT_TRUE(paths.has_non_linear_segments());
  // The arc runs from x 6 to 7, so starting at 6 shows that the straight path at 0 is not part of
  // the error shape.
  EXPECT_EQ(paths.get_vertex(0).xy.x, 6);

  const auto composites = ByObjectId(composites_);
  ASSERT_EQ(composites.size(), 1u);
  EXPECT_EQ(composites.at(curved)->failures[0].failedRuleIds, (std::vector<int32_t>{memberId}));
  ASSERT_TRUE(composites.at(curved)->geometry);
  // The feature starts at x 0 and its arc at 6, so a minimum of 0 can't come from the arc alone.
  EXPECT_EQ(ExtentOf(composites.at(curved)->geometry.Get()).XMin, 0) << "the whole geometry";
  // Passes of the plain rule and of the composite member are filed together, in one set per
  // feature.
  EXPECT_EQ(ByObjectId(passed_).at(straight)->ruleIds,
            (std::unordered_set<int32_t, VettorRuleIdHash>{plainId, memberId}));
  EXPECT_TRUE(log.Has(u"Non-Linear Segment Checks Executed"));
}

}  // namespace
}  // namespace morvath
