// The reading side of ShapeCompressor.

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "morvath/formats/shapes/shape_compressor.h"
#include "morvath/formats/shapes/stream_coding.h"
#include "morvath/formats/shapes/varint.h"
#include "morvath/model/geometry/kernel_access.h"
#include "morvath/platform/framework/bytes/span_writer.h"
#include "morvath/platform/frondel/shapes/shape_type.h"

namespace morvath {
namespace {

using namespace stream_coding;
using Frondel::Interval;

constexpr uint64_t kEmptyMultiPatchSize = 80;
/// A curve's start and type, and the largest payload.
constexpr uint64_t kLargestCurve = 52;

/// Forged differences may add up to anything, so sums wrap.
template <class T>
T Sum(T a, T b) {
  using Unsigned = std::make_unsigned_t<T>;
  return static_cast<T>(static_cast<Unsigned>(a) + static_cast<Unsigned>(b));
}

/// One of a point's.
template <class Reader>
[[gnu::always_inline]] inline double ReadCoordinate(Reader& in, const Axis& axis) {
  const auto cell = in.template Read<uint64_t>();
  return cell == 0 ? kEmptyCoordinate : axis.Decode(cell - 1);
}

/// What importing the shape that `Expand` writes makes of a point: the same coordinates, read
/// in the same order, with the type's description and a missing measure as NaN. `in` has read the
/// type.
template <class Reader>
HRESULT ExpandPointAfterType(Reader& in, Frondel::Shape_type type, const Axes& axes,
                             Frondel::Point& point) {
  if (type.geometry_type() != Frondel::Geometry_type::point) {
    return in.Ok() ? S_FALSE : kErrorInvalidGeometry;
  }
  Frondel::Vertex vertex{.xy = {ReadCoordinate(in, axes.x), ReadCoordinate(in, axes.y)}};
  if (type.has_z()) vertex.z = ReadCoordinate(in, axes.z);
  if (type.has_m()) vertex.m = Frondel::measure_of(ReadCoordinate(in, axes.m));
  if (type.has_ids()) vertex.id = in.template Read<int32_t>();
  if (!in.Ok()) return kErrorInvalidGeometry;
  point.vertex() = vertex;
  point.set_description(type.description());
  return S_OK;
}

/// The one-byte types of a point with neither heights, measures nor ids.
constexpr uint8_t kPlainPoint = 1;
constexpr uint8_t kGeneralPoint = 52;
static_assert(Frondel::Shape_type{kPlainPoint}.description() == Frondel::Vertex_description{});
static_assert(Frondel::Shape_type{kGeneralPoint}.description() == Frondel::Vertex_description{});

/// One of a plain point's, from a cell of up to eight bytes, which a signed conversion takes whole.
[[gnu::always_inline]] inline double DecodeCell(uint64_t cell, const Axis& axis) {
  return cell == 0 ? kEmptyCoordinate : axis.Decode(static_cast<int64_t>(cell - 1));
}

/// The stream of a point as nearly every one is stored: a one-byte type of a point without
/// heights, measures or ids, and two coordinates of up to eight bytes each, maybe with more bytes
/// after them. It is read from two words, with the outcome of `ExpandPointAfterType` for the
/// point's coordinates, which is a point with this vertex alone and no awareness. Answers false,
/// and leaves `xy` as it was, for any other stream, which that takes with its failures.
[[gnu::always_inline]] inline bool ReadPlainPoint(std::span<const uint8_t> stream,
                                                  const CoordRef& grids, Frondel::Point_2D& xy) {
  const uint8_t* const bytes = stream.data();
  const size_t size = stream.size();
  // The type, and the eight bytes that the first coordinate is read from.
  if (size <= sizeof(uint64_t) || (bytes[0] != kPlainPoint && bytes[0] != kGeneralPoint)) {
    return false;
  }
  uint64_t xWord;
  std::memcpy(&xWord, bytes + 1, sizeof xWord);
  const size_t xLength = VarintLengthInWord(xWord);
  const size_t left = size - 1 - xLength;
  if (xLength == 0 || left == 0) return false;
  // Near the end, the last eight bytes, shifted so that those past the end read as zeros.
  uint64_t yWord;
  if (left >= sizeof yWord) {
    std::memcpy(&yWord, bytes + 1 + xLength, sizeof yWord);
  } else {
    std::memcpy(&yWord, bytes + size - sizeof yWord, sizeof yWord);
    yWord >>= 8 * (sizeof yWord - left);
  }
  const size_t yLength = VarintLengthInWord(yWord);
  if (yLength == 0 || yLength > left) return false;
  const uint64_t xCell = VarintValueInWord(xWord, xLength);
  const uint64_t yCell = VarintValueInWord(yWord, yLength);
  xy = {DecodeCell(xCell, {grids.falseX, grids.xyUnits}),
        DecodeCell(yCell, {grids.falseY, grids.xyUnits})};
  return true;
}

/// Makes `point` what `ReadPlainPoint` read.
[[gnu::always_inline]] inline void PutPlainPoint(Frondel::Point_2D xy, Frondel::Point& point) {
  point.vertex() = {.xy = xy};
  point.set_description({});
}

/// Reads the head of a stream when it is made; one of its operations then reads on.
class StreamDecoder {
 public:
  StreamDecoder(std::span<const uint8_t> stream, Layout layout, const CoordRef& grids)
      : in_(stream), axes_(grids), type_(GetShapeType()), layout_(layout) {
    if (type_.is_null() || layout_ == Layout::kPoint) return;
    count_ = in_.ReadCount(2);
    if (count_ == 0) return;
    if (layout_ == Layout::kMultiPatch) {
      statedSize_ = in_.Read<uint32_t>();
      if (statedSize_ > MostExpandedFrom(stream.size())) in_.Fail();
    }
    if (layout_ != Layout::kMultipoint) parts_ = in_.ReadCount();
    if (HasCurves()) curves_ = in_.ReadCount(2);
  }

  HRESULT GetSize(int32_t& size) const {
    const uint64_t needed = NeededSize();
    if (!in_.Ok() || !std::in_range<int32_t>(needed)) return kErrorInvalidGeometry;
    size = static_cast<int32_t>(needed);
    return S_OK;
  }

  HRESULT Expand(std::span<uint8_t> shape, int32_t& size) {
    out_ = SpanWriter(shape);
    ExpandNull();
    if (!type_.is_null()) {
      if (layout_ == Layout::kPoint) ExpandPoint();
      if (layout_ == Layout::kMultipoint) ExpandMultipoint();
      if (layout_ == Layout::kMultipart) ExpandMultipart();
      if (layout_ == Layout::kMultiPatch) ExpandMultiPatch();
    }
    if (!in_.Ok() || !out_.Ok()) return kErrorInvalidGeometry;
    size = static_cast<int32_t>(out_.Position());
    return S_OK;
  }

  HRESULT ExpandPoint(Frondel::Point& point) {
    if (layout_ != Layout::kPoint) return in_.Ok() ? S_FALSE : kErrorInvalidGeometry;
    return ExpandPointAfterType(in_, type_, axes_, point);
  }

  HRESULT GetExtent(bool withZ, WKSEnvelopeZ& extent) {
    WKSEnvelopeZ found;
    if (!type_.is_null()) {
      found = layout_ == Layout::kPoint ? GetPointExtent(withZ) : GetNonPointExtent(withZ);
    }
    if (!in_.Ok()) return kErrorInvalidGeometry;
    extent = found;
    return S_OK;
  }

 private:
  Frondel::Shape_type GetShapeType() { return {in_.Read<uint32_t>()}; }
  bool HasCurves() const { return layout_ == Layout::kMultipart && type_.has_curves(); }

  uint64_t NeededSize() const {
    const uint64_t blocks = type_.has_z() + type_.has_m();
    const uint64_t ids = type_.has_ids();
    if (type_.is_null()) return sizeof type_.word;
    if (layout_ == Layout::kPoint) return 20 + 8 * blocks + 4 * ids;
    if (layout_ == Layout::kMultiPatch && count_ > 0) return statedSize_;
    if (layout_ == Layout::kMultiPatch && type_.is_plain_multi_patch()) return 44 + 16 * blocks;
    if (layout_ == Layout::kMultiPatch) return kEmptyMultiPatchSize;

    const uint64_t multipoint = 40 + 16 * blocks + (16 + 8 * blocks + 4 * ids) * count_;
    if (layout_ == Layout::kMultipoint) return multipoint;
    return multipoint + 4 + uint64_t{4} * parts_ + (HasCurves() ? 4 + kLargestCurve * curves_ : 0);
  }

  WKSEnvelopeZ GetPointExtent(bool withZ) {
    const double x = ReadCoordinate(axes_.x);
    const double y = ReadCoordinate(axes_.y);
    const double z = withZ && type_.has_z() ? ReadCoordinate(axes_.z) : kEmptyCoordinate;
    return {x, y, z, x, y, z};
  }

  WKSEnvelopeZ GetNonPointExtent(bool withZ) {
    const WKSEnvelope box = ReadExtent();
    Interval z;
    const bool isPatches = layout_ == Layout::kMultiPatch;
    if (withZ && (type_.has_z() || isPatches) && count_ > 0) {
      const int64_t before = std::max(parts_ - 1, 0) + (isPatches ? int64_t{parts_} : 0);
      for (int64_t i = 0; i < before + int64_t{2} * count_; ++i) in_.Read<uint64_t>();
      z = ReadValues(axes_.z, !isPatches, [](double) {});
    }
    return {box.XMin, box.YMin, z.min, box.XMax, box.YMax, z.max};
  }

  void ExpandNull() { out_.Write<uint32_t>(type_.word); }

  void ExpandPoint() {
    out_.Write<double>(ReadCoordinate(axes_.x));
    out_.Write<double>(ReadCoordinate(axes_.y));
    if (type_.has_z()) out_.Write<double>(ReadCoordinate(axes_.z));
    if (type_.has_m()) out_.Write<double>(ReadCoordinate(axes_.m));
    if (type_.has_ids()) ExpandIds(1);
  }

  void ExpandMultipoint() {
    out_.Write<WKSEnvelope>(ReadExtent());
    out_.Write<int32_t>(count_);
    ExpandVertices();
    ExpandZAndM();
    if (type_.has_ids()) ExpandIds(count_);
  }

  void ExpandMultipart() {
    ExpandParts();
    ExpandVertices();
    ExpandZAndM();
    if (HasCurves()) ExpandCurves();
    if (type_.has_ids()) ExpandIds(count_);
  }

  void ExpandMultiPatch() {
    ExpandParts();
    for (int32_t part = 0; part < parts_; ++part) CopyNumber();
    ExpandVertices();
    ExpandValues(axes_.z, /*mayBeMissing=*/false);
    if (type_.is_plain_multi_patch()) {
      if (type_.has_m()) ExpandValues(axes_.m);
      return;
    }

    const auto opens = [&](bool isFlagged) {
      out_.Write<int32_t>(isFlagged ? count_ : 0);
      return isFlagged && count_ > 0;
    };
    if (opens(type_.has_m())) ExpandValues(axes_.m);
    if (opens(type_.has_ids())) ExpandIds(count_);
    if (opens(type_.has_normals())) ExpandNormals();
    count_ > 0 && type_.has_textures() ? ExpandTextures() : out_.Write<uint32_t>(0);
    count_ > 0 && type_.has_materials() ? ExpandMaterials() : out_.Write<uint32_t>(0);
  }

  void ExpandParts() {
    out_.Write<WKSEnvelope>(ReadExtent());
    out_.Write<int32_t>(parts_);
    out_.Write<int32_t>(count_);
    ExpandStarts();
  }

  void ExpandStarts() {
    uint32_t start = 0;
    for (int32_t part = 0; part < parts_; ++part) {
      if (part > 0) start += in_.Read<uint32_t>();
      out_.Write<uint32_t>(start);
    }
  }

  void ExpandVertices() {
    // Local copies stay in registers, which members can't while bytes are being written.
    VarintReader in = in_;
    SpanWriter out = out_.Reserve(sizeof(WKSPoint) * count_);
    const Axis xAxis = axes_.x;
    const Axis yAxis = axes_.y;
    int64_t x = 0;
    int64_t y = 0;
    for (int32_t left = count_; left > 0; --left) {
      x = Sum(x, in.Read<int64_t>());
      y = Sum(y, in.Read<int64_t>());
      out.Write<WKSPoint>(x == kMissing ? WKSPoint() : WKSPoint{xAxis.Decode(x), yAxis.Decode(y)});
    }
    in_ = in;
  }

  void ExpandZAndM() {
    if (type_.has_z()) ExpandValues(axes_.z);
    if (type_.has_m()) ExpandValues(axes_.m);
  }

  void ExpandValues(const Axis& axis, bool mayBeMissing = true) {
    SpanWriter range = out_.Reserve(sizeof(Interval));
    range.Write<Interval>(
        ReadValues(axis, mayBeMissing, [&](double value) { out_.Write<double>(value); }));
  }

  /// Hands `take` each value of a block of Z or M, and answers their range.
  template <class Take>
  Interval ReadValues(const Axis& axis, bool mayBeMissing, Take take) {
    Interval range;
    int64_t cell = 0;
    bool areAllMissing = false;
    for (int32_t i = 0; i < count_; ++i) {
      if (!areAllMissing) cell = Sum(cell, in_.Read<int64_t>());
      areAllMissing |= mayBeMissing && i == 0 && cell == kAllMissing;
      const bool isMissing = areAllMissing || (mayBeMissing && cell == kMissing);
      const double value = isMissing ? kEmptyCoordinate : axis.Decode(cell);
      range.merge(value);
      take(value);
    }
    return range;
  }

  void ExpandCurves() {
    out_.Write<int32_t>(curves_);
    for (int32_t curve = 0; curve < curves_; ++curve) {
      CopyNumber();
      out_.WriteArray(in_.ReadBytes(Frondel::curve_payload_size(CopyNumber())));
    }
  }

  void ExpandIds(int32_t count) {
    for (int32_t i = 0; i < count; ++i) out_.Write<int32_t>(in_.Read<int32_t>());
  }

  void ExpandNormals() {
    std::array<int32_t, 3> cells{};
    for (int64_t i = 0; i < int64_t{3} * count_; ++i) {
      int32_t& cell = cells[i % 3];
      cell = Sum(cell, in_.Read<int32_t>());
      out_.Write<float>((static_cast<float>(cell) - kNormalScale) / kNormalScale);
    }
  }

  void ExpandTextures() {
    const uint64_t dimension = CopyNumber();
    const uint64_t values = dimension * CopyNumber();
    ExpandStarts();
    if (in_.Require(values, sizeof(float))) out_.WriteArray(in_.ReadBytes(values * sizeof(float)));
  }

  void ExpandMaterials() {
    const int32_t count = in_.ReadCount();
    out_.Write<int32_t>(count);
    if (count == 0) return;
    CopyNumber();
    uint32_t offset = 0;
    for (int64_t i = 0; i <= count; ++i) out_.Write<uint32_t>(offset += in_.Read<uint32_t>());
    out_.WriteArray(in_.ReadBytes(offset));
  }

  uint32_t CopyNumber() {
    const auto number = in_.Read<uint32_t>();
    out_.Write<uint32_t>(number);
    return number;
  }

  double ReadCoordinate(const Axis& axis) { return morvath::ReadCoordinate(in_, axis); }

  WKSEnvelope ReadExtent() {
    if (count_ == 0) return {};
    const double xMin = axes_.x.Decode(in_.Read<uint64_t>());
    const double yMin = axes_.y.Decode(in_.Read<uint64_t>());
    const double xMax = Axis{xMin, axes_.x.scale}.Decode(in_.Read<uint64_t>());
    return {xMin, yMin, xMax, Axis{yMin, axes_.y.scale}.Decode(in_.Read<uint64_t>())};
  }

  VarintReader in_;
  SpanWriter out_{{}};
  Axes axes_;
  Frondel::Shape_type type_;
  Layout layout_;
  int32_t count_ = 0;
  int32_t parts_ = 0;
  int32_t curves_ = 0;
  uint32_t statedSize_ = 0;
};

/// What every reading operation checks first.
HRESULT CheckStream(qeltGeometryType type, const uint8_t* stream) {
  if (LayoutOf(type) == Layout::kNone) return kErrorGeometryTypeNotSupported;
  return stream ? S_OK : E_POINTER;
}

HRESULT ReadExtent(qeltGeometryType type, const CoordRef& grids, const uint8_t* stream,
                   int32_t length, bool withZ, WKSEnvelopeZ& extent) {
  extent = {};
  RETURN_IF_FAILED(CheckStream(type, stream));
  return StreamDecoder(std::span(stream, std::max(length, 0)), LayoutOf(type), grids)
      .GetExtent(withZ, extent);
}

}  // namespace

HRESULT ShapeCompressor::GetShapeBufferSizeForExpand(std::span<const uint8_t> stream,
                                                     int32_t& size) const {
  size = 0;
  if (LayoutOf(type_) == Layout::kNone) return kErrorGeometryTypeNotSupported;
  return StreamDecoder(stream, LayoutOf(type_), coordRef_).GetSize(size);
}

HRESULT ShapeCompressor::Expand(std::span<const uint8_t> stream, std::span<uint8_t> shape,
                                int32_t& size) const {
  size = 0;
  if (LayoutOf(type_) == Layout::kNone) return kErrorGeometryTypeNotSupported;
  StreamDecoder decoder(stream, LayoutOf(type_), coordRef_);
  RETURN_IF_FAILED(decoder.GetSize(size));
  if (std::cmp_less(shape.size(), size)) return E_FAIL;
  const auto needed = shape.first(std::exchange(size, 0));
  return decoder.Expand(needed, size);
}

// One decoder both sizes and fills the buffer: the head of the stream is read once.
HRESULT ShapeCompressor::Expand(std::span<const uint8_t> stream,
                                std::vector<uint8_t>& shape) const {
  shape.clear();
  if (LayoutOf(type_) == Layout::kNone) return kErrorGeometryTypeNotSupported;
  StreamDecoder decoder(stream, LayoutOf(type_), coordRef_);
  int32_t size = 0;
  RETURN_IF_FAILED(decoder.GetSize(size));
  shape.resize(size);
  const HRESULT result = decoder.Expand(shape, size);
  shape.resize(SUCCEEDED(result) ? size : 0);
  return result;
}

// A point's stream has no head but its type, so it is read without the decoder, a word at a time.
[[gnu::hot, gnu::aligned(64)]] HRESULT ShapeCompressor::ExpandPoint(std::span<const uint8_t> stream,
                                                                    Frondel::Point& point) const {
  Frondel::Point_2D xy;
  if (type_ != qeltGeometryPoint || !ReadPlainPoint(stream, coordRef_, xy)) {
    return ExpandAnyPoint(stream, point);
  }
  PutPlainPoint(xy, point);
  return S_OK;
}

// The kernel is asked for once the stream has been read whole, and a plain point is written into it
// at once: only another stream is expanded beside it first.
[[gnu::hot, gnu::aligned(64)]] HRESULT ShapeCompressor::RefillPoint(
    std::span<const uint8_t> stream, IKernelGeometry& point, ISpatialReference* reference) const {
  Frondel::Point_2D xy;
  if (type_ == qeltGeometryPoint && ReadPlainPoint(stream, coordRef_, xy)) {
    Frondel::Point* const kernel = point.PointToRefill(reference);
    if (!kernel) return S_FALSE;
    PutPlainPoint(xy, *kernel);
    return S_OK;
  }
  Frondel::Point decoded;
  if (ExpandAnyPoint(stream, decoded) != S_OK) return S_FALSE;
  Frondel::Point* const kernel = point.PointToRefill(reference);
  if (!kernel) return S_FALSE;
  *kernel = decoded;
  return S_OK;
}

HRESULT ShapeCompressor::ExpandAnyPoint(std::span<const uint8_t> stream,
                                        Frondel::Point& point) const {
  const Layout layout = LayoutOf(type_);
  if (layout == Layout::kNone) return kErrorGeometryTypeNotSupported;
  if (layout != Layout::kPoint) return StreamDecoder(stream, layout, coordRef_).ExpandPoint(point);
  WordVarintReader in(stream);
  const Frondel::Shape_type type{in.Read<uint32_t>()};
  return ExpandPointAfterType(in, type, Axes(coordRef_), point);
}

HRESULT ShapeCompressor::GetShapeBufferSizeForExpand(const uint8_t* stream, int32_t& size) const {
  size = 0;
  RETURN_IF_FAILED(CheckStream(type_, stream));
  return GetShapeBufferSizeForExpand(Unbounded(stream), size);
}

HRESULT ShapeCompressor::Expand(const uint8_t* stream, uint8_t* shape, int32_t capacity,
                                int32_t& size) const {
  RETURN_IF_FAILED(GetShapeBufferSizeForExpand(stream, size));
  if (capacity < size) return E_FAIL;
  return shape ? Expand(Unbounded(stream), std::span(shape, capacity), size) : E_POINTER;
}

HRESULT ShapeCompressor::GetFeatureExtent(const uint8_t* stream, int32_t length,
                                          WKSEnvelope& extent) const {
  WKSEnvelopeZ box;
  const HRESULT result = ReadExtent(type_, coordRef_, stream, length, false, box);
  extent = {box.XMin, box.YMin, box.XMax, box.YMax};
  return result;
}

HRESULT ShapeCompressor::GetFeatureExtent(const uint8_t* stream, int32_t length,
                                          WKSEnvelopeZ& extent) const {
  return ReadExtent(type_, coordRef_, stream, length, true, extent);
}

}  // namespace morvath
