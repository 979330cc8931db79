#include "morvath/formats/shapes/shape91_decoder.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

namespace morvath {
namespace {

using Frondel::Geometry_type;
using Frondel::Shape_type;
using stream_coding::Axis;

constexpr double kNoMeasure = std::numeric_limits<double>::lowest();

/// A cell with every bit set stands for no measure.
template <class Cell>
double MeasureOf(Cell cell, const Axis& axis) {
  return cell == static_cast<Cell>(-1) ? kNoMeasure : axis.Decode(cell);
}

}  // namespace

HRESULT Shape91Decoder::Decode(const uint8_t* bytes, int32_t length, int32_t* decodedLength) {
  if (!bytes || !decodedLength) return E_POINTER;
  *decodedLength = 0;
  out_.Clear();

  const std::span packed(bytes, std::max(length, 0));
  VarintReader in(packed);
  const Shape_type type{in.Read<uint32_t>()};
  const Geometry_type kind = type.geometry_type();
  const bool isPacked =
      type.is_null() || (kind != Geometry_type::unknown && kind != Geometry_type::multi_patch);
  try {
    isPacked ? out_.Write<uint32_t>(type.word) : out_.WriteBytes(packed);
    if (kind == Geometry_type::point) DecodePoint(in, type);
    if (kind == Geometry_type::multi_point) DecodeMultipoint(in, type);
    if (is_multi_path(kind)) DecodeMultipart(in, type);
  } catch (const std::bad_alloc&) {
    out_.Clear();
    return E_OUTOFMEMORY;
  }

  if (!in.Ok() || !std::in_range<int32_t>(out_.Size())) {
    out_.Clear();
    return kErrorInvalidGeometry;
  }
  *decodedLength = static_cast<int32_t>(out_.Size());
  return S_OK;
}

HRESULT Shape91Decoder::ReserveOutput(int32_t size) {
  if (size < 0) return E_INVALIDARG;
  try {
    out_.Reserve(size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void Shape91Decoder::DecodePoint(VarintReader& in, Shape_type type) {
  out_.Write<double>(axes_.x.Decode(in.Read<uint32_t>()));
  out_.Write<double>(axes_.y.Decode(in.Read<uint32_t>()));
  if (type.has_z()) out_.Write<double>(axes_.z.Decode(in.Read<uint32_t>()));
  if (type.has_m()) out_.Write<double>(MeasureOf(in.Read<uint32_t>(), axes_.m));
  if (type.has_ids()) DecodeIds(in, 1);
}

void Shape91Decoder::DecodeMultipoint(VarintReader& in, Shape_type type) {
  const auto [x, y] = DecodeBox(in);
  const int32_t count = in.ReadCount(2);
  out_.Write<int32_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    out_.Write<double>(x.Decode(in.Read<uint32_t>()));
    out_.Write<double>(y.Decode(in.Read<uint32_t>()));
  }
  DecodeZAndM(in, type, count);
  if (type.has_ids()) DecodeIds(in, count);
}

void Shape91Decoder::DecodeMultipart(VarintReader& in, Shape_type type) {
  const auto [x, y] = DecodeBox(in);
  const int32_t parts = in.ReadCount();
  const int32_t count = in.ReadCount(2);
  out_.Write<int32_t>(parts);
  out_.Write<int32_t>(count);

  uint32_t start = 0;
  for (int32_t part = 0; part < parts; ++part) {
    if (part > 0) start += in.Read<uint32_t>();
    out_.Write<uint32_t>(start);
  }
  uint32_t column = 0;  // the sums are signed, and wrap
  uint32_t row = 0;
  for (int32_t i = 0; i < count; ++i) {
    out_.Write<double>(x.Decode(static_cast<int32_t>(column += in.Read<int32_t>())));
    out_.Write<double>(y.Decode(static_cast<int32_t>(row += in.Read<int32_t>())));
  }
  DecodeZAndM(in, type, count);
  if (type.has_curves()) DecodeCurves(in);
  if (type.has_ids()) DecodeIds(in, count);
}

std::pair<Axis, Axis> Shape91Decoder::DecodeBox(VarintReader& in) {
  const Axis x{axes_.x.Decode(in.Read<uint32_t>()), axes_.x.scale};
  const Axis y{axes_.y.Decode(in.Read<uint32_t>()), axes_.y.scale};
  out_.Write<WKSEnvelope>(
      {x.origin, y.origin, x.Decode(in.Read<uint32_t>()), y.Decode(in.Read<uint32_t>())});
  return {x, y};
}

void Shape91Decoder::DecodeZAndM(VarintReader& in, Shape_type type, int32_t count) {
  if (type.has_z()) {
    const Axis z{axes_.z.Decode(in.Read<uint32_t>()), axes_.z.scale};
    out_.Write<double>(z.origin);
    out_.Write<double>(z.Decode(in.Read<uint32_t>()));
    for (int32_t i = 0; i < count; ++i) out_.Write<double>(z.Decode(in.Read<int32_t>()));
  }
  if (type.has_m()) {
    const double least = MeasureOf(in.Read<uint32_t>(), axes_.m);
    const Axis m{least == kNoMeasure ? axes_.m.origin : least, axes_.m.scale};
    out_.Write<double>(least);
    out_.Write<double>(MeasureOf(in.Read<uint32_t>(), m));
    for (int32_t i = 0; i < count; ++i) out_.Write<double>(MeasureOf(in.Read<int32_t>(), m));
  }
}

void Shape91Decoder::DecodeCurves(VarintReader& in) {
  const int32_t count = in.ReadCount(2);
  out_.Write<int32_t>(count);
  for (int32_t i = 0; i < count; ++i) {
    out_.Write<uint32_t>(in.Read<uint32_t>());
    const auto segmentType = in.Read<uint32_t>();
    out_.Write<uint32_t>(segmentType);
    out_.WriteBytes(in.ReadBytes(Frondel::curve_payload_size(segmentType)));
  }
}

void Shape91Decoder::DecodeIds(VarintReader& in, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out_.Write<int32_t>(in.Read<int32_t>());
}

}  // namespace morvath
