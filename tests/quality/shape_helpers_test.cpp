/*
 * Exercises the helpers that turn geometries into shape bytes and back, read spatial references
 * from text, judge slivers, derive end and intersection points, and split feature collections.
 * Geometries are built in memory and, where a test needs features, turned into bytes, wrapped in a
 * feature and added to a collection that also carries the spatial reference. The tests share no
 * state. Within a test an output variable is often passed again, so leftovers from the call before
 * would show.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/utilities/feature_sets.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/spatial_references.h"
#include "morvath/quality/utilities/units.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

using namespace VettorUtilities;
namespace F = Frondel;

// The corners run clockwise with y up; close_all_paths supplies the last edge, so the start point
// is not repeated.
F::Smart_ptr<F::Geometry> Square(double x, double y, double size) {
  auto square = std::make_shared<F::Polygon>();
  square->start_path(x, y);
  square->line_to(x, y + size);
  square->line_to(x + size, y + size);
  square->line_to(x + size, y);
  square->close_all_paths();
  return square;
}

// Writes the lowest byte first, whatever the host's byte order: 5 | 1u << 29 is 0x20000005 and
// becomes 05 00 00 20.
F::Byte_buffer TypeWord(uint32_t word) {
  F::Byte_buffer buffer(4);
  for (int i = 0; i < 4; ++i) buffer.bytes()[i] = static_cast<uint8_t>(word >> (8 * i));
  return buffer;
}

TEST(ShapeBuffers, TellTheirTypeAndBecomeGeometries) {
  // Bit 29 is set on top of type 5 and the answer is still polygon, so the whole word must not be
  // compared. An unknown type gives the null type.
  const F::Byte_buffer curvedPolygon = TypeWord(5 | 1u << 29), unknown = TypeWord(31);
  EXPECT_EQ(GetGeometryTypeFromGeometryBuffer(&curvedPolygon), qeltGeometryPolygon);
  EXPECT_EQ(GetGeometryTypeFromGeometryBuffer(&unknown), qeltGeometryNull);
  const F::Byte_buffer tooShort(3);
  EXPECT_EQ(GetGeometryTypeFromGeometryBuffer(&tooShort), qeltGeometryNull);

  const auto shape = GetByteDataFromGeometry(Square(0, 0, 2));
  ASSERT_TRUE(shape);
  EXPECT_EQ(GetGeometryTypeFromGeometryBuffer(shape.get()), qeltGeometryPolygon);
  EXPECT_FALSE(GetByteDataFromGeometry(std::make_shared<F::Polygon>()));
  IGeometryPtr geometry;
  // A requested type of 9 gives E_NOINTERFACE, while a supported type that does not fit the bytes
  // gives E_FAIL below.
  EXPECT_EQ(CreateGeometryFromShapeBuffer(shape.get(), static_cast<qeltGeometryType>(9), nullptr,
                                          &geometry),
            E_NOINTERFACE);
  ASSERT_OK(CreateGeometryFromShapeBuffer(shape.get(), qeltGeometryPolygon, nullptr, &geometry));
  ISpatialReferencePtr reference;
  ASSERT_OK(geometry->get_SpatialReference(&reference));
  EXPECT_FALSE(reference);
  VettorEnvelope bounds;
  // Set before the call because only the extent may be filled in; the caller's tolerance must
  // survive.
  bounds.tolerance = 0.5;
  ASSERT_OK(GetGeometryEnvelope(geometry, bounds));
  EXPECT_EQ(bounds, VettorEnvelope(0, 0, 2, 2));
  EXPECT_EQ(bounds.tolerance, 0.5);
  // S_FALSE counts as success in COM, so SUCCEEDED does not reveal a null geometry. The old extent
  // must be gone afterwards.
  EXPECT_EQ(GetGeometryEnvelope(nullptr, bounds), S_FALSE);
  EXPECT_TRUE(bounds.IsEmpty());
  EXPECT_EQ(CreateGeometryFromShapeBuffer(shape.get(), qeltGeometryPolyline, nullptr, &geometry),
            E_FAIL)
      << "a polygon's bytes are no line";
}

TEST(SpatialReferences, ComeFromTextOrRefuseIt) {
  BString text;
  ASSERT_OK(GetWKTFromSpatialReference(MakeSpatialReference(4326), &text));
  String lower(text.View());
  // Setting bit 0x20 makes an ASCII capital small, G (0x47) into g (0x67). Six letters cover the
  // keyword GEOGCS, which must be recognised in either case.
  for (size_t i = 0; i < 6; ++i) lower[i] = static_cast<char16_t>(lower[i] | 0x20);
  ISpatialReferencePtr made;
  ASSERT_OK(CreateSpatialReferenceFromWKT(lower, &made));
  EXPECT_EQ(GetCoordinateSystemKind(made), 1);
  // made still holds the reference from the call before, so finding it null afterwards proves that
  // a refusal clears the output.
  EXPECT_EQ(CreateSpatialReferenceFromWKT(u"VERTCS[\"x\"]", &made), kErrorNoSpatialReference);
  EXPECT_FALSE(made);
  EXPECT_EQ(CreateSpatialReferenceFromWKT(u"PROJCS[\"broken\",nothing]", &made),
            kErrorNoSpatialReference)
      << "a text that does not import is no reference";
  EXPECT_FALSE(made);
  EXPECT_EQ(CreateSpatialReferenceFromWKT(u"", &made), E_INVALIDARG);

  F::Smart_ptr<F::Spatial_reference> kernel;
  ASSERT_OK(ConvertSpatialReference(0, MakeSpatialReference(32633), kernel));
  EXPECT_DOUBLE_EQ(kernel->get_tolerance(F::Semantics::position), 0.001);
  EXPECT_EQ(ConvertSpatialReference(0, nullptr, kernel), E_INVALIDARG);
  // Above 0, the argument only asks for the reference's own tolerance, whatever its value.
  const auto coarse = MakeSpatialReference(32633);
  ASSERT_OK(ISpatialReferenceToleranceInfoPtr(coarse)->put_XYTolerance(0.25));
  ASSERT_OK(ConvertSpatialReference(0.5, coarse, kernel));
  EXPECT_DOUBLE_EQ(kernel->get_tolerance(F::Semantics::position), 0.25);
  // The reference still has its own 0.25, yet 0 as argument gives 0.001, so kernel must be
  // replaced on each successful call.
  ASSERT_OK(ConvertSpatialReference(0, coarse, kernel));
  EXPECT_DOUBLE_EQ(kernel->get_tolerance(F::Semantics::position), 0.001);
}

TEST(ShapeHelpers, SliversEndPointsAndUnitCodes) {
  const auto square = Square(0, 0, 1);  // thinness π/4
  const auto meters = F::Spatial_reference::create(32633);
  const auto squareMeters = GetAreaUnit(u"square-meters");
  // Thinness is 4π * area / perimeter², here 4π / 16 or about 0.785: below 0.8 but not below 0.7.
  // A maximum area of 0 means no limit.
  EXPECT_TRUE(PolygonIsSliver(meters, squareMeters, 0, 0.8, square));
  EXPECT_FALSE(PolygonIsSliver(meters, squareMeters, 0, 0.7, square));
  // Thinness peaks at 1, for a circle. A limit of 1.5 is therefore refused, although 0.785 is
  // smaller.
  EXPECT_FALSE(PolygonIsSliver(meters, squareMeters, 0, 1.5, square));
  EXPECT_FALSE(PolygonIsSliver(meters, squareMeters, 1, 0.8, square)) << "1 is not below 1";
  EXPECT_TRUE(PolygonIsSliver(meters, squareMeters, 1.5, 0.8, square));
  EXPECT_FALSE(PolygonIsSliver(meters, squareMeters, 0, 0.8, nullptr));
  // The distance is exactly 5, so this limit is inclusive, unlike the area limit above.
  EXPECT_TRUE(DistanceWithinTolerance({0, 0}, {3, 4}, 5));

  F::Polyline lines;
  lines.start_path(0, 0);
  lines.line_to(1, 0);
  lines.line_to(2, 0);
  lines.line_to(3, 0);
  lines.start_path(10, 0);
  lines.line_to(11, 0);
  lines.line_to(12, 0);
  lines.line_to(13, 1);
  VettorFeatureCollection source, ends;
  const VettorFeature line(8, 3, GUID{8}, qeltGeometryPolyline,
                           GetByteDataFromGeometry(std::make_shared<F::Polyline>(lines)),
                           VettorEnvelope(0, 0, 13, 1));
  source.AddFeature(&line);
  source.spatialReference = MakeSpatialReference(32633);
  // Two paths with two ends each make four points, in path order with start before end. The inner
  // vertices at x = 1, 2, 11 and 12 must not appear.
  ASSERT_OK(GenerateEndPointVettorFeatures(source, ends));
  ASSERT_EQ(ends.features.size(), 4u);
  const double xs[] = {0, 3, 10, 13};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ends.features[i]->envelope.xmin, xs[i]);
    EXPECT_EQ(ends.features[i]->objectId, 8u);
    EXPECT_EQ(ends.features[i]->classId, 3u);
    EXPECT_EQ(ends.features[i]->geometryType, qeltGeometryPoint);
  }
  EXPECT_TRUE(ends.spatialReference);
  EXPECT_EQ(ends.classId, 0u) << "appended directly";

  // Starts at 7 so that a written 0 differs from an untouched variable. For metres both code and
  // factor are 0, so the factor cannot be used blindly as a multiplier.
  double factor = 7;
  EXPECT_EQ(GetLinearUnitCode(u"Meter", &factor), 0);
  EXPECT_EQ(factor, 0.0);
  EXPECT_EQ(GetLinearUnitCode(u"foot_us", &factor), 9);
  EXPECT_EQ(factor, 0.3048006096);
  factor = 7;
  EXPECT_EQ(GetLinearUnitCode(u"", &factor), 0);
  EXPECT_EQ(factor, 7);
}

TEST(FeatureSets, SplitByKeysAndFindMeetingPoints) {
  VettorFeatureCollection features;
  // Object id 5 occurs twice, and the features have no shape bytes, so the split can rest only on
  // keys.
  for (const uint64_t id : {5, 6, 5}) {
    const VettorFeature feature(id, 1, GUID{}, qeltGeometryPolygon, nullptr,
                                VettorEnvelope(id, 0, id + 1, 1));
    features.AddFeature(&feature);
  }
  const std::vector<VettorFeatureKey> keys{{5, GUID{}, 0}, {7, GUID{}, 0}};
  // With true a key is used up by one match: one 5 goes to once, the other 5 and the 6 to rest.
  // With false both fives match, giving 2 and 1. Key 7 adds nothing.
  auto [once, rest] = set_intersection_with_hash_table(features, keys, true);
  EXPECT_EQ(once.features.size(), 1u);
  EXPECT_EQ(rest.features.size(), 2u);
  auto [both, others] = set_intersection_with_hash_table(features, keys, false);
  EXPECT_EQ(both.features.size(), 2u);
  EXPECT_EQ(others.features.size(), 1u);
  features.spatialReference = MakeSpatialReference(4326);
  auto [none, all] = set_intersection_with_hash_table(features, {}, true);
  EXPECT_TRUE(none.features.empty());
  EXPECT_EQ(all.features.size(), 3u);
  EXPECT_TRUE(all.spatialReference);

  auto crossing = std::make_shared<F::Polyline>(), other = std::make_shared<F::Polyline>();
  crossing->start_path(0, 0);
  crossing->line_to(2, 2);
  other->start_path(0, 2);
  other->line_to(2, 0);
  const auto reference = F::Spatial_reference::create(32633);
  F::Smart_ptr<F::Multi_point> points;
  ASSERT_OK(GenerateIntersectionGeometry(crossing, other, reference, points));
  ASSERT_EQ(points->get_point_count(), 1);
  EXPECT_EQ(points->get_xy(0), (F::Point_2D{1, 1}));
  // The line enters the square at (0.5, 0.5) and ends inside it at (2, 2), so it meets the
  // boundary once.
  ASSERT_OK(GenerateIntersectionGeometry(crossing, Square(0.5, 0.5, 2), reference, points));
  EXPECT_EQ(points->get_point_count(), 1) << "where it crosses the boundary";
  // The small square lies inside the large one without touching its edge. Finding no meeting point
  // is still success, with an empty point set.
  ASSERT_OK(GenerateIntersectionGeometry(Square(1, 1, 1), Square(0, 0, 5), reference, points));
  EXPECT_EQ(points->get_point_count(), 0);
  ASSERT_OK(
      GenerateIntersectionGeometry(crossing, std::make_shared<F::Point>(1, 1), reference, points));
  EXPECT_EQ(points->get_point_count(), 0) << "a point's boundary is empty";
  EXPECT_EQ(GenerateIntersectionGeometry(nullptr, other, reference, points), E_INVALIDARG);
  // An option that is not accepted is reported by an exception, not by an error code as in the
  // calls above.
  EXPECT_THROW(
      GetGapsOrOverlaps(features, static_cast<F::Operator_polygon_overlay::Option_flags>(2)),
      std::invalid_argument);
}

TEST(FeatureSets, GapsAndOverlapsOfPolygons) {
  const auto collection = [](std::initializer_list<F::Smart_ptr<F::Geometry>> polygons) {
    VettorFeatureCollection features;
    uint64_t id = 0;
    for (const auto& polygon : polygons) {
      const VettorFeature feature(++id, 1, GUID{}, qeltGeometryPolygon,
                                  GetByteDataFromGeometry(polygon), VettorEnvelope());
      features.AddFeature(&feature);
    }
    features.spatialReference = MakeSpatialReference(32633);
    return features;
  };
  const auto area = [](const std::vector<F::Smart_ptr<F::Geometry>>& found) {
    double total = 0;
    for (const auto& polygon : found) total += polygon->calculate_area_2D();
    return total;
  };
  // The first two squares share the strip from x = 1 to 2 with height 2, so area 2. The space
  // towards the third is not enclosed and is no gap.
  const auto overlapping = collection({Square(0, 0, 2), Square(1, 0, 2), Square(10, 10, 1)});
  EXPECT_NEAR(area(GetGapsOrOverlaps(overlapping, F::Operator_polygon_overlay::overlaps)), 2, 1e-9);
  EXPECT_TRUE(GetGapsOrOverlaps(overlapping, F::Operator_polygon_overlay::gaps).empty());

  // Four pieces of a frame around a hole of 1 x 1.
  auto bar = [](double x0, double y0, double x1, double y1) {
    auto polygon = std::make_shared<F::Polygon>();
    polygon->start_path(x0, y0);
    polygon->line_to(x0, y1);
    polygon->line_to(x1, y1);
    polygon->line_to(x1, y0);
    polygon->close_all_paths();
    return F::Smart_ptr<F::Geometry>(polygon);
  };
  // The bars leave out only the square from (1, 1) to (2, 2), area 1. They share edges but no
  // area, so there is no overlap.
  const auto frame =
      collection({bar(0, 0, 3, 1), bar(0, 2, 3, 3), bar(0, 1, 1, 2), bar(2, 1, 3, 2)});
  EXPECT_NEAR(area(GetGapsOrOverlaps(frame, F::Operator_polygon_overlay::gaps)), 1, 1e-9);
  EXPECT_TRUE(GetGapsOrOverlaps(frame, F::Operator_polygon_overlay::overlaps).empty());
}

}  // namespace
}  // namespace morvath
