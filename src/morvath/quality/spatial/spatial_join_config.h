#pragma once

#include <cstdint>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/quality/features/rule_index.h"

namespace morvath {

/// The settings of one spatial join between the features that a rule validates and the features
/// that they are compared with. A check fills it for one rule; the join copies it into the relation
/// operator that it makes. Copies share the spatial references and copy everything else.
struct VettorSpatialJoinConfig {
  /// The rule that the join serves: only features whose index entries list it are related.
  int32_t ruleId = -1;
  /// The relation to test; qeltSpatialRelUndefined leaves the pair to the test that
  /// `duplicateTest`, `dangleTest` or `disjointTest` selects.
  qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
  /// The relation-matrix pattern of qeltSpatialRelRelation.
  BString relatePattern;
  /// The exported text of the spatial reference in which relations are computed.
  BString spatialReferenceText;
  /// The unit of the rule's tolerance, as the object model's unit enumeration codes it; 0 for none.
  int32_t unitCode = 0;
  /// How far each validated feature's envelope is widened before its candidates are searched, and
  /// the distance limit of the tolerance test, in the units of the working spatial reference.
  double searchTolerance = 0;
  /// Pairs are also related when they lie within `searchTolerance` of each other.
  bool toleranceTest = false;
  /// With no relation: the pair is related when the two features are duplicates.
  bool duplicateTest = false;
  /// With no relation: a feature is tested for being connected to, or near, its candidates.
  bool dangleTest = false;
  /// With no relation: a feature is tested for meeting none of its candidates.
  bool disjointTest = false;
  /// The related pairs go through the evaluation of intersection counts.
  bool countEvaluation = false;
  qeltGeometryType primaryGeometryType = qeltGeometryNull;
  qeltGeometryType secondaryGeometryType = qeltGeometryNull;
  ISpatialReferencePtr primarySpatialReference;
  ISpatialReferencePtr secondarySpatialReference;
  /// The rules each validated feature was read for.
  VettorRuleIndex primaryIndex;
  /// The rules each compared feature was read for.
  VettorRuleIndex secondaryIndex;
  /// The dimension of the shape made for a related pair: 1 points, 2 lines, 4 areas; -1 for none.
  int32_t resultDimension = -1;
  /// Once this many candidates of one feature are related, its matches are dropped.
  int32_t maxRelatedCount = 0x7FFFFFFF;
  /// The related pairs go through the pass over unnecessary boundaries and nodes.
  bool sharedBoundaryPass = false;
  /// Only the first candidate in search order that stands in the relation is reported.
  bool reportDangles = false;
  /// A feature whose only candidate is itself is reported alone.
  bool reportDisjoint = false;
};

/// Lends the indexes of a group's reads to the settings of one rule for as long as it lives, so
/// that every rule of the group uses them without a copy. The lender's indexes are empty meanwhile.
class VettorRuleIndexLoan {
 public:
  VettorRuleIndexLoan(VettorSpatialJoinConfig& settings, VettorRuleIndex& primary,
                      VettorRuleIndex& secondary)
      : settings_(settings), primary_(primary), secondary_(secondary) {
    settings_.primaryIndex.swap(primary_);
    settings_.secondaryIndex.swap(secondary_);
  }
  VettorRuleIndexLoan(const VettorRuleIndexLoan&) = delete;
  VettorRuleIndexLoan& operator=(const VettorRuleIndexLoan&) = delete;
  ~VettorRuleIndexLoan() {
    settings_.primaryIndex.swap(primary_);
    settings_.secondaryIndex.swap(secondary_);
  }

 private:
  VettorSpatialJoinConfig& settings_;
  VettorRuleIndex& primary_;
  VettorRuleIndex& secondary_;
};

}  // namespace morvath
