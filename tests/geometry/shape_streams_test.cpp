/*
 * Tests the byte streams in which shapes are stored: the varints, ShapeCompressor with ShapePacker
 * on top of it, and Shape91Decoder. Worked examples fix the exact bytes; beyond them, sample
 * shapes go out and come back, and their vertices are compared to within half a grid cell. Points
 * have a straight way in, ExpandPoint and RefillPoint, and a general one, Expand followed by
 * import_shape; random, cut and damaged streams check that the two agree bit for bit, and that a
 * refused stream leaves the point as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "geometry/sample_shapes.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/core/values/getters.h"
#include "morvath/formats/shapes/shape91_decoder.h"
#include "morvath/formats/shapes/shape_packer.h"
#include "morvath/formats/shapes/varint.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/frondel/multi_patch.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/platform/frondel/shapes/shape_buffer.h"
#include "morvath/platform/frondel/shapes/shape_type.h"
#include "support/errors.h"
#include "support/geometries.h"

namespace morvath {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr double kNaN = kEmptyCoordinate;
// Shape91Decoder answers this number for an M whose cell is -1, where ShapeCompressor gives NaN.
constexpr double kLowest = std::numeric_limits<double>::lowest();

/// The values, one after the other, each as its own type.
template <class... T>
Bytes Record(T... values) {
  // The type of each argument decides its width: 3 takes four bytes and 3.0 takes eight, so a
  // missing decimal point in an expected shape shifts whatever follows.
  ByteWriter out;
  (out.Write<T>(values), ...);
  return out.TakeBytes();
}

template <class Codec, class T>
void ExpectCoding(T value, const Bytes& expected) {
  Bytes bytes(Codec::CompressedLength(value));
  EXPECT_EQ(Codec::Compress(value, bytes.data()), bytes.data() + bytes.size());
  EXPECT_EQ(bytes, expected) << value;

  T read = 1;
  EXPECT_EQ(Codec::Expand(bytes.data(), read), bytes.data() + bytes.size());
  EXPECT_EQ(read, value);
  // Without its last byte the varint still says that more follows, or is empty, and the bounded
  // Expand must refuse it.
  auto cut = std::span<const uint8_t>(bytes).first(bytes.size() - 1);
  EXPECT_EQ(Codec::Expand(cut, read), kErrorInvalidGeometry);
}

TEST(Varint, CodesTheWorkedExamples) {
  // Seven bits to a byte, lowest first, with 0x80 set while more follow: 300 is 2 * 128 + 44, so
  // 0x2C | 0x80 and then 2.
  ExpectCoding<VLUInt>(0u, {0x00});
  ExpectCoding<VLUInt>(127u, {0x7F});
  ExpectCoding<VLUInt>(128u, {0x80, 0x01});
  ExpectCoding<VLUInt>(300u, {0xAC, 0x02});
  ExpectCoding<VLUInt>(~0u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
  // The first byte of a signed number has six bits and the sign in 0x40, and they code the
  // magnitude, not the complement: -64 is 0x80 | 0x40 with no low bits, then 1 for 1 * 64; 100 is
  // 36 + 1 * 64.
  ExpectCoding<VLInt>(0, {0x00});
  ExpectCoding<VLInt>(-1, {0x41});
  ExpectCoding<VLInt>(63, {0x3F});
  ExpectCoding<VLInt>(-64, {0xC0, 0x01});
  ExpectCoding<VLInt>(100, {0xA4, 0x01});
  ExpectCoding<VLInt>(INT32_MIN, {0xC0, 0x80, 0x80, 0x80, 0x10});
  ExpectCoding<VLUInt64>(UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  ExpectCoding<VLInt64>(INT64_MIN, {0xC0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02});

  // Bits beyond the 32nd are dropped, but their bytes are consumed: seven varint bytes give the
  // value 5, and the span is left with the 9 behind them.
  const Bytes tooMany{0x85, 0x80, 0x80, 0x80, 0xF0, 0xFF, 0x7F, 9};
  std::span<const uint8_t> in(tooMany);
  uint32_t wrapped = 0;
  EXPECT_OK(VLUInt::Expand(in, wrapped));
  EXPECT_EQ(wrapped, 5u);
  EXPECT_EQ(in.size(), 1u);
}

TEST(ShapeCompressor, MatchesWorkedExamplesByteForByte) {
  // In the point, a cell is stored plus one and 0 means missing: X 2.5 is cell 25, stored as 26
  // (0x1A), and Z 1.0 is (1 + 5) * 2 = 12, stored as 13.
  const CoordRef grids{.xyUnits = 10, .falseZ = -5, .zUnits = 2, .mUnits = 100};
  const struct {
    qeltGeometryType type;
    // A multipoint has its type, its count, the lowest corner, width and height in cells, and then
    // signed differences. A missing vertex is cell -1: from (10, 20) the steps are -11 and -21
    // (0x4B, 0x55), and from there 31 and 26 lead to (30, 25).
    Bytes shape;
    // In the line of two paths, the 2 after the extent is the length of the first path; that of
    // the last follows from the total of 3. For Z, 0x42 is -2, the mark of a block that is missing
    // throughout. The M cells are 50, then a step of -51 to the missing -1, then 26 to reach 25.
    Bytes stream;
  } cases[] = {
      {qeltGeometryPolygon, Record(0), {0}},
      {qeltGeometryPoint, Record(11, 2.5, kNaN, 1.0, 2.0), {11, 0x1A, 0, 13, 0xC9, 0x01}},
      {qeltGeometryMultipoint,
       Record(8, 1.0, 2.0, 3.0, 2.5, 3, 1.0, 2.0, kNaN, kNaN, 3.0, 2.5),
       {8, 3, 10, 20, 20, 5, 10, 20, 0x4B, 0x55, 31, 26}},
      // A Z below its origin keeps its own cell.
      {qeltGeometryMultipoint,
       Record(20, 1.0, 2.0, 1.0, 2.0, 1, 1.0, 2.0, -7.0, -7.0, -7.0),
       {20, 1, 10, 20, 0, 0, 10, 20, 0x44}},
      {qeltGeometryPolyline, Record(3, kNaN, kNaN, kNaN, kNaN, 0, 0), {3, 0}},
      // Two paths whose Z are all missing, and whose M are but one.
      {qeltGeometryPolyline,
       Record(13, 1.0, 0.5, 11.0, 2.0, 2, 3, 0, 2, 1.0, 2.0, 11.0, 2.0, 4.0, 0.5, kNaN, kNaN, kNaN,
              kNaN, kNaN, 0.25, 0.5, 0.5, kNaN, 0.25),
       {13, 3, 2, 10, 5, 100, 15, 2, 10, 20, 0xA4, 0x01, 0, 0xC6, 0x01, 0x4F, 0x42, 50, 0x73, 26}},
      {qeltGeometryMultiPatch,
       Record(54, 0.0, 0.0, 1.0, 0.0, 1, 2, 0, 6, 0.0, 0.0, 1.0, 0.0, -5.0, 0.0, -5.0, 0.0, 0, 0, 0,
              0, 0),
       {54, 2, 0x88, 0x01, 1, 0, 0, 10, 0, 6, 0, 0, 10, 0, 0, 10}},
  };
  for (const auto& [type, shape, stream] : cases) {
    const ShapeCompressor compressor(type, grids);
    Bytes result(ShapeCompressor::MaxCompressedSize(shape.size()));
    auto size = static_cast<int32_t>(shape.size());
    ASSERT_OK(compressor.Compress(shape.data(), result.data(), size));
    result.resize(size);
    EXPECT_EQ(result, stream);

    result.resize(shape.size());
    ASSERT_OK(compressor.Expand(stream.data(), result.data(), result.size(), size));
    EXPECT_EQ(result, shape) << type;
  }
}

/// What importing the expanded stream into `point` gives, the general way.
HRESULT ImportExpanded(const ShapeCompressor& compressor, const Bytes& stream,
                       Frondel::Point& point) {
  // Both steps may fail, and the kernel reports by exception; it becomes the error code that
  // ExpandPoint gives, so that the two answers can be compared.
  Bytes shape;
  RETURN_IF_FAILED(compressor.Expand(stream, shape));
  try {
    Frondel::import_shape(shape, point);
  } catch (const Frondel::Geometry_exception&) {
    return kErrorInvalidGeometry;
  }
  return S_OK;
}

/// The description and every value of the vertex, bit for bit, whether described or not.
void ExpectSameBits(const Frondel::Point& a, const Frondel::Point& b) {
  EXPECT_EQ(a.get_description(), b.get_description());
  // Comparing bits makes two identical NaN equal, and 0.0 and -0.0 different, which == on doubles
  // would not.
  const auto bitsOf = [](const Frondel::Point& point) {
    const Frondel::Vertex& vertex = point.vertex();
    return std::vector<uint64_t>{
        std::bit_cast<uint64_t>(vertex.xy.x), std::bit_cast<uint64_t>(vertex.xy.y),
        std::bit_cast<uint64_t>(vertex.z), std::bit_cast<uint64_t>(vertex.m),
        static_cast<uint64_t>(vertex.id)};
  };
  EXPECT_EQ(bitsOf(a), bitsOf(b));
}

/// A point object refilled from `stream` holds what `ExpandPoint` answered (`answered`, into
/// `expanded`), in the spatial reference given; a stream that it does not answer S_OK for leaves
/// the object as it was, its spatial reference too.
void ExpectRefilledAsExpanded(const ShapeCompressor& compressor, const Bytes& stream,
                              HRESULT answered, const Frondel::Point& expanded) {
  // Made once and shared, since the random tests call this thousands of times; the comparison
  // below is of object identity.
  static const ISpatialReferencePtr held = MakeSpatialReference(4326);
  static const ISpatialReferencePtr given = MakeSpatialReference(32633);
  const IGeometryPtr point = MakePoint(8, 8, held);
  const IKernelGeometryPtr kernel(point);
  ASSERT_TRUE(kernel);
  // A failure of ExpandPoint shows here as S_FALSE too, so this answer does not tell a damaged
  // stream from one of another type.
  EXPECT_EQ(compressor.RefillPoint(stream, *kernel, given), answered == S_OK ? S_OK : S_FALSE);
  EXPECT_EQ(ObjectOf(point, &IGeometry::get_SpatialReference).Get(),
            (answered == S_OK ? given : held).Get());
  const auto& refilled = static_cast<const Frondel::Point&>(kernel->Kernel());
  ExpectSameBits(refilled, answered == S_OK ? expanded : Frondel::Point(8, 8));
}

TEST(ShapeCompressor, ExpandsAPointStraightAsItsExpandedShapeImports) {
  using Type = Frondel::Shape_type;
  const CoordRef grids[] = {{.xyUnits = 10, .falseZ = -5, .zUnits = 2, .mUnits = 100},
                            {-400, -300, 1000, -100, 1000, -50, 1000}};
  // A coordinate of 1e14 makes long varints: eight bytes on the first grid, nine on the second.
  const Bytes shapes[] = {
      Record(1, 2.5, 7.0),
      Record(1, kNaN, kNaN),
      Record(9, 2.5, 7.0, 3.0),
      Record(9, 2.5, 7.0, kNaN),
      Record(11, 2.5, kNaN, 1.0, 2.0),
      Record(11, 2.5, 7.0, 1.0, kNaN),
      Record(21, 2.5, 7.0, 4.0),
      Record(52 | Type::kHasZ | Type::kHasM | Type::kHasIds, 2.5, 7.0, 1.0, 2.0, -42),
      Record(52 | Type::kHasIds, 2.5, 7.0, 7),
      Record(52 | Type::kHasM, 2.5, 7.0, kNaN),
      Record(1, 1e14, 7.0),
  };
  // A null shape, another type's word, an unknown type, and streams that are cut or damaged.
  const std::pair<Bytes, HRESULT> forgeries[] = {
      {{0}, S_FALSE},
      {{8, 1, 1}, S_FALSE},
      {{60, 1, 1}, S_FALSE},
      {{}, kErrorInvalidGeometry},
      {{1, 5}, kErrorInvalidGeometry},
      {{9, 5, 5, 0x80}, kErrorInvalidGeometry},
      {{0x80}, kErrorInvalidGeometry},
      // Varints longer than a word, and bytes after the stream, near and far from its start.
      {{1, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x05}, S_OK},
      {{1, 0x05, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, S_OK},
      {{1, 0x05, 0x86, 0x07, 0xFF}, S_OK},
      {{1, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D}, kErrorInvalidGeometry},
      {{1, 0x05, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D}, kErrorInvalidGeometry},
      {{1, 0x05, 0x86, 0x87}, kErrorInvalidGeometry},
      {{1, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x86, 0x87}, kErrorInvalidGeometry},
  };
  // Whatever the point held before must not show through.
  const Frondel::Point before({{9, 9}, 9, 9, 9}, {true, true, true});
  for (const CoordRef& grid : grids) {
    const ShapeCompressor compressor(qeltGeometryPoint, grid);
    std::vector<std::pair<Bytes, HRESULT>> streams(std::begin(forgeries), std::end(forgeries));
    for (const Bytes& shape : shapes) {
      // The new pair is value-initialised, so the expected result of a compressed shape is 0,
      // which is S_OK.
      ASSERT_OK(compressor.Compress(shape, streams.emplace_back().first));
    }
    for (const auto& [stream, expected] : streams) {
      SCOPED_TRACE(testing::PrintToString(stream));
      Frondel::Point imported = before;
      Frondel::Point straight = before;
      const HRESULT general = ImportExpanded(compressor, stream, imported);
      EXPECT_EQ(compressor.ExpandPoint(stream, straight), expected);
      ExpectRefilledAsExpanded(compressor, stream, expected, straight);
      if (expected == S_OK) {
        EXPECT_OK(general);
        ExpectSameBits(straight, imported);
      } else {
        ExpectSameBits(straight, before);
        // S_FALSE means that the straight way declines, so what the general way says of the stream
        // is not compared.
        if (expected != S_FALSE) {
          EXPECT_EQ(general, expected);
        }
      }
    }
  }
  Frondel::Point point = before;
  EXPECT_EQ(ShapeCompressor(qeltGeometryPolyline, {}).ExpandPoint(Bytes{3, 0}, point), S_FALSE);
  EXPECT_EQ(ShapeCompressor(qeltGeometryEnvelope, {}).ExpandPoint(Bytes{1, 1, 1}, point),
            kErrorGeometryTypeNotSupported);
  ExpectSameBits(point, before);
  ExpectRefilledAsExpanded(ShapeCompressor(qeltGeometryPolyline, {}), Bytes{3, 0}, S_FALSE, point);
  ExpectRefilledAsExpanded(ShapeCompressor(qeltGeometryEnvelope, {}), Bytes{1, 1, 1},
                           kErrorGeometryTypeNotSupported, point);

  // A geometry that is no point takes nothing, though the stream is a point's.
  const IGeometryPtr line = MakeLine({{0, 0}, {1, 1}});
  const IKernelGeometryPtr kernel(line);
  EXPECT_EQ(
      ShapeCompressor(qeltGeometryPoint, grids[0]).RefillPoint(Bytes{1, 2, 4}, *kernel, nullptr),
      S_FALSE);
  EXPECT_EQ(ValueOf(IPointCollectionPtr(line), &IPointCollection::get_PointCount), 2);
}

// Point streams made of varints of every length, cut anywhere or with a byte changed, decode
// straight exactly as their expanded shapes import, or fail the same way.
TEST(ShapeCompressor, ExpandsRandomCutAndDamagedPointStreamsAsTheGeneralWay) {
  using Type = Frondel::Shape_type;
  const uint32_t types[] = {1,
                            52,
                            9,
                            11,
                            21,
                            52 | Type::kHasZ | Type::kHasM | Type::kHasIds,
                            52 | Type::kHasIds,
                            52 | Type::kHasM,
                            52 | Type::kHasZ};
  const CoordRef grid{-400, -300, 1000, -100, 1000, -50, 1000};
  const ShapeCompressor compressor(qeltGeometryPoint, grid);
  const Frondel::Point before({{9, 9}, 9, 9, 9}, {true, true, true});
  std::mt19937_64 random(56);
  const auto append = [](Bytes& stream, auto value) {
    uint8_t bytes[10];
    using Codec = Varint<decltype(value)>;
    stream.insert(stream.end(), bytes, Codec::Compress(value, bytes));
  };
  for (int round = 0; round < 20'000; ++round) {
    Bytes stream;
    append(stream, types[random() % std::size(types)]);
    // Up to five values, so that some streams lack a coordinate and others have more than their
    // type asks for.
    for (int i = random() % 6; i > 0; --i) {
      // Values of every width up to the largest, so that varints of one to ten bytes appear.
      const uint64_t value = random() >> (random() % 64);
      random() % 4 == 0 ? append(stream, static_cast<int32_t>(value)) : append(stream, value);
    }
    if (random() % 3 == 0) stream.resize(random() % (stream.size() + 1));
    if (random() % 3 == 0 && !stream.empty()) {
      // One flipped bit may change a value, the type, or the mark that joins a byte to the next.
      stream[random() % stream.size()] ^= static_cast<uint8_t>(1 << (random() % 8));
    }
    // The stray bytes come last, after cut and damage, so that a varint cut short may run on into
    // them.
    for (int i = random() % 4; i > 0; --i) stream.push_back(static_cast<uint8_t>(random()));
    SCOPED_TRACE(testing::PrintToString(stream));
    Frondel::Point imported = before;
    Frondel::Point straight = before;
    const HRESULT general = ImportExpanded(compressor, stream, imported);
    const HRESULT answered = compressor.ExpandPoint(stream, straight);
    ExpectRefilledAsExpanded(compressor, stream, answered, straight);
    if (answered == S_FALSE) {
      ExpectSameBits(straight, before);
      continue;
    }
    ASSERT_EQ(answered, general);
    ExpectSameBits(straight, answered == S_OK ? imported : before);
  }
}

// A point of two coordinates with a one-byte type is read its own short way: streams of that layout
// with varints of every length, minimal or not, cut at every byte or with bytes after them, decode
// exactly as their expanded shapes import, or fail the same way.
TEST(ShapeCompressor, ExpandsPlainPointStreamsOfEveryLengthAsTheGeneralWay) {
  const CoordRef grids[] = {{.xyUnits = 10}, {-400, -300, 1000, -100, 1000, -50, 1000}};
  const Frondel::Point before({{9, 9}, 9, 9, 9}, {true, true, true});
  std::mt19937_64 random(7);
  // A varint of `length` bytes of random bits, its last byte maybe 0, so that it is not minimal.
  const auto varint = [&](Bytes& stream, size_t length) {
    // Every byte but the last gets 0x80 to go on. With length 2, 0x85 and 0x00 code 5 in a byte
    // more than needed.
    for (size_t i = 1; i < length; ++i) stream.push_back(static_cast<uint8_t>(random() | 0x80));
    stream.push_back(random() % 4 == 0 ? 0 : static_cast<uint8_t>(random() & 0x7F));
  };
  int decoded = 0;
  for (const CoordRef& grid : grids) {
    const ShapeCompressor compressor(qeltGeometryPoint, grid);
    // Types 1 and 52 end after X and Y; 9 and 21 take a third value, which the stray bytes may or
    // may not supply.
    for (const uint8_t type : {1, 52, 9, 21}) {
      for (size_t xLength = 1; xLength <= 10; ++xLength) {
        for (size_t yLength = 1; yLength <= 10; ++yLength) {
          Bytes whole{type};
          varint(whole, xLength);
          varint(whole, yLength);
          for (size_t after = random() % 10; after > 0; --after) {
            whole.push_back(static_cast<uint8_t>(random()));
          }
          // Prefixes from the empty one to the whole: the boundary between failure and S_OK must
          // lie at the same byte both ways.
          for (size_t size = 0; size <= whole.size(); ++size) {
            const Bytes stream(whole.begin(), whole.begin() + size);
            SCOPED_TRACE(testing::PrintToString(stream));
            Frondel::Point imported = before;
            Frondel::Point straight = before;
            const HRESULT general = ImportExpanded(compressor, stream, imported);
            const HRESULT answered = compressor.ExpandPoint(stream, straight);
            ExpectRefilledAsExpanded(compressor, stream, answered, straight);
            // Unlike in the random test above, S_FALSE is no way out: the four types are points,
            // so ExpandPoint must decide them itself.
            ASSERT_EQ(answered, general);
            ExpectSameBits(straight, answered == S_OK ? imported : before);
            decoded += answered == S_OK;
          }
        }
      }
    }
    // A cell of zero is an empty coordinate.
    Frondel::Point point = before;
    // Seven zero bytes follow the two cells, and must not disturb them.
    ASSERT_OK(compressor.ExpandPoint(Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, point));
    EXPECT_TRUE(std::isnan(point.vertex().xy.x) && std::isnan(point.vertex().xy.y));
  }
  EXPECT_GT(decoded, 1000);
}

void ExpectWithin(const Frondel::Vertex& a, const Frondel::Vertex& b,
                  Frondel::Vertex_description has, double cell) {
  using testing::NanSensitiveDoubleNear;
  // A value moves to the nearest cell, by at most half a cell. The NaN-sensitive matcher takes a
  // missing value for equal to a missing one.
  EXPECT_THAT(a.xy.x, NanSensitiveDoubleNear(b.xy.x, cell / 2));
  EXPECT_THAT(a.xy.y, NanSensitiveDoubleNear(b.xy.y, cell / 2));
  // What the description of `a` leaves out must come back as NaN, or as 0 for ids, whatever the
  // vertex itself holds.
  EXPECT_THAT(has.has_z ? a.z : kNaN, NanSensitiveDoubleNear(b.z, cell / 2));
  EXPECT_THAT(has.has_m ? a.m : kNaN, NanSensitiveDoubleNear(b.m, cell / 2));
  EXPECT_EQ(has.has_id ? a.id : 0, b.id);
}

/// Checks the vertices to within a cell, and all else exactly.
void ExpectSameShape(const Frondel::Geometry& original, const Frondel::Geometry& copy,
                     double cell) {
  const auto has = original.get_description();
  if (const auto* point = dynamic_cast<const Frondel::Point*>(&original)) {
    return ExpectWithin(point->vertex(), static_cast<const Frondel::Point&>(copy).vertex(), has,
                        cell);
  }
  const auto moved = std::static_pointer_cast<Frondel::Multi_vertex_geometry>(original.clone());
  const auto& vertices = static_cast<const Frondel::Multi_vertex_geometry&>(copy);
  ASSERT_EQ(vertices.get_point_count(), moved->get_point_count());
  for (int32_t i = 0; i < vertices.get_point_count(); ++i) {
    ExpectWithin(moved->get_vertex(i), vertices.get_vertex(i), has, cell);
    // Gives the clone the copy's vertices, so that `equals` at the end compares what is left, such
    // as paths, curves and appearance, without rounding.
    moved->set_vertex(i, vertices.get_vertex(i));
  }
  EXPECT_TRUE(moved->equals(copy));
}

TEST(ShapeCompressor, KeepsEveryShapeToWithinACellAndRefusesEveryCut) {
  const CoordRef grids{-400, -300, 1000, -100, 1000, -50, 1000};
  for (const auto& sample : SampleShapes()) {
    const qeltGeometryType type =
        FrondelConverter::ConvertGeometryType(sample->get_geometry_type());
    ShapePacker packer(type, grids);
    Bytes stream;
    ASSERT_OK(packer.Pack(ObjectFor(*sample), stream));
    IGeometryPtr copy;
    ASSERT_OK(CreateGeometry(type, nullptr, &copy));
    ASSERT_OK(packer.Unpack(stream, copy));
    ExpectSameShape(*sample, *KernelOf(copy), 0.001);

    using testing::NanSensitiveDoubleNear;
    // The XY extent read from the stream may be off by a cell from the sample's; ZMax must equal
    // that of the unpacked copy exactly.
    WKSEnvelopeZ box;
    ASSERT_OK(packer.Compressor().GetFeatureExtent(stream.data(), stream.size(), box));
    EXPECT_THAT(box.XMin, NanSensitiveDoubleNear(sample->get_extent().xmin, 0.001));
    EXPECT_THAT(box.YMax, NanSensitiveDoubleNear(sample->get_extent().ymax, 0.001));
    EXPECT_THAT(box.ZMax, NanSensitiveDoubleNear(KernelOf(copy)->get_z_range().max, 0));

    Bytes shape;
    ASSERT_OK(ExportShape(copy, shape));
    for (auto end = stream.begin(); end != stream.end(); ++end) {
      // Each proper prefix, the empty one too, must be refused and not be read as a shorter shape.
      ASSERT_EQ(packer.Unpack(Bytes(stream.begin(), end), copy), kErrorInvalidGeometry);
    }
    for (auto end = shape.begin(); !sample->is_empty() && end != shape.end(); ++end) {
      // Compress writes into `stream`, so the loop over its prefixes has to come first.
      ASSERT_EQ(packer.Compressor().Compress(Bytes(shape.begin(), end), stream),
                kErrorInvalidGeometry);
    }
  }
}

TEST(ShapeCompressor, MakesRoomForAStreamThatOutgrowsItsShape) {
  // Each difference takes nine bytes for the eight of its coordinate.
  Points zigzag;
  // A signed varint holds 6 + 7 * 7 = 55 bits in eight bytes, so 2^60 needs nine. 199 steps of 18
  // bytes are 3582 bytes, more than the 3200 of the raw coordinates and their short header.
  for (int i = 0; i < 200; ++i) zigzag.push_back({i % 2 * 0x1p60, i % 2 * 0x1p60});
  Bytes shape, stream;
  ASSERT_OK(ExportShape(MakeLine(zigzag), shape));
  const ShapeCompressor compressor(qeltGeometryPolyline, {});
  ASSERT_OK(compressor.Compress(shape, stream));
  EXPECT_GT(stream.size(), shape.size());

  // The overload above makes room by itself; into a fixed buffer of the shape's size the same
  // stream does not fit.
  Bytes tight(shape.size());
  int32_t size = 0;
  EXPECT_EQ(compressor.Compress(shape, tight, size), E_FAIL);
}

TEST(ShapeCompressor, RefusesWhatItCouldNotReadBack) {
  Bytes stream;
  ShapePacker lines(qeltGeometryPolyline, {});
  for (const WKSPoint stray : {WKSPoint{-5, 0}, {0, 1e30}, {kNaN, 0}}) {
    EXPECT_EQ(lines.Pack(MakeLine({{1, 1}, stray}), stream), kErrorInvalidGeometry);
    EXPECT_THAT(TakeErrorText(), testing::HasSubstr("outside the domain"));
  }
  EXPECT_EQ(lines.Pack(MakePoint(1, 1), stream), kErrorGeometryTypeNotSupported);
  EXPECT_EQ(ShapePacker(qeltGeometryEnvelope, {}).Pack(MakeBox({0, 0, 1, 1}), stream),
            kErrorGeometryTypeNotSupported);
}

TEST(ShapeCompressor, KeepsValuesUnderAMissingRangeAndRefusesTheMarkerCell) {
  const ShapeCompressor points(qeltGeometryMultipoint, {.xyUnits = 1, .zUnits = 1});
  // The range of Z is missing, but one of the values is not.
  const Bytes shape = Record(20, 1.0, 1.0, 2.0, 2.0, 2, 1.0, 1.0, 2.0, 2.0, kNaN, kNaN, kNaN, 7.0);
  Bytes stream, expanded;
  ASSERT_OK(points.Compress(shape, stream));
  ASSERT_OK(points.Expand(stream, expanded));
  EXPECT_EQ(expanded, Record(20, 1.0, 1.0, 2.0, 2.0, 2, 1.0, 1.0, 2.0, 2.0, 7.0, 7.0, kNaN, 7.0));

  // A first Z on the cell -2 would be read back as a block of missing values.
  const Bytes marker = Record(20, 1.0, 1.0, 2.0, 2.0, 2, 1.0, 1.0, 2.0, 2.0, -2.5, 7.0, -2.5, 7.0);
  EXPECT_EQ(points.Compress(marker, stream), kErrorInvalidGeometry);
  TakeErrorText();
  // -3.5 falls on cell -3, one past the marker, and comes back as -3.0.
  const Bytes below = Record(20, 1.0, 1.0, 2.0, 2.0, 2, 1.0, 1.0, 2.0, 2.0, -3.5, 7.0, -3.5, 7.0);
  ASSERT_OK(points.Compress(below, stream));
  ASSERT_OK(points.Expand(stream, expanded));
  EXPECT_EQ(expanded, Record(20, 1.0, 1.0, 2.0, 2.0, 2, 1.0, 1.0, 2.0, 2.0, -3.0, 7.0, -3.0, 7.0));
}

TEST(ShapeCompressor, TellsTheRoomThatItNeedsButBelievesNoForgedSize) {
  const ShapeCompressor points(qeltGeometryPoint, {});
  const Bytes point{11, 1, 1, 1, 1};
  uint8_t room[10];
  int32_t size = 0;
  EXPECT_EQ(points.Expand(point.data(), room, sizeof room, size), E_FAIL);
  // A type of four bytes and four doubles make 36 bytes. The call fails for want of room but still
  // reports them, so that a caller can ask again with enough.
  EXPECT_EQ(size, 36);
  EXPECT_EQ(points.Expand(point.data(), nullptr, 36, size), E_POINTER);
  EXPECT_EQ(points.Expand(nullptr, room, sizeof room, size), E_POINTER);

  // The first claims 2^24 - 1 points in nine bytes; at 16 bytes a point, room for them would be
  // 268 megabytes. The second claims 2^32 - 1 paths. The capacity check below shows that memory is
  // not taken on the word of a count.
  const std::pair<qeltGeometryType, Bytes> forgeries[] = {
      {qeltGeometryMultipoint, {8, 0xFF, 0xFF, 0xFF, 0x07, 0, 0, 0, 0}},
      {qeltGeometryPolyline, {3, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0}},
      {qeltGeometryMultiPatch, {54, 1, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {qeltGeometryMultiPatch, {54, 1, 60, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& [type, stream] : forgeries) {
    Bytes shape;
    EXPECT_EQ(ShapeCompressor(type, {}).Expand(stream, shape), kErrorInvalidGeometry);
    EXPECT_LT(shape.capacity(), 1000u);
  }
}

TEST(Shape91Decoder, DecodesWorkedExamplesAndRefusesEveryCut) {
  // The curve is stored as plain numbers behind the varints, and the ids 7 and -8 follow as signed
  // varints.
  Bytes curved{0xB2, 0x80, 0x80, 0x80, 0x03, 0, 0, 4, 0, 1, 2, 0, 0, 4, 0, 1, 0, 1};
  for (const uint8_t byte : Record(101.0, 201.0, 0)) curved.push_back(byte);
  curved.insert(curved.end(), {7, 0x48});

  const std::pair<Bytes, Bytes> cases[] = {
      {{0}, Record(0)},
      {{1, 10, 20}, Record(1, 105.0, 210.0)},
      {{11, 0, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, Record(11, 100.0, 200.0, 12.0, kLowest)},
      // Types 18, 20 and 28 have their Z and M as in every other shape buffer.
      {{18, 2, 4, 6, 0, 2, 0, 0, 6, 0, 4, 8, 8, 0, 10, 0, 0x41, 0},
       Record(18, 101.0, 202.0, 104.0, 202.0, 2, 101.0, 202.0, 104.0, 202.0, 11.0, 13.0, 13.0, 11.0,
              21.0, 21.0, kLowest, 21.0)},
      {{3, 2, 0, 5, 0, 2, 3, 2, 5, 0, 0x42, 0, 0x43, 0},
       Record(3, 101.0, 200.0, 103.5, 200.0, 2, 3, 0, 2, 103.5, 200.0, 102.5, 200.0, 101.0, 200.0)},
      {curved, Record(0x30000032, 100.0, 200.0, 102.0, 200.0, 1, 2, 0, 100.0, 200.0, 102.0, 200.0,
                      1, 0, 1, 101.0, 201.0, 0, 7, -8)},
  };
  // Origin 100, 200 with 2 units for XY, 10 with 4 for Z, 20 with 10 for M: cell 10 in X is 100 +
  // 10 / 2 = 105, and cell 8 in Z is 10 + 8 / 4 = 12. Cells are stored as they are here, not plus
  // one as in the points of ShapeCompressor.
  Shape91Decoder decoder({100, 200, 2, 10, 4, 20, 10});
  int32_t length = 0;
  for (const auto& [packed, shape] : cases) {
    ASSERT_OK(decoder.Decode(packed.data(), packed.size(), &length));
    EXPECT_THAT(decoder.Output(), testing::ElementsAreArray(shape));
    EXPECT_EQ(length, std::ssize(shape));
    // One decoder serves all the cases and the cut streams between them, so a failure must leave
    // nothing behind that spoils the next call.
    for (int32_t cut = 0; cut < std::ssize(packed); ++cut) {
      EXPECT_EQ(decoder.Decode(packed.data(), cut, &length), kErrorInvalidGeometry);
    }
  }

  // A type that the decoder does not unpack is passed through as it is, with no look at the bytes
  // behind it, which as a varint would run past the end.
  const Bytes unpacked{2, 0xFF, 0xFF};
  ASSERT_OK(decoder.Decode(unpacked.data(), unpacked.size(), &length));
  EXPECT_THAT(decoder.Output(), testing::ElementsAreArray(unpacked));
}

}  // namespace
}  // namespace morvath
