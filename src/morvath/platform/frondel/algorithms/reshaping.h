#pragma once

#include <cstdint>
#include <span>

#include "morvath/platform/frondel/multi_path.h"

namespace morvath::QELT::Frondel {

/// Replaces curves by chords that stray at most `max_deviation` from them, and cuts segments longer
/// than `max_length`. A deviation of 0 or less is a ten-thousandth of each curve's size, and none
/// is finer than a ten-millionth; a length of 0 or less sets no limit. Throws, and changes nothing,
/// when the result would be unreasonably large.
void densify(Multi_path& paths, double max_length = 0, double max_deviation = 0);

/// Drops the vertices that are not needed to stay within the offset. A closed path stays at least
/// a triangle. Curves are straightened first, unless they are to be kept.
void generalize(Multi_path& paths, double max_offset, bool keep_curves = false);

/// Fills the NaN among `values`, which has one for each vertex, along one path: by distance between
/// known values, and with the nearest known one beyond them.
void interpolate_missing(const Multi_path& paths, int32_t path, std::span<double> values);

}  // namespace morvath::QELT::Frondel
