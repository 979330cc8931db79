/*
 * Exercises the operator that relates one feature to a list of candidates, using features built in
 * memory, with no workspace or rules. The helpers turn kernel geometries into features and supply
 * settings with a projected reference; a test then adjusts the settings, initializes the operator
 * and compares the pairs it finds. Settings take effect through Initialize, so each change is
 * followed by another call of it. The last test covers a separate step, the choice of the spatial
 * reference in which a join is made.
 */
#include <gtest/gtest.h>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/errors/general.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/spatial/spatial_join.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/spatial_references.h"
#include "morvath/quality/utilities/units.h"
#include "support/errors.h"

namespace morvath {
namespace {

namespace F = Frondel;
using VettorUtilities::GetByteDataFromGeometry;

// The object id also fills the first part of the GUID, so an expected pair can be written as {1,
// GUID{1}, 2}: feature 1 with its GUID, then the candidate's id. The shape is stored as bytes, and
// its bounds are taken from the same geometry so that the two agree.
VettorFeature FeatureOf(uint64_t objectId, F::Smart_ptr<F::Geometry> geometry,
                        qeltGeometryType type) {
  F::Envelope bounds;
  geometry->query_envelope(bounds);
  return VettorFeature(objectId, 1, GUID{static_cast<uint32_t>(objectId)}, type,
                       GetByteDataFromGeometry(geometry), VettorEnvelope(bounds));
}

VettorFeature PointAt(uint64_t objectId, double x, double y) {
  return FeatureOf(objectId, std::make_shared<F::Point>(x, y), qeltGeometryPoint);
}

// Needs at least one point, since the first is read without a check. Further points are joined in
// order.
VettorFeature LineOf(uint64_t objectId, std::vector<F::Point_2D> points) {
  auto line = std::make_shared<F::Polyline>();
  line->start_path(points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) line->line_to(points[i].x, points[i].y);
  return FeatureOf(objectId, line, qeltGeometryPolyline);
}

// The reference is WGS 84 / UTM zone 33N, whose unit is the metre, so the coordinates and
// tolerances below read as metres. Everything not set here keeps its default.
VettorSpatialJoinConfig Settings(qeltSpatialRelEnum relation) {
  VettorSpatialJoinConfig settings;
  settings.relation = relation;
  BString text;
  EXPECT_OK(VettorUtilities::GetWKTFromSpatialReference(MakeSpatialReference(32633), &text));
  settings.spatialReferenceText = text;
  return settings;
}

TEST(RelationOperator, ADangleTouchingOneCandidateDropsItsNearOnes) {
  // The relation may stay undefined because the dangle test decides instead. The last lines of the
  // next test show that, with no test switched on, the same relation fails.
  auto settings = Settings(qeltSpatialRelUndefined);
  settings.dangleTest = true;
  settings.toleranceTest = true;
  settings.searchTolerance = 1;
  VettorRelationshipOperator relations;
  ASSERT_OK(relations.Initialize(settings));
  VettorFeature end = PointAt(1, 10, 0);
  // On a polygon's boundary a dangle is near it; a line that it meets connects it. A line within
  // the tolerance connects it too, since that is the tolerance of the reference it is tested in.
  auto square = std::make_shared<F::Polygon>();
  // The left edge of the square runs along x = 10 and passes through the end point at (10, 0).
  square->start_path(10, -5);
  square->line_to(10, 5);
  square->line_to(20, 5);
  square->line_to(20, -5);
  square->close_all_paths();
  VettorFeature near = FeatureOf(2, square, qeltGeometryPolygon);
  // This line is 10 away from the end, well beyond the tolerance of 1, while the next one is 0.5
  // away and the point 0.2.
  VettorFeature far = LineOf(3, {{20, -5}, {20, 5}});
  VettorFeature touching = LineOf(4, {{10.5, -5}, {10.5, 5}});
  VettorFeature point = PointAt(5, 10.2, 0);

  std::vector<VettorRelatedPair> found;
  // The limit is the largest 32-bit signed value, so it plays no part in this result.
  ASSERT_OK(relations.EvaluateCandidates(&end, {&near, &far, &point}, found, 0x7FFFFFFF));
  EXPECT_EQ(found, (std::vector<VettorRelatedPair>{{1, GUID{1}, 2}})) << "near; a point is ignored";
  found.clear();
  // The square comes first and would be reported by itself, as just shown. The line after it
  // connects the end, which must take back the pair already found.
  ASSERT_OK(relations.EvaluateCandidates(&end, {&near, &touching}, found, 0x7FFFFFFF));
  EXPECT_TRUE(found.empty()) << "connected to one, so no dangle";

  VARIANT_BOOL connected = VARIANT_FALSE, isNear = VARIANT_FALSE;
  ASSERT_OK(relations.ConnectedOrNear(&end, &touching, &connected, &isNear));
  EXPECT_TRUE(connected);
  EXPECT_FALSE(isNear);
  // A feature without shape bytes gives an error code, not an answer of unconnected.
  VettorFeature empty(9, 1, GUID{}, qeltGeometryPolyline, nullptr, VettorEnvelope());
  EXPECT_EQ(relations.ConnectedOrNear(&end, &empty, &connected, &isNear), kErrorInvalidGeometry);
}

// The calls build on one another: pairs keeps its content from call to call, and settings carries
// its changes forward, so the order of the blocks matters.
TEST(RelationOperator, LimitsFirstMatchesAndUnsupportedRelations) {
  auto settings = Settings(qeltSpatialRelIntersects);
  VettorRelationshipOperator relations;
  ASSERT_OK(relations.Initialize(settings));
  VettorFeature line = LineOf(1, {{0, 0}, {10, 0}});
  VettorFeature a = LineOf(2, {{1, -1}, {1, 1}}), b = LineOf(3, {{2, -1}, {2, 1}});
  VettorFeature clear = LineOf(4, {{0, 5}, {10, 5}});
  std::vector<VettorRelatedPair> found;
  // The line is among its own candidates and is not paired with itself. Lines a and b cross it at
  // x = 1 and x = 2, the clear one runs 5 above it, and two matches stay below the limit of 3.
  ASSERT_OK(relations.EvaluateCandidates(&line, {&line, &a, &clear, &b}, found, 3));
  EXPECT_EQ(found, (std::vector<VettorRelatedPair>{{1, GUID{1}, 2}, {1, GUID{1}, 3}}));
  found.clear();
  ASSERT_OK(relations.EvaluateCandidates(&line, {&a, &b}, found, 2));
  EXPECT_TRUE(found.empty()) << "the second match reaches the limit and drops both";

  // Without a spatial reference the operator says so, and then relates the shapes exactly.
  VettorRelationshipOperator bare;
  EXPECT_EQ(bare.Initialize(VettorSpatialJoinConfig{.relation = qeltSpatialRelIntersects}), E_FAIL);
  // A local coordinate system is refused in the same way as an empty setting. The operator can
  // still be used after the failure, and finds the crossing of a.
  settings.spatialReferenceText = BString(u"LOCAL_CS[\"Plan\"]");
  EXPECT_EQ(bare.Initialize(settings), E_FAIL);
  ASSERT_OK(bare.EvaluateCandidates(&line, {&a, &clear}, found, 9));
  EXPECT_EQ(found, (std::vector<VettorRelatedPair>{{1, GUID{1}, 2}}));
  found.clear();
  // Starts from fresh settings to put the projected reference back in place of the local one.
  settings = Settings(qeltSpatialRelIntersects);

  // With this flag the search ends at the first match: b crosses the line as well but is not
  // listed.
  settings.reportDangles = true;
  ASSERT_OK(relations.Initialize(settings));
  ASSERT_OK(relations.EvaluateCandidates(&line, {&a, &b}, found, 0x7FFFFFFF));
  EXPECT_EQ(found, (std::vector<VettorRelatedPair>{{1, GUID{1}, 2}}));

  std::vector<VettorMatchPair> pairs;
  EXPECT_EQ(relations.Execute(nullptr, nullptr, &pairs), E_INVALIDARG);
  const std::vector<VettorFeature*> candidates{&a, &clear};
  ASSERT_OK(relations.Execute(&line, &candidates, &pairs));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].second->objectId, 2u);
  // The pair owns its own feature, so it does not point back at the caller's object.
  EXPECT_NE(pairs[0].second.get(), &a) << "a copy";

  // A missing candidate fails the call; pairs found before it stay, records do not.
  const std::vector<VettorFeature*> gap{&a, nullptr};
  // The list held one pair from the call before. Line a is added ahead of the null, which makes
  // two, and they remain although the call fails.
  EXPECT_EQ(relations.Execute(&line, &gap, &pairs), E_FAIL);
  EXPECT_EQ(pairs.size(), 2u);
  found.clear();
  // The same list fails here too, even though a precedes the null and the flag for stopping at the
  // first match is still on. In this method a failure leaves no records behind.
  EXPECT_EQ(relations.EvaluateCandidates(&line, gap, found, 9), E_FAIL);
  EXPECT_TRUE(found.empty());

  // Initialize accepts relations that the operator cannot carry out; the refusal comes later and
  // depends on the method. For contains, Execute reports it as unsupported while
  // EvaluateCandidates succeeds. For the envelope relation, EvaluateCandidates reports it.
  settings.relation = qeltSpatialRelContains;
  ASSERT_OK(relations.Initialize(settings));
  EXPECT_EQ(relations.Execute(&line, &candidates, &pairs), kErrorNotSupported);
  EXPECT_EQ(relations.EvaluateCandidates(&line, candidates, found, 9), S_OK);
  settings.relation = qeltSpatialRelEnvelopeIntersects;
  ASSERT_OK(relations.Initialize(settings));
  EXPECT_EQ(relations.EvaluateCandidates(&line, candidates, found, 9), kErrorNotSupported);
  settings.relation = qeltSpatialRelUndefined;
  ASSERT_OK(relations.Initialize(settings));
  EXPECT_EQ(relations.EvaluateCandidates(&line, candidates, found, 9), E_FAIL) << "no test to run";
}

TEST(RelationOperator, ComparesShapesWithCurvesAlongTheirCurves) {
  // An arc from (0, 0) to (10, 0) that rises to (5, 3): the lines below meet the arc, or lie near
  // it, and none meets its chord.
  auto arc = std::make_shared<F::Polyline>();
  arc->start_path(0, 0);
  arc->line_to(10, 0);
  // Turns the first segment, so far the straight chord along y = 0, into an arc through (5, 3).
  arc->set_curve(0, F::Curve::circular_arc({5, 3}));
  VettorFeature curved = FeatureOf(1, arc, qeltGeometryPolyline);
  ASSERT_TRUE(curved.HasCurves());
  // It starts at y = 2, above the chord, and passes the arc's top at y = 3. A comparison that
  // ignored the curve would find no contact.
  VettorFeature crossing = LineOf(2, {{5, 2}, {5, 5}});
  VettorFeature near = LineOf(3, {{5, 3.5}, {5, 5}});
  VettorFeature far = LineOf(4, {{5, 6}, {5, 9}});
  // The arc only grazes this line at (5, 3): at x = 4 and x = 6 the arc is at about 2.91.
  VettorFeature onTop = LineOf(5, {{4, 3}, {6, 3}});
  VettorFeature onward = LineOf(6, {{10, 0}, {15, 0}});

  auto settings = Settings(qeltSpatialRelIntersects);
  VettorRelationshipOperator relations;
  ASSERT_OK(relations.Initialize(settings));
  // The answer starts as true, so a test that leaves it unwritten cannot pass the EXPECT_FALSE
  // lines by accident.
  const auto holds = [&](auto test, VettorFeature& a, VettorFeature& b) {
    VARIANT_BOOL answer = VARIANT_TRUE;
    EXPECT_OK((relations.*test)(&a, &b, &answer));
    return answer == VARIANT_TRUE;
  };
  using Op = VettorRelationshipOperator;
  EXPECT_TRUE(holds(&Op::Intersects, curved, crossing));
  EXPECT_TRUE(holds(&Op::Intersects, crossing, curved)) << "either side may have the curve";
  EXPECT_TRUE(holds(&Op::Crosses, curved, crossing));
  EXPECT_FALSE(holds(&Op::Touches, curved, crossing));
  EXPECT_TRUE(holds(&Op::Intersects, curved, onTop)) << "at the arc's top";
  // Touching requires that the interiors stay apart. The point (5, 3) lies within both lines and
  // is an end of neither, so they intersect without touching.
  EXPECT_FALSE(holds(&Op::Touches, curved, onTop)) << "inside both";
  // These two meet at (10, 0), an end of each, and nowhere else.
  EXPECT_TRUE(holds(&Op::Touches, curved, onward));
  EXPECT_FALSE(holds(&Op::Intersects, curved, near));
  EXPECT_FALSE(holds(&Op::Within, curved, crossing));
  EXPECT_TRUE(holds(&Op::Equals, curved, curved));

  std::vector<VettorRelatedPair> found;
  ASSERT_OK(relations.EvaluateCandidates(&curved, {&crossing, &near, &far}, found, 0x7FFFFFFF));
  EXPECT_EQ(found, (std::vector<VettorRelatedPair>{{1, GUID{1}, 2}}));

  // Within the tolerance, by the proximity of the curve.
  settings.searchTolerance = 1;
  settings.toleranceTest = true;
  ASSERT_OK(relations.Initialize(settings));
  found.clear();
  ASSERT_OK(relations.EvaluateCandidates(&curved, {&crossing, &near, &far}, found, 0x7FFFFFFF));
  EXPECT_EQ(found, (std::vector<VettorRelatedPair>{{1, GUID{1}, 2}, {1, GUID{1}, 3}}));

  settings.searchTolerance = 0;
  settings.relation = qeltSpatialRelRelation;
  // The pattern is a DE-9IM matrix read row by row: F in the first place demands that the
  // interiors do not meet, and 0 in the fifth that the boundaries meet in points. The crossing
  // line and the one at the top fail the first demand, the far one fails the second.
  settings.relatePattern = BString(u"F***0****");
  ASSERT_OK(relations.Initialize(settings));
  found.clear();
  ASSERT_OK(
      relations.EvaluateCandidates(&curved, {&crossing, &onTop, &far, &onward}, found, 0x7FFFFFFF));
  EXPECT_EQ(found, (std::vector<VettorRelatedPair>{{1, GUID{1}, 6}}))
      << "only the line that goes on from the arc's end shares a boundary point and no more";
}

// The same variables take the result of each call in turn, so a later call must overwrite or clear
// what an earlier one left there. Kind 1 is a geographic system and kind 2 a projected one.
TEST(JoinSpatialReference, IsChosenByTheKindsAndTheUnit) {
  const VettorSpatialJoin join;
  const auto geographic = MakeSpatialReference(4326);
  const auto projected = MakeSpatialReference(32633);
  const VettorEnvelope extent(-100, 30, -90, 50);
  ISpatialReferencePtr chosen;
  BString text;
  // Both inputs are in degrees but metres are asked for, so a projection is built to fit the
  // extent.
  ASSERT_OK(join.CreateDefaultProjectedSpatialReference(geographic, geographic, &extent,
                                                        VARIANT_TRUE, qeltMeters, &chosen, &text));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(VettorUtilities::GetCoordinateSystemKind(chosen), 2);
  const std::string wkt = ToUtf8(text.View());
  // The values follow from the extent of -100 to -90 by 30 to 50. Its centre gives the meridian
  // -95 and the latitude 40, and the parallels 35 and 45 lie 5 degrees, a quarter of its height,
  // inside the lower and upper edges.
  for (const char* parameter : {"\"Central_Meridian\",-95", "\"Standard_Parallel_1\",45",
                                "\"Standard_Parallel_2\",35", "\"Latitude_Of_Origin\",40"}) {
    EXPECT_NE(wkt.find(parameter), std::string::npos) << parameter << " in " << wkt;
  }
  // For a mixed pair the unit decides: degrees select the geographic system.
  ASSERT_OK(join.CreateDefaultProjectedSpatialReference(
      geographic, projected, &extent, VARIANT_TRUE, qeltDecimalDegrees, &chosen, &text));
  EXPECT_EQ(VettorUtilities::GetCoordinateSystemKind(chosen), 1);
  EXPECT_EQ(join.CreateDefaultProjectedSpatialReference(geographic, projected, &extent,
                                                        VARIANT_TRUE, 0, &chosen, &text),
            S_OK);
  // The pointer still held the result of the call before, so this also shows that it is cleared on
  // success without a choice.
  EXPECT_FALSE(chosen) << "no kind is needed, and none is chosen";
  ASSERT_OK(join.CreateDefaultProjectedSpatialReference(projected, projected, &extent, VARIANT_TRUE,
                                                        qeltDecimalDegrees, &chosen, &text));
  EXPECT_EQ(VettorUtilities::GetCoordinateSystemKind(chosen), 1) << "the projection's own system";
  // With the flag off, neither an extent nor a unit is needed, and the projected system of the
  // first input is the kind chosen.
  ASSERT_OK(join.CreateDefaultProjectedSpatialReference(projected, geographic, nullptr,
                                                        VARIANT_FALSE, 0, &chosen, &text));
  EXPECT_EQ(VettorUtilities::GetCoordinateSystemKind(chosen), 2);
  // The first reference is required even where the extent and the unit are not.
  EXPECT_EQ(join.CreateDefaultProjectedSpatialReference(nullptr, geographic, nullptr, VARIANT_FALSE,
                                                        0, &chosen, &text),
            E_INVALIDARG);
}

}  // namespace
}  // namespace morvath
