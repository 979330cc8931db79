#pragma once

// The check of the rules that find the ends of lines that come near other features without
// touching them (dangles), and the features that meet no other feature at all. One spatial tree
// holds a dataset and every dataset that its rules compare it with; collections that several
// rules read are kept while a rule still needs them.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/platform/frondel/projection/unit.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/spatial/related_pair.h"
#include "morvath/quality/spatial/spatial_join_config.h"

namespace morvath {

/// What the check reads of one rule.
struct VettorFindDanglesAndDisjointedFeaturesRule {
  int32_t compositeRuleId = -1;
  bool isComposite = false;
  /// 99 when the rule names no type.
  int32_t ruleType = 99;
  /// Empty when the rule names no unit that is known.
  Frondel::Smart_ptr<const Frondel::Unit> unit;
  double tolerance = 0;
  /// The comma-separated names of the datasets compared with.
  String featuresToCompare;
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t ruleId = -1;
};

/// The rules of one dataset, by rule id, each with the datasets it compares with.
struct VettorFindDanglesAndDisjointedFeaturesRuleGroup {
  String datasetName;
  std::unordered_map<int32_t,
                     std::pair<VettorFindDanglesAndDisjointedFeaturesRule, std::vector<String>>>
      rules;
};

class VettorFindDanglesAndDisjointedFeaturesChecks : public VettorBaseCheck {
 public:
  /// The role of a dataset for a pending rule: the rule's own dataset, or one it compares with.
  enum Role : int32_t { kPrimary = 0, kSecondary = 1 };
  /// Dataset name (exact) -> role -> the ids of the rules that still have to run.
  using PendingRules =
      std::unordered_map<String, std::unordered_map<int32_t, std::unordered_set<int32_t>>,
                         VettorNameHash>;

  /// Files the rule in the group of its dataset. True.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// Runs every group. S_FALSE when no rule-id list can be made, nothing read; E_FAIL when a read,
  /// the search of a rule or the recording of its results fails, after logging it (what was
  /// recorded before stays).
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  static VettorFindDanglesAndDisjointedFeaturesRule ReadRuleParameters(IGPAttributeRule* rule);
  /// The settings of the join for one rule.
  static VettorSpatialJoinConfig CreateSpatialJoinConfig(
      const VettorFindDanglesAndDisjointedFeaturesRule& rule, ISpatialReference* reference,
      const VettorRuleIndex& primaryIndex, const VettorRuleIndex& secondaryIndex);

  const std::vector<VettorFindDanglesAndDisjointedFeaturesRuleGroup>& RuleGroups() const {
    return ruleGroups;
  }
  const PendingRules& Pending() const { return pendingRules; }
  /// The kind names of the rule types filed, in the order first met, joined by ",".
  const String& KindsText() const { return kindsText; }
  /// Whether a collection is kept for the dataset in the role.
  bool HoldsCollection(const String& dataset, Role role) const;

 private:
  void AddCheckKindName(int32_t ruleType);
  static void AddRuleToGroup(VettorFindDanglesAndDisjointedFeaturesRuleGroup& group,
                             const String& datasetName,
                             const VettorFindDanglesAndDisjointedFeaturesRule& rule,
                             bool isDisjoint);
  HRESULT ReportErrors(const String& datasetName, VettorFeatureCollection& primary,
                       const VettorFindDanglesAndDisjointedFeaturesRule& rule,
                       const std::vector<VettorRelatedPair>& pairs,
                       const VettorRuleIndex& primaryIndex, VettorErrorResults& errors,
                       VettorCompositeResults& composites, VettorPassedResults& passed);
  void ReleaseUnneededCollections();

  PendingRules pendingRules;
  /// Shared with the group that runs, which keeps its dataset's collection while its rules run
  /// even when the cache lets go of it.
  std::unordered_map<String, std::shared_ptr<VettorFeatureCollection>, VettorNameHash>
      primaryCollections;
  std::unordered_map<String, std::shared_ptr<VettorFeatureCollection>, VettorNameHash>
      secondaryCollections;
  std::vector<VettorFindDanglesAndDisjointedFeaturesRuleGroup> ruleGroups;
  String kindsText;
  std::unordered_set<int32_t> ruleTypesSeen;
};

}  // namespace morvath
