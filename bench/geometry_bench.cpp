/*
 * Times two jobs on many small polygons, testing them against one large polygon and decoding them,
 * with GEOS as the yardstick for each. Parcels prepares the input before any timing: it draws each
 * ring once and keeps it both as a packed stream and as WKB, so both sides work on equal shapes.
 * Each timed lambda starts from those stored bytes and returns a total, of hits or of vertices.
 * The generator in Parcels has a fixed seed, and the order of its draws decides the shapes.
 */
#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "morvath/core/geometry/reference_precision.h"
#include "morvath/formats/shapes/shape_packer.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/platform/framework/bytes/byte_writer.h"
#include "support/comparison.h"
#include "support/geometries.h"

namespace morvath {
namespace {

constexpr int kRuns = 5;
constexpr int kShapes = 100'000;

using Bytes = std::vector<uint8_t>;

/// A closed clockwise ring with a wavy edge, on the millimetre.
Points Blob(WKSPoint center, double radius, int corners, std::mt19937& random) {
  std::uniform_real_distribution<double> jitter(-0.01, 0.01);
  Points ring;
  for (int i = 0; i < corners; ++i) {
    const double angle = -2 * std::numbers::pi * i / corners;
    // The factor runs from 0.69 to 1.01, so a radius of 25 gives corners between 17.25 and 25.25
    // from the centre, before rounding.
    const double reach = radius * (0.85 + 0.15 * std::sin(7 * angle) + jitter(random));
    ring.push_back({std::round(1000 * (center.X + reach * std::cos(angle))) / 1000,
                    std::round(1000 * (center.Y + reach * std::sin(angle))) / 1000});
  }
  // Repeating the first point closes the ring, so 4 corners make 5 points; at least one corner is
  // needed for front() to exist.
  ring.push_back(ring.front());
  return ring;
}

// The leading 1 marks little-endian order; then come type 3 (polygon), one ring and its point
// count. A ring of 5 points takes 1 + 12 + 5 * 16 = 93 bytes.
Bytes WkbOf(const Points& ring) {
  ByteWriter out;
  out.Write<uint8_t>(1);
  out.WriteArray(std::array<uint32_t, 3>{3, 1, static_cast<uint32_t>(ring.size())});
  out.WriteArray(ring);
  return out.TakeBytes();
}

/// Parcels of 4 to 40 corners, strewn over ten kilometres square, as each side stores them.
struct Parcels {
  Parcels() {
    CoordRef grids;
    RequireOk(KivCoreUtil::GetCoordRefPrecision(reference, grids));
    // The packer starts with empty grids and must get those of the reference before the first
    // Pack, since Unpack later uses the same packer.
    packer = {qeltGeometryPolygon, grids};
    std::uniform_real_distribution<double> offset(-5000, 5000);
    for (int i = 0; i < kShapes; ++i) {
      const Points ring = Blob({kCenter.X + offset(random), kCenter.Y + offset(random)}, 25,
                               4 + random() % 37, random);
      RequireOk(packer.Pack(MakePolygon(ring), streams.emplace_back()));
      wkb.push_back(WkbOf(ring));
    }
  }

  static constexpr WKSPoint kCenter{500'000, 5'000'000};

  std::mt19937 random{1};
  ISpatialReferencePtr reference = MakeSpatialReference(32633);
  ShapePacker packer{qeltGeometryPolygon, {}};
  std::vector<Bytes> streams;
  std::vector<Bytes> wkb;
};

// The reader is made from the context, so the context is declared first and finished last.
struct Geos {
  ~Geos() {
    GEOSWKBReader_destroy_r(context, reader);
    GEOS_finish_r(context);
  }

  // The caller owns the geometry and must destroy it with the same context; GEOS returns null for
  // bytes it can't parse.
  GEOSGeometry* Read(const Bytes& wkb) const {
    return GEOSWKBReader_read_r(context, reader, wkb.data(), wkb.size());
  }

  GEOSContextHandle_t context = GEOS_init_r();
  GEOSWKBReader* reader = GEOSWKBReader_create_r(context);
};

const bool kPredicate = RegisterComparison("spatial-predicate", 1.3, [](Comparison& run) {
  Parcels parcels;
  const Geos geos;
  // Drawn after the parcels, so it leaves their shapes unchanged. It reaches about 5000 from the
  // centre, while parcels also lie in the corners of the square, so some miss it.
  const Points district = Blob(Parcels::kCenter, 5000, 2000, parcels.random);

  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] {
      const IRelationalOperatorPtr query(MakePolygon(district, parcels.reference));
      const IPolygonPtr shape = MakePolygon({}, parcels.reference);
      uint64_t hits = 0;
      for (const Bytes& stream : parcels.streams) {
        VARIANT_BOOL disjoint = VARIANT_FALSE;
        RequireOk(parcels.packer.Unpack(stream, shape));
        RequireOk(query->Disjoint(shape, &disjoint));
        // VARIANT_TRUE is -1, so the negation is what turns the answer into 0 or 1 to add.
        hits += !disjoint;
      }
      return hits;
    });
    run.Yardstick([&] {
      GEOSGeometry* query = geos.Read(WkbOf(district));
      const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.context, query);
      uint64_t hits = 0;
      for (const Bytes& wkb : parcels.wkb) {
        GEOSGeometry* shape = geos.Read(wkb);
        hits += GEOSPreparedIntersects_r(geos.context, prepared, shape);
        GEOSGeom_destroy_r(geos.context, shape);
      }
      // The prepared geometry refers to the query and has to go first.
      GEOSPreparedGeom_destroy_r(geos.context, prepared);
      GEOSGeom_destroy_r(geos.context, query);
      return hits;
    });
  }
});

// Both sides make a new geometry for each shape.
const bool kDecode = RegisterComparison("shape-decode", 1.0, [](Comparison& run) {
  Parcels parcels;
  const Geos geos;
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] {
      uint64_t vertices = 0;
      for (const Bytes& stream : parcels.streams) {
        IGeometryPtr shape;
        int32_t count = 0;
        RequireOk(CreateGeometry(qeltGeometryPolygon, parcels.reference, &shape));
        RequireOk(parcels.packer.Unpack(stream, shape));
        RequireOk(IPointCollectionPtr(shape)->get_PointCount(&count));
        vertices += count;
      }
      return vertices;
    });
    run.Yardstick([&] {
      uint64_t vertices = 0;
      for (const Bytes& wkb : parcels.wkb) {
        GEOSGeometry* shape = geos.Read(wkb);
        vertices += GEOSGetNumCoordinates_r(geos.context, shape);
        GEOSGeom_destroy_r(geos.context, shape);
      }
      return vertices;
    });
  }
});

}  // namespace
}  // namespace morvath
