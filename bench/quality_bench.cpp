/*
 * Times a spatial join of 100,000 parcels with themselves, by VettorSpatialJoin and by GEOS.
 * Parcels prepares the same shapes once for both, as staged features with a rule index and as WKB.
 * JoinByUs and JoinByGeos each build their spatial index inside the timed call and return a number
 * of pairs. The macro has to precede geos_c.h: it leaves only the functions that take a context
 * handle.
 */
#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "morvath/platform/framework/bytes/byte_writer.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/spatial/spatial_join.h"
#include "support/comparison.h"
#include "support/parcels.h"

namespace morvath {
namespace {

namespace F = Frondel;

constexpr int kRuns = 3;
constexpr int kShapes = 100'000;
constexpr int32_t kRule = 1;

using Bytes = std::vector<uint8_t>;

/// Parcels of 4 to 40 corners strewn over ten kilometres square, so that about one in three meets
/// another: as staged features with their shape buffers, and as WKB for the yardstick.
struct Parcels {
  Parcels() {
    for (const ParcelRing& ring : StrewParcels(kShapes)) {
      // Taken before the push_back at the end of the loop, so it is the ring's position in wkb,
      // and object ids run from 1.
      const auto i = static_cast<int>(wkb.size());
      F::Polygon polygon;
      polygon.start_path(ring[0].x, ring[0].y);
      for (size_t k = 1; k < ring.size(); ++k) polygon.line_to(ring[k].x, ring[k].y);
      F::Envelope bounds;
      polygon.query_envelope(bounds);
      const auto objectId = static_cast<uint64_t>(i + 1);
      features.AddFeature(std::make_unique<VettorFeature>(
                              objectId, 1, GUID{static_cast<uint32_t>(objectId)},
                              qeltGeometryPolygon,
                              std::make_unique<F::Byte_buffer>(
                                  F::Operator_export_to_qelt_shape::local()->execute(polygon)),
                              VettorEnvelope(bounds))
                              .get());
      // Lists the object under the rule that JoinByUs sets as settings.ruleId.
      index[1][objectId] = {kRule};
      wkb.push_back(WkbOf(ring));
    }
  }

  VettorFeatureCollection features;
  VettorRuleIndex index;
  std::vector<Bytes> wkb;
};

uint64_t JoinByUs(const Parcels& parcels) {
  // The staged features as the data manager reads them: shapes as bytes, no geometry yet.
  VettorFeatureCollection primary(parcels.features);
  // Declared before the tree, which is given its address, and so destroyed after it.
  VettorStorage storage;
  VettorSpatialTree tree(&storage);
  RequireOk(tree.create(32, 0.7));
  for (const auto& feature : primary.features) RequireOk(tree.insertData(feature.get()));
  VettorSpatialJoinConfig settings;
  settings.ruleId = kRule;
  settings.relation = qeltSpatialRelIntersects;
  // No spatial reference, so no tolerance: the relation is decided exactly, as GEOS decides it.
  settings.primaryIndex = parcels.index;
  std::vector<VettorRelatedPair> pairs;
  // The tree was filled from `primary` itself, so the features are joined with their own
  // collection.
  RequireOk(VettorSpatialJoin().FindSpatialRelationships(settings, tree, primary, {}, pairs));
  return pairs.size();
}

uint64_t JoinByGeos(const Parcels& parcels) {
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSWKBReader* reader = GEOSWKBReader_create_r(context);
  std::vector<GEOSGeometry*> shapes;
  GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
  for (const Bytes& bytes : parcels.wkb) {
    shapes.push_back(GEOSWKBReader_read_r(context, reader, bytes.data(), bytes.size()));
    // The geometry is both the source of the bounds and the stored item, so the callback receives
    // it back. The tree does not own it; `shapes` keeps it for the final cleanup.
    GEOSSTRtree_insert_r(context, tree, shapes.back(), shapes.back());
  }
  // State for the query callback, which is a plain C function pointer and can capture nothing.
  struct Query {
    GEOSContextHandle_t context;
    const GEOSPreparedGeometry* prepared;
    const GEOSGeometry* self;
    uint64_t pairs = 0;
  };
  uint64_t pairs = 0;
  for (const GEOSGeometry* shape : shapes) {
    Query query{context, GEOSPrepare_r(context, shape), shape};
    GEOSSTRtree_query_r(
        context, tree, shape,
        [](void* item, void* data) {
          auto& q = *static_cast<Query*>(data);
          const auto* other = static_cast<const GEOSGeometry*>(item);
          // The tree yields candidates by bounding box only, the shape itself among them. The test
          // is for 1 because GEOS returns 2 on an exception. A pair that meets is counted twice,
          // once from either shape.
          if (other != q.self && GEOSPreparedIntersects_r(q.context, q.prepared, other) == 1) {
            ++q.pairs;
          }
        },
        &query);
    GEOSPreparedGeom_destroy_r(context, query.prepared);
    pairs += query.pairs;
  }
  // The context goes last, since each of the other calls still needs it.
  GEOSSTRtree_destroy_r(context, tree);
  for (GEOSGeometry* shape : shapes) GEOSGeom_destroy_r(context, shape);
  GEOSWKBReader_destroy_r(context, reader);
  GEOS_finish_r(context);
  return pairs;
}

const bool kSpatialJoin = RegisterComparison("spatial-join", 1.5, [](Comparison& run) {
  const Parcels parcels;
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] { return JoinByUs(parcels); });
    run.Yardstick([&] { return JoinByGeos(parcels); });
  }
});

}  // namespace
}  // namespace morvath
