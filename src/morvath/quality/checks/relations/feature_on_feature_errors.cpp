/*
 * Turns the pairs that a join found into recorded results, with a shape that shows where each
 * failing feature meets its related features. ReportErrors walks the primary features that the
 * rule selects, looks up their partners and asks CreateErrorGeometry for the shared shape. That
 * method intersects the feature with one partner at a time, through the object model when either
 * has curves and through the kernel otherwise, and then unites the pieces. A result without a
 * geometry means that nothing was found, and the feature then passes, so an empty shape and a
 * failed call have to stay distinct on the way back.
 */
#include <cmath>
#include <exception>
#include <unordered_set>

#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_operators.h"
#include "morvath/model/geometry/point.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/frondel/geometry_cursor.h"
#include "morvath/platform/frondel/multi_vertex.h"
#include "morvath/platform/frondel/topology/overlay.h"
#include "morvath/platform/frondel/topology/relations.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/checks/relations/feature_on_feature_check.h"
#include "morvath/quality/utilities/shape_buffers.h"
#include "morvath/quality/utilities/spatial_references.h"

namespace morvath {
namespace {

namespace F = Frondel;

/// The object ids of a collection's features that the index lists for the rule.
std::unordered_set<uint64_t> RuleSelection(const VettorRuleIndex& index, uint64_t classId,
                                           int32_t ruleId) {
  // A class that the index does not list gives an empty set, and ReportErrors then records neither
  // failures nor passes for that collection.
  std::unordered_set<uint64_t> selected;
  const auto inClass = index.find(static_cast<int32_t>(classId));
  if (inClass == index.end()) return selected;
  for (const auto& [objectId, rules] : inClass->second) {
    if (rules.contains(ruleId)) selected.insert(objectId);
  }
  return selected;
}

// Clears the output first, so a caller that ignores the returned code, as ReportErrors does, sees
// null rather than a shape left from earlier.
HRESULT OwnGeometry(const VettorFeature& feature, ISpatialReference* reference,
                    IGeometryPtr& geometry) {
  geometry = nullptr;
  return VettorUtilities::CreateGeometryFromShapeBuffer(feature.shape.get(), feature.geometryType,
                                                        reference, &geometry);
}

/// A kernel result as a geometry of the object model of its own type, in the reference.
HRESULT ConvertKernelResult(const F::Smart_ptr<F::Geometry>& kernel, ISpatialReference* reference,
                            IGeometryPtr& result) {
  // The conversion goes through a shape buffer, and the type is read back from that buffer, so the
  // caller need not know whether the kernel produced points, a line or an area.
  const auto shape = VettorUtilities::GetByteDataFromGeometry(kernel);
  if (!shape) return E_FAIL;
  IGeometryPtr made;
  if (FAILED(VettorUtilities::CreateGeometryFromShapeBuffer(
          shape.get(), VettorUtilities::GetGeometryTypeFromGeometryBuffer(shape.get()), reference,
          &made))) {
    return E_FAIL;
  }
  result = std::move(made);
  return S_OK;
}

/// The pieces combined into one shape of the result dimension; `own` when they can't be.
HRESULT CombinePieces(const std::vector<IGeometryPtr>& pieces, int32_t resultDimension,
                      ISpatialReference* reference, const IGeometryPtr& own, IGeometryPtr& result) {
  // The feature's own shape is set first, so each early S_OK below returns it as the fallback.
  result = own;
  if (resultDimension == 1) return S_OK;
  const auto bag = CreateObject<IGeometry>(kGeometryBagClass);
  if (!bag) return S_OK;
  bag->putref_SpatialReference(reference);
  const IGeometryCollectionPtr members(bag);
  for (const IGeometryPtr& piece : pieces) {
    // A null piece comes from a curve intersection that turned out empty. One such piece is enough
    // to make the whole own shape stand for the failure.
    if (!piece) return S_OK;
    members->AddGeometry(piece.Get());
  }
  // Dimension 2 is united as a polyline and 4 as a polygon; another value has no class to unite
  // into and keeps the own shape.
  const GUID* shapeClass = resultDimension == 2   ? &kPolylineClass
                           : resultDimension == 4 ? &kPolygonClass
                                                  : nullptr;
  if (!shapeClass) return S_OK;
  const auto combined = CreateObject<ITopologicalOperator>(*shapeClass);
  if (!combined) return E_FAIL;
  if (FAILED(combined->ConstructUnion(IEnumGeometryPtr(bag).Get()))) return S_OK;
  result = IGeometryPtr(combined);
  result->putref_SpatialReference(reference);
  return S_OK;
}

// Object ids repeat between datasets, so the class id must match too: feature 12 of one class is
// not feature 12 of another.
bool SameFeature(const VettorFeature& a, const VettorFeature& b) {
  return a.objectId == b.objectId && a.classId == b.classId;
}

}  // namespace

HRESULT VettorFeatureOnFeatureCheck::IntersectShapes(
    const F::Smart_ptr<F::Geometry>& first, const F::Smart_ptr<F::Geometry>& second,
    int32_t resultDimension, ISpatialReference* primaryReference,
    const F::Smart_ptr<F::Spatial_reference>& kernel, IGeometryPtr& result) {
  result = nullptr;
  if (!first || !second || resultDimension == -1) return E_INVALIDARG;
  F::Simple_geometry_cursor inputs(first);
  F::Simple_geometry_cursor intersector(second);
  // The cursor can yield several pieces of different dimensions, so the code below picks out those
  // that fit the wanted one.
  const auto results =
      F::Operator_intersection::local()->execute(inputs, intersector, kernel.get(), 7);
  // Points are gathered from all non-empty pieces, whatever their dimension: a shared line
  // contributes its vertices to the multipoint.
  if (resultDimension == 1) {
    F::Multi_point points;
    while (const auto piece = results->next()) {
      if (piece->is_empty()) continue;
      if (const auto* point = dynamic_cast<const F::Point*>(piece.get())) {
        points.add(point->get_x(), point->get_y(), point->get_z());
      } else if (const auto* vertices =
                     dynamic_cast<const F::Multi_vertex_geometry*>(piece.get())) {
        points.add(*vertices, 0);
      }
    }
    return ConvertKernelResult(std::make_shared<F::Multi_point>(std::move(points)),
                               primaryReference, result);
  }
  while (const auto piece = results->next()) {
    // Kernel dimensions are 0, 1 and 2 while the result codes are 2 for lines and 4 for areas,
    // hence the doubling: a line gives 1 * 2 = 2, an area 2 * 2 = 4. The first piece that fits is
    // the result.
    if (piece->is_empty() || piece->get_dimension() * 2 != resultDimension) continue;
    return ConvertKernelResult(piece, primaryReference, result);
  }
  // Two polygons that share just an edge end here when an area is asked for; CreateErrorGeometry
  // then leaves that partner out.
  return E_FAIL;
}

HRESULT VettorFeatureOnFeatureCheck::IntersectCurveGeometries(IGeometry* first, IGeometry* second,
                                                              int32_t resultDimension,
                                                              IGeometryPtr& result) {
  result = nullptr;
  if (!first || !second || resultDimension == -1) return E_INVALIDARG;
  const ITopologicalOperatorPtr topology(first);
  IGeometryPtr intersection;
  if (!topology ||
      FAILED(topology->Intersect(second, static_cast<qeltGeometryDimension>(resultDimension),
                                 &intersection)) ||
      !intersection) {
    return E_FAIL;
  }
  VARIANT_BOOL empty = VARIANT_FALSE;
  // Empty is a success with a null result, unlike a failed intersection, which returns E_FAIL.
  if (SUCCEEDED(intersection->get_IsEmpty(&empty)) && empty) return S_OK;
  if (resultDimension != 1) {
    result = std::move(intersection);
    return S_OK;
  }
  const auto points = CreateObject<IPointCollection>(kMultipointClass);
  if (!points) return E_FAIL;
  // Flattens the intersection into one multipoint. A single point is added directly, a point
  // collection vertex by vertex, and a geometry that is just a collection of parts is entered
  // recursively. The lambda takes itself as a parameter because it can't name itself.
  const auto gather = [&](auto& self, IGeometry* geometry) -> void {
    qeltGeometryType type = qeltGeometryNull;
    geometry->get_GeometryType(&type);
    if (type == qeltGeometryPoint) {
      points->AddPoint(IPointPtr(geometry).Get());
    } else if (const IPointCollectionPtr collection{geometry}) {
      int32_t count = 0;
      collection->get_PointCount(&count);
      for (int32_t i = 0; i < count; ++i) {
        IPointPtr point;
        if (SUCCEEDED(collection->get_Point(i, &point))) points->AddPoint(point.Get());
      }
    } else if (const IGeometryCollectionPtr parts{geometry}) {
      int32_t count = 0;
      parts->get_GeometryCount(&count);
      for (int32_t i = 0; i < count; ++i) {
        IGeometryPtr part;
        if (SUCCEEDED(parts->get_Geometry(i, &part)) && part) self(self, part.Get());
      }
    }
  };
  gather(gather, intersection.Get());
  ISpatialReferencePtr reference;
  // The new multipoint has no reference of its own, so it takes that of the first geometry.
  first->get_SpatialReference(&reference);
  result = IGeometryPtr(points);
  result->putref_SpatialReference(reference.Get());
  return S_OK;
}

HRESULT VettorFeatureOnFeatureCheck::CreateErrorGeometry(
    VettorFeature& feature, const std::vector<VettorFeature*>& related,
    const VettorSpatialJoinConfig& settings, ISpatialReference* primaryReference,
    const F::Smart_ptr<F::Spatial_reference>& kernel, VettorErrorGeometryResult& result) {
  result = {};
  IGeometryPtr own;
  if (FAILED(OwnGeometry(feature, primaryReference, own)) || !own) return E_FAIL;
  // Both are needed: a tolerance without the tolerance test does not make nearness count as a
  // relation.
  const bool byDistance = settings.searchTolerance > 0 && settings.toleranceTest;

  std::vector<IGeometryPtr> pieces;
  bool found = false;
  bool withinTolerance = false;
  // A relation that the join found without the tolerance test holds only between features that
  // meet, so the test of disjointness would tell what is known already. A pattern may ask for
  // anything, disjointness too, and is tested.
  const int32_t relation = settings.relation;
  const bool relatedMeet =
      !byDistance && (relation == qeltSpatialRelIntersects || relation == qeltSpatialRelTouches ||
                      relation == qeltSpatialRelOverlaps || relation == qeltSpatialRelCrosses ||
                      relation == qeltSpatialRelWithin || relation == qeltSpatialRelContains ||
                      (relation == qeltSpatialRelUndefined && settings.duplicateTest));
  // The feature is made ready once for its tests against all its related features.
  std::unique_ptr<F::Prepared_geometry> prepared;
  for (VettorFeature* candidate : related) {
    // A dataset compared with itself can pair a feature with itself. If that is its sole partner,
    // nothing is found and the feature passes.
    if (SameFeature(*candidate, feature)) continue;
    try {
      // One curved shape of the two is enough for the object model path, since IntersectShapes
      // handles straight segments only.
      if (feature.HasCurves() || candidate->HasCurves()) {
        IGeometryPtr other;
        if (FAILED(OwnGeometry(*candidate, primaryReference, other)) || !other) continue;
        VARIANT_BOOL disjoint = VARIANT_FALSE;
        if (FAILED(IRelationalOperatorPtr(own)->Disjoint(other.Get(), &disjoint))) continue;
        if (!disjoint) {
          IGeometryPtr piece;
          if (FAILED(IntersectCurveGeometries(own.Get(), other.Get(), settings.resultDimension,
                                              piece))) {
            continue;
          }
          // Set even when the piece is null: the features are known not to be disjoint, so the
          // failure stands and CombinePieces falls back to the own shape.
          found = true;
          pieces.push_back(piece);
        } else if (byDistance) {
          double distance = 0;
          if (FAILED(IProximityOperatorPtr(own)->ReturnDistance(other.Get(), &distance))) continue;
          // The limit itself is excluded: with a tolerance of 5, a distance of 4.9 counts and 5
          // does not.
          if (settings.searchTolerance > distance) {
            withinTolerance = true;
            break;
          }
        }
        continue;
      }
      if (relatedMeet && settings.resultDimension == 1) {
        // Points of contact are never combined: the feature's own shape stands for them.
        found = true;
        pieces.push_back(own);
        continue;
      }
      const auto first = feature.GetGeometry();
      const auto second = candidate->GetGeometry();
      if (!first || !second) continue;
      // Built on first need, so a feature with only curved partners, or with a relation already
      // known to hold, never pays for it.
      if (!prepared && !relatedMeet) {
        prepared = std::make_unique<F::Prepared_geometry>(*first, F::xy_tolerance_of(kernel.get()));
      }
      // The order of the operands matters: prepared may still be null when relatedMeet is true,
      // and the short circuit keeps it from being used.
      const bool disjoint = !relatedMeet && prepared->test(F::Relation::disjoint, *second);
      // Under the tolerance test a partner that meets the feature is marked with the whole own
      // shape, and no intersection is computed.
      if (!disjoint && byDistance) {
        found = true;
        pieces.push_back(own);
      } else if (!disjoint && settings.resultDimension == 1) {
        // Points of contact are never combined: the feature's own shape stands for them.
        found = true;
        pieces.push_back(own);
      } else if (!disjoint) {
        IGeometryPtr piece;
        if (FAILED(IntersectShapes(first, second, settings.resultDimension, primaryReference,
                                   kernel, piece))) {
          continue;
        }
        if (piece) {
          found = true;
          pieces.push_back(piece);
        }
      } else if (byDistance) {
        // The tolerance goes to the operator as its limit, so no comparison follows here; NaN
        // counts as not near.
        const double distance =
            F::Operator_distance::local()->execute(*first, *second, settings.searchTolerance);
        if (!std::isnan(distance)) {
          withinTolerance = true;
          break;
        }
      }
    } catch (const std::exception&) {
      // A related feature whose shape can't be read or compared adds nothing.
    }
  }
  // Without a piece, a near partner yields the own shape. Otherwise the result stays empty with
  // S_OK, which ReportErrors reads as no failure.
  if (!found) {
    if (withinTolerance) result = {own, feature.globalId, feature.objectId};
    return S_OK;
  }
  result.globalId = feature.globalId;
  result.objectId = feature.objectId;
  return CombinePieces(pieces, settings.resultDimension, primaryReference, own, result.geometry);
}

HRESULT VettorFeatureOnFeatureCheck::ReportErrors(
    const String& primaryDataset, VettorFeatureCollection& primary,
    const FeaturesById& secondaryById, const VettorFeatureOnFeatureRule& rule,
    const VettorSpatialJoinConfig& settings, ISpatialReference* primaryReference,
    const std::vector<VettorRelatedPair>& pairs,
    const std::vector<VettorErrorGeometryResult>& countGeometries, VettorErrorResults& errors,
    VettorCompositeResults& composites, VettorPassedResults& passed) {
  // Only the features that the rule selects in its own dataset take part: a feature of the same
  // id in the compared dataset says nothing of them.
  const std::unordered_set<uint64_t> selected =
      RuleSelection(settings.primaryIndex, primary.classId, rule.ruleId);
  // Groups the pairs by primary feature, so each feature is recorded once per rule however many
  // partners it has.
  std::unordered_map<uint64_t, std::vector<uint64_t>> relations;
  for (const VettorRelatedPair& pair : pairs) {
    relations[pair.primaryObjectId].push_back(pair.secondaryObjectId);
  }
  std::unordered_map<uint64_t, const VettorErrorGeometryResult*> counted;
  for (const VettorErrorGeometryResult& entry : countGeometries) {
    // The first entry of an object id wins; later ones are ignored.
    counted.try_emplace(entry.objectId, &entry);
  }
  F::Smart_ptr<F::Spatial_reference> kernel;
  // Made once for all features of the rule, with the rule's search tolerance, which the
  // disjointness test and the intersections then share.
  VettorUtilities::ConvertSpatialReference(settings.searchTolerance, primaryReference, kernel);
  VettorCheckRecorder recorder(errors, composites, passed);
  const VettorCheckRuleInfo info{rule.compositeRuleId, rule.isComposite, rule.errorMessage,
                                 rule.errorNumber, rule.ruleId};

  std::vector<VettorFeature*> related;
  for (const auto& owned : primary.features) {
    VettorFeature& feature = *owned;
    // A feature outside the selection gets no record at all, not even a pass.
    if (!selected.contains(feature.objectId)) continue;
    const auto found = relations.find(feature.objectId);
    IGeometryPtr errorGeometry;
    bool failed = false;
    // A related feature can fail a plain rule and an unrelated one fails an inverted rule. The
    // remaining two combinations leave the geometry null and pass.
    if (found != relations.end() && !rule.invertRelation) {
      if (rule.ruleType == qeltVettorIntersectionCount) {
        const auto entry = counted.find(feature.objectId);
        if (entry != counted.end()) errorGeometry = entry->second->geometry;
      } else {
        related.clear();
        for (const uint64_t id : found->second) {
          // Partner ids that are not in the secondary collection are dropped; if none is left,
          // CreateErrorGeometry finds nothing and the feature passes.
          const auto other = secondaryById.find(id);
          if (other != secondaryById.end()) related.push_back(other->second);
        }
        VettorErrorGeometryResult made;
        if (FAILED(
                CreateErrorGeometry(feature, related, settings, primaryReference, kernel, made))) {
          // The feature is related, so it fails even when no shape of the failure can be made:
          // its own shape stands for it, or none.
          failed = true;
          OwnGeometry(feature, primaryReference, errorGeometry);
        } else {
          errorGeometry = made.geometry;
        }
      }
    } else if (found == relations.end() && rule.invertRelation) {
      OwnGeometry(feature, primaryReference, errorGeometry);
      // Set explicitly, so the failure is recorded even when the own shape can't be made.
      failed = true;
    }
    // A shape alone also means failure. This has to be settled before the composite step below,
    // which may replace the shape.
    failed = failed || errorGeometry;
    const auto objectId = static_cast<int64_t>(feature.objectId);
    if (!failed) {
      recorder.RecordPassed(primaryDataset, feature.globalId, objectId, rule.ruleId);
      continue;
    }
    // A composite node keeps the feature's whole shape, not the shape of its failure.
    if (rule.isComposite && !recorder.HasCompositeNode(primaryDataset, feature.globalId)) {
      // Applies to the first failure of this feature among composite rules, while no node exists
      // yet; later failures keep the shape made above.
      OwnGeometry(feature, primaryReference, errorGeometry);
    }
    recorder.RecordFailure(primaryDataset, feature.globalId, objectId, info, errorGeometry.Get());
  }
  return S_OK;
}

}  // namespace morvath
