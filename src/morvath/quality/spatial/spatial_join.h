#pragma once

// Pairs the features that a rule validates with the features near them that stand in the rule's
// spatial relation. The tree narrows the candidates of each feature to those whose envelopes lie
// within the tolerance, the rule indexes to those of the rule, and a relation operator decides.

#include <vector>

#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/quality/spatial/relationship_operator.h"
#include "morvath/quality/spatial/spatial_tree.h"

namespace morvath {

class VettorSpatialJoin {
 public:
  /// Appends a record for each related pair of a validated feature of the rule and a candidate,
  /// and one with candidate 0 for a feature that is reported alone. A feature missing from the rule
  /// index in which it is looked up throws std::out_of_range. E_FAIL for a failed or unsupported
  /// relation; what was appended before stays.
  HRESULT FindSpatialRelationships(VettorSpatialJoinConfig& settings, VettorSpatialTree& tree,
                                   VettorFeatureCollection& primary,
                                   const std::vector<VettorFeatureCollection>& secondaries,
                                   std::vector<VettorRelatedPair>& results) const;
  /// Appends a pair of copies for each related pair, validating the primary features and then the
  /// secondary features of the rule against the tree, so that a pair of two validated features may
  /// come once from each side.
  HRESULT FindSpatialRelationships(VettorSpatialJoinConfig& settings, VettorSpatialTree& tree,
                                   VettorFeatureCollection& primary,
                                   const std::vector<VettorFeatureCollection>& secondaries,
                                   std::vector<VettorMatchPair>& results, bool) const;

  /// The reference in which a check tests its relations, chosen from the two feature sets' and the
  /// unit of its tolerance (any unit, with `byUnit` false); a new Lambert conformal conic one over
  /// the extent when both are geographic and a length is asked for. Answers the kind that was
  /// needed, 0, 1 or 2, and chooses nothing, when it can't be decided. E_INVALIDARG for a null
  /// reference, E_POINTER for a null out, kErrorNoSpatialReference for a projected system without
  /// its geographic one.
  HRESULT CreateDefaultProjectedSpatialReference(ISpatialReference* first,
                                                 ISpatialReference* second,
                                                 const VettorEnvelope* extent, VARIANT_BOOL byUnit,
                                                 uint32_t unitCode, ISpatialReference** chosen,
                                                 BSTR* text) const;
};

}  // namespace morvath
