#pragma once

// Which candidates stand in a join's spatial relation to one staged feature. Shapes without curves
// are compared in the geometry kernel, on the geometries that the features keep; when either has
// curves, both are compared as geometries of the object model.

#include <memory>
#include <utility>
#include <vector>

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/platform/frondel/topology/relations.h"
#include "morvath/quality/features/staged_feature.h"
#include "morvath/quality/spatial/related_pair.h"
#include "morvath/quality/spatial/spatial_join_config.h"

namespace morvath {

/// A validated feature and a candidate related to it, both new copies that the holder owns.
using VettorMatchPair = std::pair<std::unique_ptr<VettorFeature>, std::unique_ptr<VettorFeature>>;

class VettorRelationshipOperator {
 public:
  /// The tests that relate two features.
  enum class Test { equals, touches, contains, within, crosses, overlaps, intersects, relation };

  VettorRelationshipOperator() = default;

  /// Takes a copy of the settings, and makes the spatial reference of `spatialReferenceText`, in
  /// the object model and in the kernel with `searchTolerance` as its XY tolerance when that is
  /// above 0. E_FAIL when either can't be made; kErrorNoSpatialReference when the text gives none.
  /// The relation tests then run with what was made.
  HRESULT Initialize(const VettorSpatialJoinConfig& settings);

  /// Appends a record for each candidate that stands in the relation to the feature, skipping the
  /// feature itself. Once `maxMatches` are related, the feature's matches are dropped. With the
  /// disjoint test, one record with candidate 0 is appended when no candidate meets the feature;
  /// with the dangle test, a candidate that the feature touches drops its near matches. E_FAIL for
  /// a failed test or no test to run, kErrorNotSupported for a relation without one; nothing is
  /// appended then.
  HRESULT EvaluateCandidates(VettorFeature* feature, const std::vector<VettorFeature*>& candidates,
                             std::vector<VettorRelatedPair>& results, int32_t maxMatches);
  /// Appends a pair of copies for each candidate that intersects, touches or crosses the feature.
  /// kErrorNotSupported for any other relation; pairs appended before a failure stay.
  HRESULT Execute(VettorFeature* feature, const std::vector<VettorFeature*>* candidates,
                  std::vector<VettorMatchPair>* results);

  // Whether `a` stands in the relation to `b`. E_INVALIDARG for a null feature, E_POINTER for a
  // null answer, kErrorInvalidGeometry for a feature without a shape.
  HRESULT Equals(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  HRESULT Touches(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  HRESULT Contains(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  HRESULT Within(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  HRESULT Crosses(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  HRESULT Overlaps(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  /// Not disjoint, or within `searchTolerance` when `toleranceTest` is set.
  HRESULT Intersects(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  /// Sets `connected` when a meets b, else `near` when it lies within the tolerance of it; neither
  /// is cleared. A point candidate gives neither, nor does a point inside a polygon.
  HRESULT ConnectedOrNear(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* connected,
                          VARIANT_BOOL* near);

  const VettorSpatialJoinConfig& settings() const { return settings_; }

 private:
  class Subject;

  HRESULT Relation(VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  HRESULT Pair(Test test, VettorFeature* a, VettorFeature* b, VARIANT_BOOL* answer);
  /// The test that the relation of the settings selects; `stop` is set when the dangle test finds
  /// the feature connected.
  HRESULT ForRelation(Subject& subject, VettorFeature* candidate, VARIANT_BOOL* answer, bool* stop);
  HRESULT Run(Test test, Subject& subject, VettorFeature* candidate, VARIANT_BOOL* answer);
  double Tolerance() const;

  VettorSpatialJoinConfig settings_;
  ISpatialReferencePtr reference_;
  Frondel::Smart_ptr<Frondel::Spatial_reference> kernelReference_;
};

}  // namespace morvath
