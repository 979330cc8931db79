#pragma once

// The check of the rules that find thin slivers where the polygons of a dataset overlap those of
// a reference dataset, or leave a gap between them. Each reference dataset is read and indexed once
// for every rule that compares against it.

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/platform/frondel/projection/unit.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/spatial/spatial_join_config.h"

namespace morvath {

class VettorGapOrOverlapIsSliverCheck : public VettorBaseCheck {
 public:
  /// What the check reads of one rule.
  struct RuleSettings {
    int32_t compositeRuleId = -1;
    bool isComposite = false;
    int32_t ruleType = 99;
    /// Empty when the rule names no known unit of area.
    Frondel::Smart_ptr<const Frondel::Unit> areaUnit;
    /// In the area unit; 0 or less sets no limit.
    double maximumPolygonArea = 0;
    double thinnessRatio = 0;
    /// The reference dataset.
    String featuresToCompare;
    String errorMessage;
    int32_t errorNumber = -1;
    int32_t ruleId = -1;
  };

  /// The rules of every dataset that compare against one reference dataset.
  struct ReferenceEntry {
    /// As the first rule that named it spelled it.
    String referenceDatasetName;
    /// Dataset names compare exactly.
    std::unordered_map<String, std::vector<RuleSettings>, VettorNameHash> rulesByDataset;
  };

  /// Files the rule under its reference dataset. False, and nothing filed, when its thinness ratio
  /// or maximum area is no number (that is logged).
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// Runs every reference entry. S_FALSE when no rule-id list can be made, nothing read; E_FAIL
  /// when a read or a search fails, after logging it; the failure of making or filing an error.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  const std::vector<ReferenceEntry>& ReferenceEntries() const { return referenceEntries_; }
  /// The display names of the rule types filed, in the order first met, joined by ",".
  const String& CheckNames() const { return checkNames_; }

  /// The settings of the join of one rule, whose search tolerance the caller sets.
  static VettorSpatialJoinConfig BuildSpatialJoinConfig(const RuleSettings& settings,
                                                        ISpatialReference* primaryReference,
                                                        ISpatialReference* referenceReference,
                                                        const VettorRuleIndex& primaryIndex,
                                                        const VettorRuleIndex& referenceIndex);

 private:
  /// Throws std::invalid_argument for a ratio or an area that is no number.
  static RuleSettings ReadRuleSettings(IGPAttributeRule* rule);
  void AddCheckName(int32_t ruleType);

  struct Run;
  struct DatasetState;
  HRESULT RunEntry(Run& run, const ReferenceEntry& entry);
  HRESULT RunRule(Run& run, const String& datasetName, const RuleSettings& settings,
                  DatasetState& dataset);
  /// E_FAIL when a composite failure's whole shape can't be made.
  static HRESULT AddFeatureError(const String& datasetName, const RuleSettings& settings,
                                 const IGeometryPtr& errorGeometry, VettorFeature& feature,
                                 ISpatialReference* reference, VettorCheckRecorder& recorder);
  static HRESULT AddValidatedFeature(const String& datasetName, const RuleSettings& settings,
                                     const VettorFeature& feature, VettorCheckRecorder& recorder);

  std::vector<ReferenceEntry> referenceEntries_;
  String checkNames_;
  std::unordered_set<int32_t> namedRuleTypes_;
};

}  // namespace morvath
