#include "morvath/formats/shapes/shape_compressor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/formats/shapes/stream_coding.h"
#include "morvath/formats/shapes/varint.h"
#include "morvath/platform/framework/bytes/byte_reader.h"
#include "morvath/platform/framework/bytes/span_writer.h"
#include "morvath/platform/frondel/shapes/shape_type.h"

namespace morvath {
namespace {

using namespace stream_coding;

class StreamEncoder {
 public:
  StreamEncoder(std::span<const uint8_t> shape, std::span<uint8_t> stream, const CoordRef& grids)
      : in_(shape), out_(stream), axes_(grids), shapeSize_(shape.size()) {}

  HRESULT Compress(Layout layout, int32_t& size) {
    CompressNull();
    const Layout own = LayoutOf(FrondelConverter::ConvertGeometryType(type_.geometry_type()));
    if (own != layout && own != Layout::kNone) return kErrorGeometryTypeNotSupported;
    if (!type_.is_null()) {
      if (layout == Layout::kPoint) CompressPoint();
      if (layout == Layout::kMultipoint) CompressMultipoint();
      if (layout == Layout::kMultipart) CompressMultipart();
      if (layout == Layout::kMultiPatch) CompressMultiPatch();
    }

    if (!in_.Ok()) return kErrorInvalidGeometry;
    if (isOffGrid_) {
      return FdaCoreUtil::ChainError(
          kErrorInvalidGeometry, IGeometry::kId,
          u"A coordinate is missing, or lies outside the domain of the spatial reference.");
    }
    if (!out_.Ok()) return E_FAIL;
    size = static_cast<int32_t>(out_.Position());
    return S_OK;
  }

 private:
  /// Every stream begins as that of a null shape does.
  void CompressNull() {
    type_.word = in_.Read<uint32_t>();
    Put(type_.word);
  }

  void CompressPoint() {
    const auto putCoordinate = [&](double value, const Axis& axis) {
      Put(std::isnan(value) ? 0 : CellFromOrigin(value, axis) + 1);
    };
    putCoordinate(in_.Read<double>(), axes_.x);
    putCoordinate(in_.Read<double>(), axes_.y);
    if (type_.has_z()) putCoordinate(in_.Read<double>(), axes_.z);
    if (type_.has_m()) putCoordinate(ReadValue(axes_.m), axes_.m);
    if (type_.has_ids()) PutIds(1);
  }

  void CompressMultipoint() {
    const auto extent = in_.Read<WKSEnvelope>();
    const uint32_t count = ReadCount(sizeof(WKSPoint));
    Put(count);
    if (count == 0) return;
    // A multipoint of empty points has no extent.
    PutExtent(extent.IsEmpty()
                  ? WKSEnvelope{axes_.x.origin, axes_.y.origin, axes_.x.origin, axes_.y.origin}
                  : extent);
    PutVertices(count, /*mayBeEmpty=*/true);
    PutZAndM(count);
    if (type_.has_ids()) PutIds(count);
  }

  void CompressMultipart() {
    const auto extent = in_.Read<WKSEnvelope>();
    const uint32_t parts = ReadCount(sizeof(int32_t));
    const uint32_t count = ReadCount(sizeof(WKSPoint));
    Put(count);
    if (count == 0) return;
    Put(parts);
    if (type_.has_curves()) Put(PeekCurveCount(parts, count));
    PutExtent(extent);
    PutStarts(parts);
    PutVertices(count, /*mayBeEmpty=*/false);
    PutZAndM(count);
    if (type_.has_curves()) PutCurves();
    if (type_.has_ids()) PutIds(count);
  }

  void CompressMultiPatch() {
    const auto extent = in_.Read<WKSEnvelope>();
    const uint32_t parts = ReadCount(2 * sizeof(int32_t));
    const uint32_t count = ReadCount(sizeof(WKSPoint));
    Put(count);
    if (count == 0) return;
    Put(static_cast<uint32_t>(shapeSize_));
    Put(parts);
    PutExtent(extent);
    PutStarts(parts);
    for (uint32_t part = 0; part < parts; ++part) Put(in_.Read<uint32_t>());
    PutVertices(count, /*mayBeEmpty=*/false);
    in_.Skip(2 * sizeof(double));
    for (int64_t i = 0, last = 0; i < count; ++i)
      PutStep(CellOf(in_.Read<double>(), axes_.z), last);
    if (!type_.is_plain_multi_patch()) {
      PutPatchSections(parts, count);
    } else if (type_.has_m()) {
      PutValues(count, axes_.m);
    }

    // The reader would not believe a size that is far more than the shape's own.
    if (out_.Ok() && shapeSize_ > MostExpandedFrom(out_.Position())) in_.Fail();
  }

  /// Each section opens with a word in the buffer, and is in the stream only when it is flagged.
  void PutPatchSections(uint32_t parts, uint32_t count) {
    const auto opens = [&](bool isFlagged) {
      if (in_.Read<uint32_t>() != count && isFlagged) in_.Fail();
      return isFlagged;
    };
    if (opens(type_.has_m())) PutValues(count, axes_.m);
    if (opens(type_.has_ids())) PutIds(count);
    if (opens(type_.has_normals())) PutNormals(count);
    if (const auto dimension = in_.Read<uint32_t>(); type_.has_textures()) {
      PutTextures(dimension, parts);
    }
    if (const auto materials = in_.Read<uint32_t>(); type_.has_materials()) PutMaterials(materials);
  }

  void PutExtent(const WKSEnvelope& extent) {
    Put(CellFromOrigin(extent.XMin, axes_.x));
    Put(CellFromOrigin(extent.YMin, axes_.y));
    Put(CellFromOrigin(extent.XMax, {extent.XMin, axes_.x.scale}));
    Put(CellFromOrigin(extent.YMax, {extent.YMin, axes_.y.scale}));
  }

  /// The first start is 0, and is left out.
  void PutStarts(uint32_t parts) {
    for (uint32_t part = 0, last = 0; part < parts; ++part) {
      const auto start = in_.Read<uint32_t>();
      if (part > 0) Put(start - last);
      last = start;
    }
  }

  void PutVertices(uint32_t count, bool mayBeEmpty) {
    int64_t lastX = 0;
    int64_t lastY = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const auto [x, y] = in_.Read<WKSPoint>();
      const bool isEmpty = mayBeEmpty && (std::isnan(x) || std::isnan(y));
      PutStep(isEmpty ? kMissing : PresentCellOf(x, axes_.x), lastX);
      PutStep(isEmpty ? kMissing : CellOf(y, axes_.y), lastY);
    }
  }

  void PutZAndM(uint32_t count) {
    if (type_.has_z()) PutValues(count, axes_.z);
    if (type_.has_m()) PutValues(count, axes_.m);
  }

  /// A block of Z or of M.
  void PutValues(uint32_t count, const Axis& axis) {
    const double least = ReadValue(axis);
    in_.Skip(sizeof(double));
    if (std::isnan(least) && AreAllMissing(count, axis)) return Put(kAllMissing);

    for (int64_t i = 0, last = 0; i < count; ++i) {
      const double value = ReadValue(axis);
      const int64_t cell = std::isnan(value) ? kMissing : PresentCellOf(value, axis);
      isOffGrid_ |= i == 0 && cell == kAllMissing;
      PutStep(cell, last);
    }
  }

  /// Steps over the values if so.
  bool AreAllMissing(uint32_t count, const Axis& axis) {
    const size_t start = in_.Position();
    for (uint32_t i = 0; i < count; ++i) {
      if (!std::isnan(ReadValue(axis))) return !in_.Seek(start);
    }
    return true;
  }

  uint32_t PeekCurveCount(uint32_t parts, uint32_t count) const {
    const uint64_t blocks = type_.has_z() + type_.has_m();
    ByteReader ahead = in_;
    ahead.Skip(uint64_t{4} * parts + uint64_t{16} * count + blocks * (16 + uint64_t{8} * count));
    return ahead.Read<uint32_t>();
  }

  void PutCurves() {
    for (uint32_t left = ReadCount(2 * sizeof(int32_t)); left > 0; --left) {
      Put(in_.Read<uint32_t>());
      const auto segmentType = in_.Read<uint32_t>();
      Put(segmentType);
      out_.WriteArray(in_.ReadBytes(Frondel::curve_payload_size(segmentType)));
    }
  }

  void PutIds(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Put(in_.Read<int32_t>());
  }

  void PutNormals(uint32_t count) {
    std::array<int32_t, 3> last{};
    for (uint64_t i = 0; i < uint64_t{3} * count; ++i) {
      const double steps = std::floor(double{in_.Read<float>()} * kNormalScale + 0.5);
      const int32_t cell =
          kNormalScale +
          (std::isnan(steps) ? 0 : static_cast<int32_t>(std::clamp(steps, -1e9, 1e9)));
      Put(cell - std::exchange(last[i % 3], cell));
    }
  }

  void PutTextures(uint32_t dimension, uint32_t parts) {
    const auto count = in_.Read<uint32_t>();
    Put(dimension);
    Put(count);
    PutStarts(parts);
    if (in_.Require(uint64_t{dimension} * count, sizeof(float))) {
      out_.WriteArray(in_.ReadBytes(uint64_t{dimension} * count * sizeof(float)));
    }
  }

  void PutMaterials(uint32_t count) {
    Put(count);
    if (count == 0 || !in_.Require(count, sizeof(uint32_t))) return;
    Put(in_.Read<uint32_t>());
    uint32_t offset = 0;
    for (uint64_t i = 0; i <= count; ++i) {
      const auto next = in_.Read<uint32_t>();
      Put(next - std::exchange(offset, next));
    }
    out_.WriteArray(in_.ReadBytes(offset));
  }

  uint32_t ReadCount(size_t bytesEach) {
    const auto count = in_.Read<int32_t>();
    return in_.Require(count, bytesEach) ? count : 0;
  }

  /// A Z, or an M, which a buffer may also mark as missing by a very low number.
  double ReadValue(const Axis& axis) {
    const auto value = in_.Read<double>();
    return &axis == &axes_.m ? Frondel::measure_of(value) : value;
  }

  /// The nearest cell. Rounding toward zero would move a value below the origin by a cell, and
  /// again each time it is read and written back.
  int64_t CellOf(double value, const Axis& axis) {
    constexpr double kMostCells = 0x1p62;  // so that any two have a difference
    const double cell = std::floor((value - axis.origin) * axis.scale + 0.5);
    if (std::abs(cell) < kMostCells) return static_cast<int64_t>(cell);
    isOffGrid_ = true;
    return 0;
  }

  /// A cell that can't be taken for a missing value.
  int64_t PresentCellOf(double value, const Axis& axis) {
    const int64_t cell = CellOf(value, axis);
    isOffGrid_ |= cell == kMissing;
    return cell;
  }

  uint64_t CellFromOrigin(double value, const Axis& axis) {
    const int64_t cell = CellOf(value, axis);
    isOffGrid_ |= cell < 0;
    return cell;
  }

  void PutStep(int64_t cell, int64_t& last) { Put(cell - std::exchange(last, cell)); }

  template <class T>
  void Put(T value) {
    if (uint8_t* place = out_.Claim(Varint<T>::CompressedLength(value))) {
      Varint<T>::Compress(value, place);
    }
  }

  ByteReader in_;
  SpanWriter out_;
  Axes axes_;
  size_t shapeSize_;
  Frondel::Shape_type type_;
  bool isOffGrid_ = false;
};

}  // namespace

HRESULT ShapeCompressor::Compress(std::span<const uint8_t> shape, std::span<uint8_t> stream,
                                  int32_t& size) const {
  size = 0;
  const Layout layout = LayoutOf(type_);
  if (layout == Layout::kNone) return kErrorGeometryTypeNotSupported;
  const size_t room = std::min(stream.size(), Unbounded(stream.data()).size());
  return StreamEncoder(shape, stream.first(room), coordRef_).Compress(layout, size);
}

HRESULT ShapeCompressor::Compress(std::span<const uint8_t> shape,
                                  std::vector<uint8_t>& stream) const {
  stream.resize(MaxCompressedSize(shape.size()));
  int32_t size = 0;
  const HRESULT result = Compress(shape, stream, size);
  stream.resize(size);
  return result;
}

HRESULT ShapeCompressor::Compress(const uint8_t* shape, uint8_t* stream, int32_t& size) const {
  if (LayoutOf(type_) != Layout::kNone && (!shape || !stream)) return E_POINTER;
  const auto whole =
      type_ == qeltGeometryMultiPatch ? std::span(shape, std::max(size, 0)) : Unbounded(shape);
  return Compress(whole, Unbounded(stream), size);
}

}  // namespace morvath
