#pragma once

// The check of the rules that relate the features of a dataset to those of another (or the same)
// dataset: duplicates, features in a chosen spatial relation, unnecessary polygon boundaries and
// nodes, and counts of intersections. Each group of rules compares against one secondary dataset,
// which is read and indexed once for all of them.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/framework/text/string.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/spatial/related_pair.h"
#include "morvath/quality/spatial/spatial_join_config.h"
#include "morvath/quality/utilities/where_clause_comparisons.h"

namespace morvath {

class VettorSpatialTree;

/// An error code of the object model, thrown as a value where a failure can't be returned.
struct fdoError {
  HRESULT code;
};

/// What the check reads of one rule.
struct VettorFeatureOnFeatureRule {
  int32_t compositeRuleId = -1;
  bool isComposite = false;
  /// 99 for a rule of a type that the check does not know.
  int32_t ruleType = 99;
  int32_t intersectionCountLowerLimit = -1;
  int32_t intersectionCountUpperLimit = -1;
  int32_t intersectionCountValueLimit = -1;
  /// A goal phrase, for the intersection count.
  String evaluationGoal;
  /// The relation-matrix pattern of relation 9.
  String customRelation;
  /// The attribute comparison clause of a spatial-relation rule; the comma-separated attributes to
  /// ignore of the rules that compare attributes for equality.
  String attributeParameter;
  bool invertRelation = false;
  /// Metres per unit of the rule's unit when the unit needs a factor; 0 or -1 otherwise.
  double unitFactor = -1;
  /// The object model's code of the unit of the tolerance; 0 for none.
  int32_t unitCode = 0;
  /// In the rule's unit.
  double tolerance = -1;
  /// The spatial relation: 0 none, 1 intersects, 4 touches, 5 overlaps, 6 crosses, 7 within,
  /// 8 contains, 9 the custom pattern; -1 when it could not be read.
  int32_t relation = -1;
  /// The secondary dataset.
  String featuresToCompare;
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t ruleId = -1;
};

/// The rules that compare against one secondary dataset, by primary dataset.
struct VettorFeatureOnFeatureRuleGroup {
  /// The secondary dataset, as the first of the rules named it.
  String key;
  /// Primary dataset names compare exactly.
  std::unordered_map<String, std::vector<VettorFeatureOnFeatureRule>, VettorNameHash>
      rulesByDataset;
  std::unordered_map<String, std::vector<int32_t>, VettorNameHash> ruleIdsByDataset;
};

/// The error shape of one primary feature, which may be null.
struct VettorErrorGeometryResult {
  IGeometryPtr geometry;
  GUID globalId{};
  uint64_t objectId = 0;
};

class VettorFeatureOnFeatureCheck : public VettorBaseCheck {
 public:
  /// The staged features of a collection by object id, the first of each id.
  using FeaturesById = std::unordered_map<uint64_t, VettorFeature*>;

  /// Files the rule in the group of its secondary dataset. False, and nothing filed, for a null
  /// rule, an empty name, or an intersection-count rule whose limits are not whole numbers (that
  /// is logged).
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// Runs every group. E_FAIL when a rule-id array can't be made or an attribute filter fails,
  /// which ends the run; a failure inside a group, a dataset or a rule is logged and passed over.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  const std::vector<VettorFeatureOnFeatureRuleGroup>& RuleGroups() const { return ruleGroups_; }
  /// The kind names of the rule types filed, in the order first met, joined by ", ".
  const String& KindsText() const { return kindsText_; }

  /// Throws boost::bad_lexical_cast for intersection-count limits that are no whole numbers.
  static VettorFeatureOnFeatureRule ReadRuleParameters(IGPAttributeRule* rule);

  /// Puts "a." before the left field and "b." before the right field of each comparison of the
  /// clause that compares two fields, wherever it stands and however it is spaced, and before the
  /// quotes of a field written in double quotes. Texts in single quotes, other literals and names
  /// that merely contain a field are left alone. S_OK.
  static HRESULT QualifyAttributeComparisonClause(
      String& clause, const std::vector<QueryBuilderClause>& comparisons);

  /// Keeps one pair of two that relate the same two features, in either order.
  static std::vector<VettorRelatedPair> RemoveReversedPairs(
      const std::vector<VettorRelatedPair>& pairs);

  /// Keeps the pairs of the primary features whose points of intersection with their related
  /// features, summed, meet the rule's goal, and appends for each such feature its whole shape, or
  /// none when it meets the goal without any point.
  static std::vector<VettorRelatedPair> EvaluateIntersectionCounts(
      const std::vector<VettorRelatedPair>& pairs, const FeaturesById& primaryById,
      const FeaturesById& secondaryById, const VettorFeatureOnFeatureRule& rule,
      const VettorSpatialJoinConfig& settings, ISpatialReference* reference,
      std::vector<VettorErrorGeometryResult>& countGeometries);

  /// Keeps the pairs whose staged rows meet the rule's attribute condition, in the order the
  /// store returns them. Rules of other types keep their pairs. E_FAIL for a failed step; throws
  /// `fdoError` kErrorTableNotFound when a dataset is not staged.
  HRESULT FilterRelationsByAttributes(const String& primaryDataset, const String& secondaryDataset,
                                      const String& attributeParameter, int32_t ruleType,
                                      int32_t ruleId, std::vector<VettorRelatedPair>& pairs);

  /// Records an error, a composite failure or a pass for each primary feature of the rule.
  static HRESULT ReportErrors(const String& primaryDataset, VettorFeatureCollection& primary,
                              const FeaturesById& secondaryById,
                              const VettorFeatureOnFeatureRule& rule,
                              const VettorSpatialJoinConfig& settings,
                              ISpatialReference* primaryReference,
                              const std::vector<VettorRelatedPair>& pairs,
                              const std::vector<VettorErrorGeometryResult>& countGeometries,
                              VettorErrorResults& errors, VettorCompositeResults& composites,
                              VettorPassedResults& passed);

  /// The shape that the feature shares with its related features. E_FAIL when the feature's own
  /// geometry can't be made or the pieces can't be combined; the result is then empty.
  static HRESULT CreateErrorGeometry(VettorFeature& feature,
                                     const std::vector<VettorFeature*>& related,
                                     const VettorSpatialJoinConfig& settings,
                                     ISpatialReference* primaryReference,
                                     const Frondel::Smart_ptr<Frondel::Spatial_reference>& kernel,
                                     VettorErrorGeometryResult& result);
  /// The intersection of two shapes of straight segments of the dimension (1 points, 2 lines,
  /// 4 areas). E_INVALIDARG for a missing shape or dimension -1, E_FAIL when there is no result of
  /// that dimension or it can't be converted.
  static HRESULT IntersectShapes(const Frondel::Smart_ptr<Frondel::Geometry>& first,
                                 const Frondel::Smart_ptr<Frondel::Geometry>& second,
                                 int32_t resultDimension, ISpatialReference* primaryReference,
                                 const Frondel::Smart_ptr<Frondel::Spatial_reference>& kernel,
                                 IGeometryPtr& result);
  /// The same for geometries with curves, through the object model; null for an empty
  /// intersection. E_INVALIDARG for a missing geometry or dimension -1, E_FAIL when the
  /// intersection fails.
  static HRESULT IntersectCurveGeometries(IGeometry* first, IGeometry* second,
                                          int32_t resultDimension, IGeometryPtr& result);

  /// The settings of the join for one rule.
  static VettorSpatialJoinConfig CreateSpatialJoinConfig(
      const VettorFeatureOnFeatureRule& rule, ISpatialReference* primaryReference,
      ISpatialReference* secondaryReference, qeltGeometryType primaryType,
      qeltGeometryType secondaryType, const BString& referenceText,
      const VettorRuleIndex& primaryIndex, const VettorRuleIndex& secondaryIndex);

 private:
  static void ReadDuplicateFeatureParameters(IGPAttributeRule* rule,
                                             VettorFeatureOnFeatureRule& record);
  static void ReadFeatureOnFeatureParameters(IGPAttributeRule* rule,
                                             VettorFeatureOnFeatureRule& record);
  static void ReadUnnecessaryFeatureParameters(IGPAttributeRule* rule,
                                               VettorFeatureOnFeatureRule& record);
  static void ReadIntersectionCountParameters(IGPAttributeRule* rule,
                                              VettorFeatureOnFeatureRule& record);
  static void AddRuleToGroup(VettorFeatureOnFeatureRuleGroup& group, const String& datasetName,
                             const VettorFeatureOnFeatureRule& record);
  void AddCheckKindName(int32_t ruleType);

  struct Run;
  HRESULT RunGroup(Run& run, const VettorFeatureOnFeatureRuleGroup& group);
  HRESULT RunDataset(Run& run, const VettorFeatureOnFeatureRuleGroup& group,
                     const String& datasetName, VettorFeatureCollection& secondary,
                     const FeaturesById& secondaryById, VettorRuleIndex& secondaryIndex,
                     VettorSpatialTree& tree);
  HRESULT RunRule(Run& run, const VettorFeatureOnFeatureRuleGroup& group, const String& datasetName,
                  const VettorFeatureOnFeatureRule& rule, VettorFeatureCollection& primary,
                  const FeaturesById& primaryById, VettorRuleIndex& primaryIndex,
                  VettorFeatureCollection& secondary, const FeaturesById& secondaryById,
                  VettorRuleIndex& secondaryIndex, VettorSpatialTree& tree);
  HRESULT StageRelationTable(const BString& table, const std::vector<VettorRelatedPair>& pairs);

  std::vector<VettorFeatureOnFeatureRuleGroup> ruleGroups_;
  String kindsText_;
};

/// The features of the collection by object id, the first of each.
VettorFeatureOnFeatureCheck::FeaturesById IndexFeaturesById(VettorFeatureCollection& features);

}  // namespace morvath
