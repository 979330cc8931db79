#pragma once

#include <cstdint>
#include <span>

#include "morvath/formats/shapes/stream_coding.h"
#include "morvath/formats/shapes/varint.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/frondel/shapes/shape_type.h"

namespace morvath {

/// Reads the older packed form of a shape, which is no longer written, into a shape buffer. Its
/// numbers are 32-bit varints, and its values count from the shape's own least ones. A missing
/// measure comes out as the lowest double.
class Shape91Decoder {
 public:
  explicit Shape91Decoder(const CoordRef& coordRef) : axes_(coordRef) {}

  /// Bytes of a type that had no packed form come out as they are. kErrorInvalidGeometry for bytes
  /// that are cut or damaged.
  HRESULT Decode(const uint8_t* bytes, int32_t length, int32_t* decodedLength);
  /// What was decoded last; nothing after a failure.
  std::span<const uint8_t> Output() const { return out_.Bytes(); }

  /// Sets memory aside for the output, which otherwise grows as needed.
  HRESULT ReserveOutput(int32_t size);

 private:
  void DecodePoint(VarintReader& in, Frondel::Shape_type type);
  void DecodeMultipoint(VarintReader& in, Frondel::Shape_type type);
  void DecodeMultipart(VarintReader& in, Frondel::Shape_type type);

  /// Answers the grids of X and Y that start at the box's lower left.
  std::pair<stream_coding::Axis, stream_coding::Axis> DecodeBox(VarintReader& in);
  void DecodeZAndM(VarintReader& in, Frondel::Shape_type type, int32_t count);
  void DecodeCurves(VarintReader& in);
  void DecodeIds(VarintReader& in, int32_t count);

  stream_coding::Axes axes_;
  ByteWriter out_;
};

}  // namespace morvath
