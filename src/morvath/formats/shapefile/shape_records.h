#pragma once

// What a shapefile's main file needs to know of the shape buffers that it stores.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "morvath/platform/frondel/coordinates.h"

namespace morvath::ShapeRecords {

/// Any measure below -1e38 is missing in a shapefile, which may hold no NaN.
inline constexpr double kNoMeasure = -1e39;

/// The extent of one record and the ranges of its Z and M values, each empty when it has none.
struct Bounds {
  double xmin, ymin, xmax, ymax;
  Frondel::Interval z;
  Frondel::Interval m;
};

/// Nothing for a null shape, and for bytes that are not a whole shape.
std::optional<Bounds> BoundsOf(std::span<const uint8_t> record);

/// Puts the record in the form that the format gives a file of `fileType`: a shape with Z and
/// without measures takes the file's type when that is its sibling with measures, which the format
/// lets it leave out, and a missing measure becomes `kNoMeasure`. False, with the record as it
/// was, when nothing had to change or it is not a whole shape.
bool MakeStoredForm(std::span<uint8_t> record, int32_t fileType);

}  // namespace morvath::ShapeRecords
