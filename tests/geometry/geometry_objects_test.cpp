/*
 * Checks geometry objects from outside, through their shape bytes, their copies and the kernel
 * geometry they wrap. Sample kernels become objects, are exported to bytes, read into an empty
 * object of the same type and compared; damaged bytes must be refused. Other tests hand kernels
 * over directly, or edit parts, Z values and extents through the interfaces and read the effect
 * back through another interface of the same object. The footprint setting of the last test is
 * shared state and has to be restored.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/sample_shapes.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/values/cloning.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/model/geometry/segment.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/frondel/multi_path.h"
#include "support/errors.h"
#include "support/geometries.h"
#include "support/round_trip.h"

namespace morvath {
namespace {

using Bytes = std::vector<uint8_t>;

// Uses a non-fatal check because gtest's fatal assertions need a function that returns void. After
// a failure the caller gets whatever bytes were written.
Bytes ShapeOf(IGeometry* geometry) {
  Bytes shape;
  EXPECT_OK(ExportShape(geometry, shape));
  return shape;
}

// An import does not change the type of its target, so the target has to be created with the type
// of the original.
IGeometryPtr EmptyLike(IGeometry* geometry) {
  IGeometryPtr empty;
  EXPECT_OK(CreateGeometry(ValueOf(geometry, &IGeometry::get_GeometryType), nullptr, &empty));
  return empty;
}

TEST(ShapeBuffer, FollowsTheLayout) {
  const IPolylinePtr line = MakeLine({{1, 2}, {3, 0}});
  // Measures are switched on before the end point is replaced; only that new end carries one, so
  // the start vertex stays without.
  ASSERT_OK(IMAwarePtr(line)->put_MAware(VARIANT_TRUE));
  const IPointPtr end = MakePoint(3, 0);
  ASSERT_OK(end->put_M(7));
  ASSERT_OK(line->put_ToPoint(end));

  ByteWriter expected;
  expected.Write<uint32_t>(23);
  expected.WriteArray(std::array{1.0, 0.0, 3.0, 2.0});
  expected.WriteArray(std::array{1, 2, 0});
  // Two vertices, then the lowest and highest measure, then a measure for each vertex. The start
  // has none and is written as kEmptyCoordinate, which the range leaves out: it is 7 to 7.
  expected.WriteArray(std::array{1.0, 2.0, 3.0, 0.0, 7.0, 7.0, kEmptyCoordinate, 7.0});
  EXPECT_EQ(ShapeOf(line), expected.TakeBytes());
}

// Equality of objects and equality of bytes are both asked for, since a value lost on export would
// be missing from both byte strings and go unnoticed there.
TEST(ShapeBuffer, KeepsEveryShapeExactlyAndRefusesEveryCut) {
  for (const auto& sample : SampleShapes()) {
    const IGeometryPtr original = ObjectFor(*sample);
    const IGeometryPtr copy = EmptyLike(original);
    const Bytes shape = ShapeOf(original);
    ASSERT_OK(ImportShape(shape, copy));
    EXPECT_TRUE(AreEqualObjects(original, copy)) << int{shape[0]};
    EXPECT_EQ(ShapeOf(copy), shape);

    // Tries each shorter length, from 0 bytes to one byte less than the whole. A cut is copied
    // into its own vector, so the bytes that were cut off do not lie behind it.
    for (auto end = shape.begin(); end != shape.end(); ++end) {
      const Bytes cut(shape.begin(), end);
      if (SUCCEEDED(ImportShape(cut, copy))) {
        // The format lets the Z types whose number implies measures end after their Z values.
        EXPECT_THAT(int{shape[0]}, testing::AnyOf(11, 13, 15, 18, 31));
        // An accepted cut has lost its measures, and exporting it gives the length of the cut
        // again. So the cut can only have fallen exactly behind the Z values, not somewhere within
        // the measures.
        EXPECT_FALSE(FlagOf(IMAwarePtr(copy), &IMAware::get_MAware));
        EXPECT_EQ(ShapeOf(copy).size(), cut.size());
        continue;
      }
      // The copy still holds the complete shape when the first cut arrives. A refused import must
      // therefore empty its target and not leave the old content or half of the new.
      ASSERT_EQ(ImportShape(cut, copy), kErrorInvalidGeometry);
      ASSERT_TRUE(FlagOf(copy, &IGeometry::get_IsEmpty));
      TakeErrorText();
    }
  }
}

// Byte offsets for this two-part line: type at 0, box at 4, part count at 36, point count at 40,
// part starts at 44 and 48, points from 52. With four points, a second part starting at 5 lies
// past the end, and a first part must start at 0. A count of 1 << 30 part starts of 4 bytes needs
// 2^32 bytes, which would wrap to 0 in 32 bits.
TEST(ShapeBuffer, RefusesForgedCountsAndOtherKinds) {
  const IGeometryPtr lines = MakeLines({{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}}});
  const struct {
    size_t offset;
    int32_t value;
  } forgeries[] = {{0, 7},           {36, -1}, {36, 1 << 30}, {36, 0},
                   {40, 0x7FFFFFFF}, {44, 1},  {48, -2},      {48, 5}};
  for (const auto [offset, value] : forgeries) {
    Bytes shape = ShapeOf(lines);
    std::memcpy(&shape[offset], &value, sizeof value);
    EXPECT_EQ(ImportShape(shape, EmptyLike(lines)), kErrorInvalidGeometry)
        << offset << " " << value;
  }
  // Intact bytes for the wrong kind of target give a different error from damaged bytes, so
  // callers can tell the two apart.
  EXPECT_EQ(ImportShape(ShapeOf(lines), MakePoint(0, 0)), kErrorGeometryTypeNotSupported);
  EXPECT_EQ(ImportShape(ShapeOf(lines), CreateObject<IGeometry>(kLineClass)),
            kErrorGeometryTypeNotSupported);

  // The shape needs 52 + 4 * 16 = 116 bytes; a buffer of 50 is refused.
  Bytes small(50);
  EXPECT_EQ(IShapeBufferPtr(lines)->ExportToShape(0, 50, small.data(), nullptr), E_INVALIDARG);
  TakeErrorText();
}

TEST(GeometryObjects, SurviveCloningStreamsAndXml) {
  const ISpatialReferencePtr reference = MakeSpatialReference(32633);
  const auto bag = CreateObject<IGeometryCollection>(kGeometryBagClass);
  const auto samples = SampleShapes();
  for (size_t i = 0; i < samples.size(); i += 3) {
    const IGeometryPtr geometry = ObjectFor(*samples[i], reference);
    EXPECT_TRUE(SurvivesCopying(geometry)) << i;
    EXPECT_TRUE(SurvivesCopying(ObjectOf(geometry, &IGeometry::get_Envelope))) << i;
    // The index runs over multiples of 3, so this picks 9, 54, 99 and so on. With a remainder that
    // 3 does not divide, nothing would match and the bag would stay empty.
    if (i % 45 == 9) {
      ASSERT_OK(bag->AddGeometry(geometry));
    }
  }
  EXPECT_TRUE(SurvivesCopying(bag));

  for (const auto through : {ThroughStream, ThroughXml}) {
    const IGeometryPtr back(through(MakePoint(1, 2, reference)));
    // The reference that comes back is another object, so it is compared by value and not by
    // pointer.
    EXPECT_TRUE(AreEqualObjects(ObjectOf(back, &IGeometry::get_SpatialReference), reference));
  }
}

TEST(GeometryObjects, TakeTheKernelOnlyOfTheirOwnKind) {
  Frondel::Polygon rings;
  rings.add_envelope(Frondel::Envelope({0, 0, 2, 1}));
  rings.add_envelope(Frondel::Envelope({5, 5, 6, 6}));
  // Kept for comparison because the kernel handed to a successful TakeKernel is not relied on
  // afterwards; what the polygon holds is checked against this copy.
  const Frondel::Polygon before = rings;

  const IGeometryPtr line = MakeLine({{0, 0}, {1, 1}});
  EXPECT_EQ(IKernelGeometryPtr(line)->TakeKernel(rings), E_INVALIDARG);
  IGeometryPtr ring;
  ASSERT_OK(CreateGeometry(qeltGeometryRing, nullptr, &ring));
  Frondel::Polyline paths;
  // The two rings become two paths, one more than a ring object can hold.
  paths.add(rings);
  EXPECT_EQ(IKernelGeometryPtr(ring)->TakeKernel(paths), E_INVALIDARG);  // one path at most
  // A refusal must leave the caller's kernel as it was.
  EXPECT_TRUE(rings.equals(before));

  const IGeometryPtr polygon = MakeBox({0, 0, 9, 9});
  ASSERT_OK(IKernelGeometryPtr(polygon)->TakeKernel(rings));
  EXPECT_TRUE(IKernelGeometryPtr(polygon)->Kernel().equals(before));
  EXPECT_EQ(ValueOf(IGeometryCollectionPtr(polygon), &IGeometryCollection::get_GeometryCount), 2);

  const IGeometryPtr point = MakePoint(1, 2);
  Frondel::Envelope box({0, 0, 2, 1});
  EXPECT_EQ(IKernelGeometryPtr(point)->TakeKernel(box), E_INVALIDARG);
  EXPECT_EQ(IKernelGeometryPtr(point)->TakeKernel(rings), E_INVALIDARG);
  // The description decides which attributes count. The point object becomes aware of ids merely
  // by taking a kernel that has them.
  Frondel::Point other({{3, 4}, 5, 6, 7}, {.has_z = true, .has_id = true});
  const Frondel::Point taken = other;
  ASSERT_OK(IKernelGeometryPtr(point)->TakeKernel(other));
  EXPECT_TRUE(IKernelGeometryPtr(point)->Kernel().equals(taken));
  EXPECT_TRUE(FlagOf(IPointIDAwarePtr(point), &IPointIDAware::get_PointIDAware));
}

TEST(GeometryObjects, HandOutAPointToRefillOnlyWhenThemselvesPoints) {
  const ISpatialReferencePtr reference = MakeSpatialReference(32633);
  const ISpatialReferencePtr other = MakeSpatialReference(4326);
  const IGeometryPtr line = MakeLine({{0, 0}, {1, 1}});
  ASSERT_OK(line->putref_SpatialReference(other));
  // For a line the answer is null and nothing else happens: the reference passed in is not adopted
  // and both vertices remain.
  EXPECT_EQ(IKernelGeometryPtr(line)->PointToRefill(reference), nullptr);
  EXPECT_EQ(ObjectOf(line, &IGeometry::get_SpatialReference).Get(), other.Get());
  EXPECT_EQ(ValueOf(IPointCollectionPtr(line), &IPointCollection::get_PointCount), 2);

  // The same point as TakeKernel and putref_SpatialReference make of it, for each reference before;
  // what its relations worked out from the point it was is forgotten.
  const Frondel::Point written({{3, 4}, 5, 6, 7}, {.has_m = true});
  // Covers a point that had no reference, one that had a different reference and one that already
  // had the requested one.
  for (ISpatialReference* held :
       {static_cast<ISpatialReference*>(nullptr), other.Get(), reference.Get()}) {
    const IGeometryPtr refilled = MakePoint(1, 2, held);
    const IGeometryPtr expected = MakePoint(1, 2, held);
    Frondel::Point copy = written;
    ASSERT_OK(IKernelGeometryPtr(expected)->TakeKernel(copy));
    ASSERT_OK(expected->putref_SpatialReference(reference));
    // Builds the other point in the reference the refilled point has at that moment, so the two
    // coordinate pairs compare directly, without a projection between them.
    const auto disjointFrom = [&](double x, double y) {
      VARIANT_BOOL holds = VARIANT_FALSE;
      const ISpatialReferencePtr own = ObjectOf(refilled, &IGeometry::get_SpatialReference);
      EXPECT_OK(IRelationalOperatorPtr(refilled)->Disjoint(MakePoint(x, y, own), &holds));
      return holds == VARIANT_TRUE;
    };
    // Asked before the refill so that the point has worked out a relation from (1, 2). If that
    // outlived the refill, the same question further down would still answer false.
    EXPECT_FALSE(disjointFrom(1, 2));
    Frondel::Point* const kernel = IKernelGeometryPtr(refilled)->PointToRefill(reference);
    ASSERT_TRUE(kernel);
    *kernel = written;
    EXPECT_TRUE(IKernelGeometryPtr(refilled)->Kernel().equals(written));
    EXPECT_EQ(ObjectOf(refilled, &IGeometry::get_SpatialReference).Get(), reference.Get());
    EXPECT_TRUE(AreEqualObjects(refilled, expected));
    EXPECT_TRUE(FlagOf(IMAwarePtr(refilled), &IMAware::get_MAware));
    // The written point holds 5 as its Z, but its description names only measures, and the
    // description counts.
    EXPECT_FALSE(FlagOf(IZAwarePtr(refilled), &IZAware::get_ZAware));
    EXPECT_TRUE(disjointFrom(1, 2));
    EXPECT_FALSE(disjointFrom(3, 4));
  }
}

TEST(GeometryObjects, KeepZWhileUnawareOfIt) {
  const IPolylinePtr line = MakeLine({});
  // The second and fourth points have no Z. The second lies a quarter of the way from x = 0 to x =
  // 4 and gets 5 + (9 - 5) / 4 = 6. The last has no neighbour beyond it and takes the 9 before it.
  const WKSPointZ points[] = {{0, 0, 5}, {1, 0}, {4, 0, 9}, {5, 0}};
  ASSERT_OK(IPointCollectionPtr(line)->SetWKSPointZs(points));
  const IZAwarePtr awareness(line);
  EXPECT_FALSE(FlagOf(awareness, &IZAware::get_ZSimple));
  ASSERT_OK(IZValuesPtr(line)->CalculateNonSimpleZs());
  EXPECT_TRUE(FlagOf(awareness, &IZAware::get_ZSimple));

  ASSERT_OK(awareness->put_ZAware(VARIANT_FALSE));
  // While unaware, the line exports as a plain type without Z. The values are only hidden, and
  // switching awareness back on must bring back the same four.
  EXPECT_EQ(ShapeOf(line)[0], 3);
  ASSERT_OK(awareness->put_ZAware(VARIANT_TRUE));
  for (int32_t i = 0; const double z : {5, 6, 9, 9}) {
    IPointPtr vertex;
    ASSERT_OK(IPointCollectionPtr(line)->get_Point(i++, &vertex));
    EXPECT_EQ(ValueOf(vertex, &IPoint::get_Z), z);
  }
}

TEST(GeometryObjects, EnvelopesUniteAndExpand) {
  const auto envelope = CreateObject<IEnvelope>(kEnvelopeClass);
  // Growing an empty envelope leaves it empty; it must not turn into a box around some origin.
  ASSERT_OK(envelope->Expand(1, 1, VARIANT_FALSE));
  EXPECT_TRUE(ExtentOf(envelope).IsEmpty());

  // The corners are given in reverse. The union must still read them as x from 2 to 4 and y from 0
  // to 6, and keep the top Z of 8 when boxes without a Z range follow.
  const IEnvelopePtr other = MakeEnvelope({4, 6, 2, 0});
  ASSERT_OK(other->PutZRange(3, 8));
  ASSERT_OK(envelope->Union(other));
  ASSERT_OK(envelope->Union(MakeEnvelope({})));
  ASSERT_OK(envelope->Union(MakeEnvelope({0, 1, 1, 2})));
  EXPECT_EQ(ExtentOf(envelope), (WKSEnvelope{0, 0, 4, 6}));
  EXPECT_EQ(ValueOf(envelope, &IEnvelope::get_ZMax), 8);

  // With VARIANT_TRUE the numbers are factors about the centre: width 4 becomes 8, so x runs from
  // -2 to 6, and height 6 becomes 3, so y runs from 1.5 to 4.5.
  ASSERT_OK(envelope->Expand(2, 0.5, VARIANT_TRUE));
  EXPECT_EQ(ExtentOf(envelope), (WKSEnvelope{-2, 1.5, 6, 4.5}));
  // With VARIANT_FALSE the numbers are added on each side. The height of 3 loses 4, the edges
  // cross, and the result is an empty envelope, not an inverted one.
  ASSERT_OK(envelope->Expand(0, -2, VARIANT_FALSE));
  EXPECT_TRUE(ExtentOf(envelope).IsEmpty());
}

TEST(GeometryObjects, HandOutPartsAndSegments) {
  const IPolylinePtr lines = MakeLines({{{0, 0}, {1, 0}, {2, 0}}, {{9, 9}}, {{5, 5}, {5, 7}}});
  const ISegmentCollectionPtr segments(lines);
  const auto arc = CreateObject<IConstructCircularArc>(kCircularArcClass);
  ASSERT_OK(arc->ConstructThreePoints(MakePoint(5, 7), MakePoint(6, 8), MakePoint(7, 7)));
  ASSERT_OK(segments->AddSegment(ISegmentPtr(arc)));
  // Two segments from the first path, none from the path with a single vertex, one from the third,
  // and the arc. The arc joins the last path, whose end is its start.
  EXPECT_EQ(ValueOf(segments, &ISegmentCollection::get_SegmentCount), 4);

  ISegmentPtr segment;
  // Segment indexes run on across the paths, so 2 is the vertical segment of the third path. The
  // valid range ends at 3, and 4 is refused.
  ASSERT_OK(segments->get_Segment(2, &segment));
  EXPECT_EQ(ValueOf(ILinePtr(segment), &ILine::get_Angle), std::numbers::pi / 2);
  EXPECT_EQ(segments->get_Segment(4, &segment), E_INVALIDARG);

  const IGeometryCollectionPtr parts(lines);
  // Removing two parts renumbers the segments: the arc moves from index 3 to 1. The collection was
  // obtained earlier and must show the change.
  ASSERT_OK(parts->RemoveGeometries(0, 2));
  ASSERT_OK(segments->get_Segment(1, &segment));
  EXPECT_TRUE(AreEqualObjects(segment, arc));
  IGeometryPtr path;
  ASSERT_OK(parts->get_Geometry(0, &path));
  EXPECT_TRUE(Supports<IPath>(path));
  // The arc adds only its end as a vertex; (6, 8) lies on the curve and is not listed.
  EXPECT_EQ(VerticesOf(path), (Points{{5, 5}, {5, 7}, {7, 7}}));
}

TEST(GeometryObjects, AMultiPatchCastsItsOutline) {
  // A roof that rises eastward over an L-shaped floor.
  const auto patches = CreateObject<IGeometryCollection>(kMultiPatchClass);
  const std::vector<WKSPointZ> strips[] = {{{0, 0, 0}, {0, 1, 0}, {4, 0, 3}, {4, 1, 3}},
                                           {{0, 0, 0}, {0, 2, 0}, {1, 0, 0}, {1, 2, 0}}};
  for (const auto& corners : strips) {
    const auto strip = CreateObject<IPointCollection>(kTriangleStripClass);
    ASSERT_OK(strip->SetWKSPointZs(corners));
    ASSERT_OK(patches->AddGeometry(IGeometryPtr(strip)));
  }
  const auto outlineArea = [&] {
    const auto east = CreateObject<IVector3D>(kVector3DClass);
    const auto up = CreateObject<IVector3D>(kVector3DClass);
    east->SetComponents(1, 0, 0);
    up->SetComponents(0, 0, 1);
    IGeometryPtr outline;
    // Drops the outline kept from an earlier call, so the second measurement sees the changed
    // setting.
    EXPECT_OK(IMultiPatchPtr(patches)->InvalidateFootprint());
    EXPECT_OK(IPlanarOutlinePtr(patches)->GetOutline(MakePoint(0, 0), east, up, &outline));
    return ValueOf(IAreaPtr(outline), &IArea::get_Area);
  };
  // Seen from above the strips cover 4 x 1 and 1 x 2 and share 1 x 1, which makes 4 + 2 - 1 = 5.
  // The box around them is 4 x 2, hence the 8 further down.
  EXPECT_DOUBLE_EQ(outlineArea(), 5);

  // The patches are never given this object, so the setting reaches them as shared state. The area
  // check is non-fatal, so the setting is put back even when the area is wrong.
  const auto environment = CreateObject<IGeometryEnvironment>(kGeometryEnvironmentClass);
  ASSERT_OK(environment->put_UseEnvelopeAsFootprint(VARIANT_TRUE));
  EXPECT_DOUBLE_EQ(outlineArea(), 8);
  ASSERT_OK(environment->put_UseEnvelopeAsFootprint(VARIANT_FALSE));
}

}  // namespace
}  // namespace morvath
