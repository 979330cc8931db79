/*
 * Checks the codec that stores geometries as compressed bytes, first with lines, then with points.
 * The line tests share a fixture whose codec and grid precision come from one spatial reference,
 * so the expected rounding can be worked out from the grid itself. The point test needs no
 * fixture: it builds codecs for several column layouts and decodes each stored point in up to
 * three ways, through the general import, into an existing geometry and into a new one. The import
 * serves as the yardstick, and the other two must match it bit for bit.
 */
#include "morvath/storage/sqlite/schema/shape_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/values/getters.h"
#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/storage/sqlite/schema/shape_columns.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath::sqlite {
namespace {

class CompressedShapes : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(MakeCompressedShapeCodec({.type = qeltGeometryPolyline}, reference_, codec_));
    ASSERT_OK(KivCoreUtil::GetCoordRefPrecision(reference_, grids_));
  }

  // Encodes and decodes with the fixture's codec. The checks are EXPECTs because gtest's ASSERTs
  // can't be used in a function that returns a value, so a failed decode can come back as null and
  // the caller has to test for it.
  IGeometryPtr RoundTrip(IGeometry* shape) {
    std::string stored;
    EXPECT_EQ(codec_->EncodeShape(shape, stored), S_OK);
    IGeometryPtr decoded;
    EXPECT_OK(codec_->DecodeShape({reinterpret_cast<const uint8_t*>(stored.data()), stored.size()},
                                  &decoded));
    return decoded;
  }

  const ISpatialReferencePtr reference_ = MakeSpatialReference(32633);
  CoordRef grids_;
  ComPtr<ShapeCodec> codec_;
};

TEST_F(CompressedShapes, KeepEachVertexOnTheGridAndTheSpatialReference) {
  const Points vertices = {{500000.123456, 5200000.5}, {500010.25, 5200003.75}, {499990, 5199999}};
  const IGeometryPtr decoded = RoundTrip(MakeLine(vertices, reference_));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(ObjectOf(decoded, &IGeometry::get_SpatialReference), reference_);
  const Points read = VerticesOf(decoded);
  ASSERT_EQ(read.size(), vertices.size());
  // Rounding to the nearest grid line moves a coordinate by at most half a cell. With 10000 units,
  // for example, a cell is 0.0001, and 500000.123456 would become 500000.1235, off by 0.000044 and
  // within the 0.00005 allowed.
  const double cell = 1 / grids_.xyUnits;
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_NEAR(read[i].X, vertices[i].X, cell / 2) << i;
    EXPECT_NEAR(read[i].Y, vertices[i].Y, cell / 2) << i;
  }
}

TEST_F(CompressedShapes, RefuseAnotherTypeAndWhatTheGridCanNotHold) {
  std::string stored = "kept";
  EXPECT_EQ(codec_->EncodeShape(MakePolygon({{0, 0}, {0, 1}, {1, 1}, {0, 0}}, reference_), stored),
            kErrorGeometryTypeNotSupported);
  // The grid counts from its false origin, so an x below that has no place on it.
  const double belowOrigin = grids_.falseX - 1000;
  EXPECT_EQ(codec_->EncodeShape(MakeLine({{belowOrigin, 0}, {0, 0}}, reference_), stored),
            kErrorInvalidGeometry);
  // S_FALSE is a success code, so an empty line is told apart from a stored one only by comparing
  // the exact result.
  EXPECT_EQ(codec_->EncodeShape(MakeLine({}, reference_), stored), S_FALSE);
  const uint8_t cut[] = {3, 0x80};
  IGeometryPtr decoded;
  EXPECT_TRUE(FAILED(codec_->DecodeShape(cut, &decoded)));
  EXPECT_FALSE(decoded);
}

// An optional left out means that the point isn't aware of that value at all; one that holds NaN
// means that it is aware but has no value. The two are different cases for the codec.
struct PointValues {
  double x = 0;
  double y = 0;
  std::optional<double> z;
  std::optional<double> m;
  std::optional<int32_t> id;
};

/// A point aware of the values that it is given.
IPointPtr MakeAwarePoint(const PointValues& values, ISpatialReference* reference) {
  IPointPtr point = MakePoint(values.x, values.y, reference);
  if (values.z) {
    EXPECT_OK(IZAwarePtr(point)->put_ZAware(VARIANT_TRUE));
    EXPECT_OK(point->put_Z(*values.z));
  }
  if (values.m) {
    EXPECT_OK(IMAwarePtr(point)->put_MAware(VARIANT_TRUE));
    EXPECT_OK(point->put_M(*values.m));
  }
  if (values.id) {
    EXPECT_OK(IPointIDAwarePtr(point)->put_PointIDAware(VARIANT_TRUE));
    EXPECT_OK(point->put_ID(*values.id));
  }
  return point;
}

/// The general way of reading a stored point: the stream expanded, imported into a new point,
/// which is given the column's spatial reference.
IGeometryPtr ImportStoredPoint(std::span<const uint8_t> stored, ISpatialReference* reference) {
  CoordRef grids;
  EXPECT_OK(KivCoreUtil::GetCoordRefPrecision(reference, grids));
  std::vector<uint8_t> shape;
  EXPECT_OK(ShapeCompressor(qeltGeometryPoint, grids).Expand(stored, shape));
  const auto point = CreateObject<IGeometry>(kPointClass);
  // The import is given no spatial reference of its own, so the column's is set on the point
  // afterwards; the comparison of references relies on it.
  EXPECT_OK(IShapeBufferPtr(point)->ImportFromShape(
      kShapeImportExpanded, static_cast<int32_t>(shape.size()), shape.data(), nullptr));
  EXPECT_OK(point->putref_SpatialReference(reference));
  return point;
}

/// The same kernel, bit for bit, whether its values are described or not, and the same reference.
void ExpectSamePoint(IGeometry* decoded, IGeometry* imported) {
  // The assertion leaves only this function, but that is enough to keep a null geometry from being
  // read below.
  ASSERT_TRUE(decoded);
  EXPECT_EQ(ObjectOf(decoded, &IGeometry::get_SpatialReference),
            ObjectOf(imported, &IGeometry::get_SpatialReference));
  // Comparing bits lets two NaNs count as equal, which == on doubles would not, and tells 0.0 from
  // -0.0. The cast to a point kernel is unchecked, so both geometries must be points.
  const auto bitsOf = [](IGeometry* point) {
    const auto& kernel = static_cast<const Frondel::Point&>(IKernelGeometryPtr(point)->Kernel());
    const Frondel::Vertex& vertex = kernel.vertex();
    const Frondel::Vertex_description has = kernel.get_description();
    return std::vector<uint64_t>{has.has_z,
                                 has.has_m,
                                 has.has_id,
                                 std::bit_cast<uint64_t>(vertex.xy.x),
                                 std::bit_cast<uint64_t>(vertex.xy.y),
                                 std::bit_cast<uint64_t>(vertex.z),
                                 std::bit_cast<uint64_t>(vertex.m),
                                 static_cast<uint64_t>(vertex.id)};
  };
  EXPECT_EQ(bitsOf(decoded), bitsOf(imported));
  EXPECT_EQ(FlagOf(decoded, &IGeometry::get_IsEmpty), FlagOf(imported, &IGeometry::get_IsEmpty));
}

TEST(CompressedPoints, DecodeIntoAnyGeometryAsTheirExpandedShapeImports) {
  constexpr double kNaN = kEmptyCoordinate;
  // The values stand in the order x, y, z, m, id, with {} for one that is left out. The last point
  // has z, m and an id but no position, which makes it empty.
  const PointValues points[] = {
      {500000.25, 5200000.5},
      {500000.25, 5200000.5, 12.5},
      {500000.25, 5200000.5, {}, 3.25},
      {500000.25, 5200000.5, 12.5, 3.25, 77},
      {500000.25, 5200000.5, {}, {}, -5},
      {500000.25, 5200000.5, kNaN, kNaN, 0},
      {kNaN, kNaN, 12.5, 3.25, 9},
  };
  for (const int code : {32633, 4326}) {
    const ISpatialReferencePtr reference = MakeSpatialReference(code);
    for (const bool hasZ : {false, true}) {
      ComPtr<ShapeCodec> codec;
      // Each column keeps exactly one of z and m, so some points bring a value that it has no room
      // for and others lack the one that it expects.
      ASSERT_OK(MakeCompressedShapeCodec({.type = qeltGeometryPoint, .hasZ = hasZ, .hasM = !hasZ},
                                         reference, codec));
      // Spares that held more, less or something else, and none.
      std::vector<IGeometryPtr> spares = {
          MakeAwarePoint({1, 2, 3, 4, 5}, MakeSpatialReference(3857)),
          MakeAwarePoint({1, 2}, nullptr), MakeLine({{0, 0}, {1, 1}}), nullptr};
      for (const PointValues& values : points) {
        std::string stored;
        const HRESULT encoded = codec->EncodeShape(MakeAwarePoint(values, reference), stored);
        // A point without a position is reported as empty, which leaves no bytes to decode or
        // compare.
        if (std::isnan(values.x)) {
          EXPECT_EQ(encoded, S_FALSE);
          continue;
        }
        ASSERT_EQ(encoded, S_OK);
        const std::span bytes(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
        const IGeometryPtr imported = ImportStoredPoint(bytes, reference);
        for (IGeometryPtr& spare : spares) {
          SCOPED_TRACE(testing::Message() << code << " " << values.x << " " << !!values.z << " "
                                          << !!values.m << " " << !!values.id);
          IGeometryPtr decoded;
          ASSERT_OK(codec->DecodeShapeInto(bytes, spare, &decoded));
          ExpectSamePoint(decoded, imported);
          // Only a spare that is itself a point can be filled and handed back. For the line and
          // for null, the codec has to make a new object.
          if (ValueOf(spare, &IGeometry::get_GeometryType) == qeltGeometryPoint) {
            EXPECT_EQ(decoded, spare);
          } else {
            EXPECT_NE(decoded, spare);
          }
          IGeometryPtr fresh;
          ASSERT_OK(codec->DecodeShape(bytes, &fresh));
          ExpectSamePoint(fresh, imported);
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvath::sqlite
