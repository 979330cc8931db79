/*
 * Generates polygon rings and encodes them as WKB. StrewParcels passes one generator with a fixed
 * seed through every Blob call, so each parcel depends on the draws made before it, and an extra
 * draw anywhere changes all that follow.
 */
#include "support/parcels.h"

#include <array>
#include <cmath>
#include <numbers>

#include "morvath/platform/framework/bytes/byte_writer.h"

namespace morvath {

ParcelRing Blob(Frondel::Point_2D center, double radius, int corners, std::mt19937& random) {
  std::uniform_real_distribution<double> jitter(-0.01, 0.01);
  ParcelRing ring;
  for (int i = 0; i < corners; ++i) {
    const double angle = -2 * std::numbers::pi * i / corners;
    // Seven waves around the ring, with the jitter, keep the reach between 0.69 and 1.01 of the
    // radius.
    const double reach = radius * (0.85 + 0.15 * std::sin(7 * angle) + jitter(random));
    ring.push_back({std::round(1000 * (center.x + reach * std::cos(angle))) / 1000,
                    std::round(1000 * (center.y + reach * std::sin(angle))) / 1000});
  }
  // The ring closes on its first point, so 4 corners give 5 points, and WkbOf counts all 5.
  ring.push_back(ring.front());
  return ring;
}

std::vector<uint8_t> WkbOf(const ParcelRing& ring) {
  ByteWriter out;
  out.Write<uint8_t>(1);
  out.WriteArray(std::array<uint32_t, 3>{3, 1, static_cast<uint32_t>(ring.size())});
  for (const Frondel::Point_2D& point : ring) {
    out.WriteArray(std::array<double, 2>{point.x, point.y});
  }
  return out.TakeBytes();
}

std::vector<ParcelRing> StrewParcels(int count, double side) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> offset(0, side);
  std::vector<ParcelRing> rings;
  rings.reserve(count);
  for (int i = 0; i < count; ++i) {
    rings.push_back(Blob({500'000 + offset(random), 5'000'000 + offset(random)}, 15,
                         4 + random() % 37, random));
  }
  return rings;
}

}  // namespace morvath
