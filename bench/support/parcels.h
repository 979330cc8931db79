#pragma once

// Parcels of 4 to 40 corners strewn over a square, ten kilometres wide for 100,000 of them so that
// about one in three meets another, for the benchmarks that relate features to features.

#include <cstdint>
#include <random>
#include <vector>

#include "morvath/platform/frondel/coordinates.h"

namespace morvath {

using ParcelRing = std::vector<Frondel::Point_2D>;

/// A clockwise ring with a wavy edge, on the millimetre.
ParcelRing Blob(Frondel::Point_2D center, double radius, int corners, std::mt19937& random);

/// The ring as the WKB of a polygon.
std::vector<uint8_t> WkbOf(const ParcelRing& ring);

/// `count` parcels' rings over a square of `side` metres, the same for the same arguments.
std::vector<ParcelRing> StrewParcels(int count, double side = 10000);

}  // namespace morvath
