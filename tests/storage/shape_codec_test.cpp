#include "morvath/storage/sqlite/schema/shape_codec.h"

#include <gtest/gtest.h>

#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/core/geometry/reference_precision.h"
#include "morvath/core/values/getters.h"
#include "morvath/model/errors/spatial.h"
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
  const double belowOrigin = grids_.falseX - 1000;
  EXPECT_EQ(codec_->EncodeShape(MakeLine({{belowOrigin, 0}, {0, 0}}, reference_), stored),
            kErrorInvalidGeometry);
  EXPECT_EQ(codec_->EncodeShape(MakeLine({}, reference_), stored), S_FALSE);
  const uint8_t cut[] = {3, 0x80};
  IGeometryPtr decoded;
  EXPECT_TRUE(FAILED(codec_->DecodeShape(cut, &decoded)));
  EXPECT_FALSE(decoded);
}

}  // namespace
}  // namespace morvath::sqlite
