/*
 * Exercises GeometryPacking, which turns geometries into stored bytes and back, reads extents
 * straight from those bytes, and converts between the current and the older stored form. Tests
 * configure the fixture's packing object first, either by setting type and reference directly or
 * through the Compress helper, and then pack, unpack or query with it. Expected bytes are built
 * independently, from a shape export and a second compressor, so packing is not compared only with
 * itself. Failing input is checked through both the returned code and, in several cases, the state
 * of the output.
 */
#include "morvath/inmemory/class/geometry_packing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/inmemory/class/record_store.h"
#include "morvath/model/errors/spatial.h"
#include "support/geometries.h"

namespace morvath {
namespace {

// Google Test builds a new fixture for each test, so packing starts unconfigured every time and
// settings made in one test do not reach another.
class GeometryPackingTest : public testing::Test {
 protected:
  // Returns void because ASSERT_EQ needs it. A failed assertion here leaves only this helper, not
  // the calling test.
  void Compress(qeltGeometryType type) {
    packing.SetGeometryType(type);
    packing.SetSpatialReference(reference.Get());
    CoordRef coordRef{};
    ASSERT_EQ(KivCoreUtil::GetCoordRefPrecision(reference.Get(), coordRef), S_OK);
    // Two compressors are built from the same type and precision: packing takes ownership of its
    // own through the unique_ptr, while this one stays with the fixture to produce expected
    // streams.
    compressor = std::make_unique<ShapeCompressor>(type, coordRef);
    packing.SetCompressor(std::make_unique<ShapeCompressor>(type, coordRef));
    packing.SetCompression(true);
  }

  ISpatialReferencePtr reference = MakeSpatialReference(4326);
  std::unique_ptr<ShapeCompressor> compressor;
  GeometryPacking packing;
};

TEST_F(GeometryPackingTest, MakesEmptyGeometriesOfTheKindsItStores) {
  for (auto type : {qeltGeometryPoint, qeltGeometryMultipoint, qeltGeometryPolyline,
                    qeltGeometryPolygon, qeltGeometryEnvelope, qeltGeometryMultiPatch}) {
    IGeometryPtr geometry;
    ASSERT_EQ(GeometryPacking::CreateEmptyGeometryByType(type, &geometry), S_OK) << type;
    // Starts as a kind that is not in the list, so a getter that writes nothing fails the
    // comparison.
    qeltGeometryType made = qeltGeometryNull;
    geometry->get_GeometryType(&made);
    EXPECT_EQ(made, type);
  }
  for (auto type :
       {qeltGeometryNull, static_cast<qeltGeometryType>(7), static_cast<qeltGeometryType>(10)}) {
    // Starts with a real point, so the null check below proves that a refused type clears the
    // output rather than leaving it untouched.
    IGeometryPtr geometry = MakePoint(1, 1);
    EXPECT_EQ(GeometryPacking::CreateEmptyGeometryByType(type, &geometry), E_INVALIDARG);
    EXPECT_FALSE(geometry);
  }
}

TEST_F(GeometryPackingTest, StoresEmptyAndNullShapes) {
  packing.SetGeometryType(qeltGeometryPolygon);
  packing.SetSpatialReference(reference.Get());
  IGeometryPtr empty;
  ASSERT_EQ(GeometryPacking::CreateEmptyGeometryByType(qeltGeometryPolygon, &empty), S_OK);
  // Stale bytes show that packing replaces the buffer instead of appending: three nines must
  // become exactly two zeros, and the null shape must then remove those zeros too.
  std::vector<uint8_t> stored{9, 9, 9};
  ASSERT_EQ(packing.PackGeometry(empty.Get(), stored), S_OK);
  EXPECT_EQ(stored, (std::vector<uint8_t>{0, 0}));
  ASSERT_EQ(packing.PackGeometry(nullptr, stored), S_OK);
  EXPECT_TRUE(stored.empty());

  // No bytes give an empty geometry of the class's kind, on the class's reference.
  IGeometryPtr geometry;
  ASSERT_EQ(packing.UnPackGeometry({}, false, geometry), S_OK);
  ASSERT_TRUE(geometry);
  qeltGeometryType type = qeltGeometryNull;
  geometry->get_GeometryType(&type);
  EXPECT_EQ(type, qeltGeometryPolygon);
  ISpatialReferencePtr held;
  geometry->get_SpatialReference(&held);
  // Compares pointers, so the geometry must hold the very same reference object, not an equal one.
  EXPECT_EQ(held.Get(), reference.Get());

  // Here the output argument already holds a box with an area, and it must come back empty.
  IGeometryPtr box = MakeBox({0, 0, 1, 1});
  const uint8_t emptyForm[] = {0, 0};
  ASSERT_EQ(packing.UnPackGeometry(emptyForm, false, box), S_OK);
  VARIANT_BOOL isEmpty = VARIANT_FALSE;
  box->get_IsEmpty(&isEmpty);
  EXPECT_EQ(isEmpty, VARIANT_TRUE);
}

TEST_F(GeometryPackingTest, CompressedShapesAreTheStreamPaddedToEven) {
  Compress(qeltGeometryMultipoint);
  Points points;
  for (int32_t index = 0; index < 200; ++index) points.push_back({index * 0.37, -index * 1.5});
  for (size_t count : {size_t{1}, size_t{2}, size_t{3}, points.size()}) {
    IGeometryPtr geometry =
        MakeMultipoint(Points(points.begin(), points.begin() + count), reference.Get());
    std::vector<uint8_t> stored;
    ASSERT_EQ(packing.PackGeometry(geometry.Get(), stored), S_OK);
    std::vector<uint8_t> exported(1 << 16);
    int32_t size = 0;
    // The size is asked for first because the export writes into a buffer the caller has already
    // sized.
    IShapeBufferPtr(geometry)->get_ShapeSize(kShapeExportToCompress, &size);
    exported.resize(size);
    IShapeBufferPtr(geometry)->ExportToShape(kShapeExportToCompress, size, exported.data(),
                                             nullptr);
    std::vector<uint8_t> stream;
    ASSERT_EQ(compressor->Compress(exported, stream), S_OK);
    // Mirrors the padding rule: a 7-byte stream is stored as 8 bytes with a trailing zero, and an
    // 8-byte stream is unchanged.
    if (stream.size() % 2) stream.push_back(0);
    EXPECT_EQ(stored, stream) << count;

    IGeometryPtr back;
    ASSERT_EQ(packing.UnPackGeometry(stored, true, back), S_OK);
    // The stream holds the coordinates on the reference's grid.
    Points read = VerticesOf(back.Get()), written = VerticesOf(geometry.Get());
    ASSERT_EQ(read.size(), written.size());
    for (size_t index = 0; index < read.size(); ++index) {
      EXPECT_NEAR(read[index].X, written[index].X, 1e-6);
      EXPECT_NEAR(read[index].Y, written[index].Y, 1e-6);
    }
    WKSEnvelope extent;
    ASSERT_EQ(packing.QueryWKSEnvelope(stored, &extent), S_OK);
    WKSEnvelope expected = ExtentOf(geometry.Get());
    EXPECT_NEAR(extent.XMin, expected.XMin, 1e-8);
    EXPECT_NEAR(extent.YMax, expected.YMax, 1e-8);
  }
}

TEST_F(GeometryPackingTest, ReadsTheExtentOfAShapeBufferWithinItsBytes) {
  // Builds a 4-byte type followed by 8-byte doubles, so two numbers give 20 bytes and four give
  // 36. The doubles start at offset 4, hence memcpy rather than a cast.
  auto shape = [](uint32_t type, std::vector<double> numbers) {
    std::vector<uint8_t> bytes(4 + numbers.size() * 8);
    std::memcpy(bytes.data(), &type, 4);
    std::memcpy(bytes.data() + 4, numbers.data(), numbers.size() * 8);
    return bytes;
  };
  WKSEnvelope extent;
  // A point has a single coordinate pair, so its minimum and maximum coincide.
  ASSERT_EQ(packing.QueryWKSEnvelope(shape(1, {10, 20}), &extent), S_OK);
  EXPECT_EQ(extent.XMin, 10);
  EXPECT_EQ(extent.YMin, 20);
  EXPECT_EQ(extent.XMax, 10);
  EXPECT_EQ(extent.YMax, 20);
  ASSERT_EQ(packing.QueryWKSEnvelope(shape(5, {1, 2, 3, 4}), &extent), S_OK);
  EXPECT_EQ(extent.XMax, 3);
  EXPECT_EQ(extent.YMax, 4);
  // These types succeed with an empty extent even though numbers follow; extent still holds 1, 2,
  // 3, 4 from the call before, so it must be overwritten.
  for (uint32_t type : {7u, 55u, 0u}) {
    ASSERT_EQ(packing.QueryWKSEnvelope(shape(type, {1, 2, 3, 4}), &extent), S_OK);
    EXPECT_TRUE(extent.IsEmpty()) << type;
  }
  // A shape that ends before its coordinates is damaged, not read past its end.
  std::vector<uint8_t> cut = shape(5, {1, 2, 3, 4});
  // The full shape has 36 bytes; at 30 the fourth double keeps only 2 of its 8 bytes.
  cut.resize(30);
  EXPECT_EQ(packing.QueryWKSEnvelope(cut, &extent), kErrorInvalidGeometry);
  EXPECT_TRUE(extent.IsEmpty());
  // Three bytes cannot hold even the 4-byte type.
  EXPECT_EQ(packing.QueryWKSEnvelope(std::vector<uint8_t>{1, 0, 0}, &extent),
            kErrorInvalidGeometry);
}

TEST_F(GeometryPackingTest, WritesTheOlderFormAsAPlainShapeBuffer) {
  IGeometryPtr line = MakeLine({{1, 1}, {4, 5}, {7, 2}}, reference.Get());
  std::vector<uint8_t> older;
  // Must run before Compress below, since the refusal is expected from a packing object that has
  // not been configured.
  EXPECT_EQ(packing.PackGeometryAs91(line.Get(), nullptr, older), E_UNEXPECTED);

  // Without compression the older form is read as a shape buffer.
  packing.SetGeometryType(qeltGeometryPolyline);
  std::vector<uint8_t> plain;
  ASSERT_EQ(ExportShape(line.Get(), plain), S_OK);
  IGeometryPtr back;
  ASSERT_EQ(packing.UnPack91Geometry(plain, true, reference.Get(), back), S_OK);
  EXPECT_EQ(VerticesOf(back.Get()), VerticesOf(line.Get()));

  Compress(qeltGeometryPolyline);
  ASSERT_EQ(packing.PackGeometryAs91(line.Get(), reference.Get(), older), S_OK);
  // Adds one zero only when the export has an odd length, matching the even length of the stored
  // form.
  plain.resize(plain.size() + plain.size() % 2, 0);
  EXPECT_EQ(older, plain);

  std::vector<uint8_t> current, converted, expected;
  ASSERT_EQ(packing.PackGeometry(line.Get(), current), S_OK);
  ASSERT_EQ(packing.Convert92ShapeBufferTo91ShapeBuffer(current, false, reference.Get(),
                                                        reference.Get(), converted),
            S_OK);
  // The expected bytes come from the unpacked geometry, not from line, because packing moves
  // coordinates onto the reference's grid and the conversion can only see those moved values.
  IGeometryPtr snapped;
  ASSERT_EQ(packing.UnPackGeometry(current, false, snapped), S_OK);
  ASSERT_EQ(packing.PackGeometryAs91(snapped.Get(), reference.Get(), expected), S_OK);
  EXPECT_EQ(converted, expected);

  // With compression the older form is a packed stream, and damaged bytes are refused.
  const uint8_t damaged[] = {3, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  // Drops the line unpacked earlier, so the call starts without a geometry.
  back = nullptr;
  EXPECT_TRUE(FAILED(packing.UnPack91Geometry(damaged, true, reference.Get(), back)));
}

}  // namespace
}  // namespace morvath
