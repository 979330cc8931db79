#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace morvath::QELT::Frondel {

/// The ways to write a latitude and a longitude. Other codes name no notation, and read nothing.
enum zp_notation : int32_t {
  zp_notation_detect = 0,
  zp_notation_degrees_minutes_seconds = 256,  ///< 34°03'08"N 118°14'37"W
  zp_notation_degrees = 257,                  ///< 34.0522, -118.2437
  zp_notation_degrees_minutes = 258,          ///< N 34 03.13 W 118 14.62
};

/// Reads UTF-8 text as one place, and answers how many it read: 1 or 0. The latitude is written
/// first, unless the letters of the hemispheres say otherwise; `pair` receives the longitude first.
int32_t zp_notation_convert(std::string_view text, int32_t notation, std::array<double, 2>& pair);

}  // namespace morvath::QELT::Frondel
