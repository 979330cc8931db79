// The check of a spatial relation between the features of a dataset and those of another (here the
// same one), against GEOS relating the same shapes through its STRtree and a prepared predicate.

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <cmath>
#include <vector>

#include "morvath/core/fields/field_makers.h"
#include "morvath/core/geometry/geometry_makers.h"
#include "morvath/model/classes/attribute_rules.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/workspace/feature_workspace.h"
#include "morvath/quality/checks/relations/feature_on_feature_check.h"
#include "morvath/quality/manager/data_manager.h"
#include "support/comparison.h"
#include "support/geometries.h"
#include "support/parcels.h"
#include "support/quality_rules.h"
#include "support/quality_staging.h"
#include "support/temp_workspace.h"

namespace morvath {
namespace {

constexpr int kRuns = 3;
constexpr int kFew = 50'000;
constexpr int kMany = 100'000;
/// The XY tolerance of the parcels' spatial reference, within which the check relates shapes.
constexpr double kTolerance = 0.001;

/// A class of parcels with a rule that reports those that intersect another, staged for the
/// check; and the same shapes as WKB for GEOS.
struct StagedParcels {
  /// The parcels are as dense for any count.
  explicit StagedParcels(int count) {
    const auto reference = MakeSpatialReference(32633);
    parcels = CreateTrackedClass(
        workspace, u"Parcels",
        {MakeOIDField(u"OBJECTID"), MakeField(u"GlobalID", qeltFieldTypeGlobalID),
         MakeField(u"Editor", qeltFieldTypeString, {.length = 40}),
         MakeGeometryField(u"Shape", qeltGeometryPolygon, reference)});
    rule = MakeQualityRule(u"Overlapping",
                           {{u"VettorRuleType", Variant(u"3")},
                            {u"featurestocompare", Variant(u"Parcels")},
                            {u"spatialrelation", Variant(u"intersects")},
                            {u"tolerance", Variant(u"0")},
                            {u"unit", Variant(u"")},
                            {u"invertRelation", Variant(u"false")},
                            {u"attributecomparison", Variant(u"")},
                            {u"customrelation", Variant(u"")},
                            {u"comparefilters", Variant(u"")}},
                           1, u"Meets another");
    int32_t ruleId = -1;
    RequireOk(IAttributeRulesPtr(parcels)->AddAttributeRule(rule, &ruleId));

    IFeatureBufferPtr buffer;
    IFeatureCursorPtr cursor;
    RequireOk(parcels->CreateFeatureBuffer(&buffer));
    RequireOk(parcels->Insert(VARIANT_TRUE, &cursor));
    for (const ParcelRing& ring : StrewParcels(count, 10000 * std::sqrt(count / 1e5))) {
      Points points;
      for (const auto& point : ring) points.push_back({point.x, point.y});
      RequireOk(buffer->putref_Shape(MakePolygon(points, reference)));
      Variant id;
      RequireOk(cursor->InsertFeature(buffer, &id));
      wkb.push_back(WkbOf(ring));
    }
    RequireOk(cursor->Flush());

    StageClasses(manager, {parcels}, MakeEnvelope({0, 0, 1e7, 1e7}, MakeSpatialReference(32633)));
    // Staged once, as the engine stages before it runs its checks; the check reads the store.
    ReadStaged(manager, u"Parcels", {ruleId}, {u"primary", u"secondary"});
  }

  TempWorkspace workspace;
  IFeatureClassPtr parcels;
  IGPAttributeRulePtr rule;
  VettorDataManager manager;
  std::vector<std::vector<uint8_t>> wkb;
};

/// The number of parcels that the check reports.
uint64_t CheckByUs(StagedParcels& parcels) {
  VettorFeatureOnFeatureCheck check;
  check.SetDataManager(&parcels.manager);
  Require(check.AddRule(u"Parcels", parcels.rule.Get()), "the rule is filed");
  VettorErrorResults errors;
  VettorCompositeResults composites;
  VettorPassedResults passed;
  RequireOk(check.Execute(errors, composites, passed));
  return errors[u"Parcels"].size();
}

/// The number of parcels within the tolerance of another, by GEOS.
uint64_t CheckByGeos(const StagedParcels& parcels) {
  GEOSContextHandle_t context = GEOS_init_r();
  GEOSWKBReader* reader = GEOSWKBReader_create_r(context);
  std::vector<GEOSGeometry*> shapes;
  GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
  for (const auto& bytes : parcels.wkb) {
    shapes.push_back(GEOSWKBReader_read_r(context, reader, bytes.data(), bytes.size()));
  }
  // The envelopes go into the tree widened by the tolerance, as the check searches them.
  std::vector<GEOSGeometry*> boxes;
  for (GEOSGeometry* shape : shapes) {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    GEOSGeom_getXMin_r(context, shape, &xmin);
    GEOSGeom_getYMin_r(context, shape, &ymin);
    GEOSGeom_getXMax_r(context, shape, &xmax);
    GEOSGeom_getYMax_r(context, shape, &ymax);
    boxes.push_back(GEOSGeom_createRectangle_r(context, xmin - kTolerance, ymin - kTolerance,
                                               xmax + kTolerance, ymax + kTolerance));
    GEOSSTRtree_insert_r(context, tree, boxes.back(), shape);
  }
  struct Query {
    GEOSContextHandle_t context;
    const GEOSPreparedGeometry* prepared;
    const GEOSGeometry* self;
    bool meets = false;
  };
  uint64_t meeting = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    Query query{context, GEOSPrepare_r(context, shapes[i]), shapes[i]};
    GEOSSTRtree_query_r(
        context, tree, boxes[i],
        [](void* item, void* data) {
          auto& q = *static_cast<Query*>(data);
          const auto* other = static_cast<const GEOSGeometry*>(item);
          // Every candidate is tested, as the check needs every related pair for its report.
          if (other != q.self &&
              GEOSPreparedDistanceWithin_r(q.context, q.prepared, other, kTolerance) == 1) {
            q.meets = true;
          }
        },
        &query);
    GEOSPreparedGeom_destroy_r(context, query.prepared);
    meeting += query.meets;
  }
  GEOSSTRtree_destroy_r(context, tree);
  for (GEOSGeometry* box : boxes) GEOSGeom_destroy_r(context, box);
  for (GEOSGeometry* shape : shapes) GEOSGeom_destroy_r(context, shape);
  GEOSWKBReader_destroy_r(context, reader);
  GEOS_finish_r(context);
  return meeting;
}

const bool kFeatureOnFeature = RegisterComparison("feature-on-feature", 2.0, [](Comparison& run) {
  StagedParcels parcels(kMany);
  for (int i = 0; i < kRuns; ++i) {
    run.Ours([&] { return CheckByUs(parcels); });
    run.Yardstick([&] { return CheckByGeos(parcels); });
  }
});

// The check over 100,000 parcels against the check over 50,000, per parcel.
const bool kFeatureOnFeatureGrowth =
    RegisterComparison("feature-on-feature-growth", 1.0, [](Comparison& run) {
      StagedParcels many(kMany);
      StagedParcels few(kFew);
      for (int i = 0; i < kRuns; ++i) {
        run.Ours([&] { return CheckByUs(many) > 0; }, kMany);
        run.Yardstick([&] { return CheckByUs(few) > 0; }, kFew);
      }
    });

}  // namespace
}  // namespace morvath
