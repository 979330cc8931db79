#pragma once

// What a shapefile's main file needs to know of the shape buffers that it stores.

#include <cstddef>
#include <cstdint>
#include <span>

namespace morvath::ShapeRecords {

/// Any measure below -1e38 is missing in a shapefile, which may hold no NaN.
inline constexpr double kNoMeasure = -1e39;

/// Puts the record in the form that the format gives a file of `fileType`: a shape with Z and
/// without measures takes the file's type when that is its sibling with measures, which the format
/// lets it leave out, and a missing measure becomes `kNoMeasure`. False, with the record as it
/// was, when nothing had to change or it is not a whole shape.
bool MakeStoredForm(std::span<uint8_t> record, int32_t fileType);

}  // namespace morvath::ShapeRecords
