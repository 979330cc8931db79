#pragma once

// The base of every data-quality check, and the pattern by which a check that tests each staged
// feature on its own runs its rules dataset by dataset.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morvath/model/data_elements/attribute_rule.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/frondel/geometry.h"
#include "morvath/quality/checks/check_results.h"
#include "morvath/quality/checks/check_run.h"
#include "morvath/quality/features/feature_collection.h"
#include "morvath/quality/features/rule_index.h"

namespace morvath {

class VettorDataManager;

/// A check holds its rules grouped by the name of their dataset. The engine makes one check per
/// rule type, gives it its data manager and its rules, and calls `Execute` once.
class VettorBaseCheck {
 public:
  /// Plain pointers: the rules belong to their classes, which the engine's caller holds for the
  /// whole run.
  using RuleList = std::vector<IGPAttributeRule*>;
  using RuleMap = std::unordered_map<String, RuleList, VettorNameHash>;

  VettorBaseCheck() = default;
  VettorBaseCheck(const VettorBaseCheck&) = delete;
  VettorBaseCheck& operator=(const VettorBaseCheck&) = delete;
  virtual ~VettorBaseCheck() = default;

  /// Files the rule under the dataset's name, after those filed before; the same rule filed twice
  /// is listed twice. False, and nothing filed, for a null rule or an empty name.
  virtual bool AddRule(const String& datasetName, IGPAttributeRule* rule);
  /// Tests the staged features against the rules and records what it finds. Fails only when the
  /// check can't begin; a dataset or a feature that fails is logged and the run goes on.
  virtual HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                          VettorPassedResults& passed) = 0;

  /// What every check reads of a rule. A value that the rule can't give keeps its start value.
  static VettorCheckRuleInfo GetRuleInfo(IGPAttributeRule* rule);

  /// Keeps the envelope that limits the run; null keeps the one held so far.
  void SetValidationEnvelope(IEnvelope* envelope);
  /// The engine's own; not owned.
  void SetDataManager(VettorDataManager* dataManager) { dataManager_ = dataManager; }

  const RuleMap& Rules() const { return rules_; }
  IEnvelope* ValidationEnvelope() const { return validationEnvelope_.Get(); }
  VettorDataManager* DataManager() const { return dataManager_; }

 protected:
  RuleMap rules_;
  VettorDataManager* dataManager_ = nullptr;
  IEnvelopePtr validationEnvelope_;
};

/// A failure that abandons the dataset being checked: a parameter that can't be read, a read of
/// the staged features that failed.
class VettorCheckException : public std::runtime_error {
 public:
  explicit VettorCheckException(const char* what) : std::runtime_error(what) {}
};

/// "Following features failed to be validated: " and the object ids, at most twenty-one of them;
/// "..." follows the twenty-first.
String FailedFeaturesMessage(const std::vector<int64_t>& objectIds);

/// A check that reads each dataset's staged features once for all its rules and tests every
/// feature against the rules that apply to it.
class VettorFeatureCheck : public VettorBaseCheck {
 public:
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

 protected:
  /// Logged with the dataset's name (one "%s") when the dataset is abandoned.
  virtual const char16_t* FailureText() const = 0;
  /// Logged when the check has run.
  virtual const char16_t* ClosingText() const = 0;
  /// Drops what was kept of the rules of the dataset before.
  virtual void BeginDataset() = 0;
  /// Reads the check's own parameters of the rule and keeps them; throws `VettorCheckException`
  /// to abandon the dataset.
  virtual void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo& info) = 0;
  /// Takes what the tests need of the dataset's features; by default their spatial reference.
  virtual void BeginFeatures(VettorFeatureCollection& features);
  /// Whether the dataset's features without a usable geometry are read and tested too, after the
  /// others, with what `BeginFeatures` took of those; a feature tested already is not again.
  virtual bool TestsFeaturesWithoutGeometry() const { return false; }
  /// Tests the feature against the kept rules whose ids are in the set, recording each outcome. A
  /// failure code or an exception lists the feature as failed to be validated.
  virtual HRESULT TestFeature(VettorFeature& feature,
                              const std::unordered_set<int32_t>& ruleIds) = 0;

  /// The feature passed the rule.
  void RecordPassed(const VettorFeature& feature, const VettorCheckRuleInfo& rule);
  /// The feature failed the rule with this error shape (empty for none) and, unless given, the
  /// rule's message. E_FAIL when a shape can't be converted or given the spatial reference.
  HRESULT RecordFailure(VettorFeature& feature, const VettorCheckRuleInfo& rule,
                        const Frondel::Smart_ptr<Frondel::Geometry>& errorGeometry,
                        const std::optional<String>& message = std::nullopt);
  /// The same with an error shape already converted, which several errors may share.
  HRESULT RecordConvertedFailure(VettorFeature& feature, const VettorCheckRuleInfo& rule,
                                 const IGeometryPtr& errorGeometry,
                                 const std::optional<String>& message = std::nullopt);
  /// The same, where a composite member's failure also carries this shape in place of the
  /// feature's whole geometry; nothing is converted, so it can't fail.
  void RecordFailureWithShape(VettorFeature& feature, const VettorCheckRuleInfo& rule,
                              const IGeometryPtr& shape, const String& message);
  /// The kernel's shape as a geometry object in the dataset's spatial reference; null for an
  /// empty pointer. E_FAIL when it can't be converted or given the spatial reference.
  HRESULT ConvertErrorGeometry(const Frondel::Smart_ptr<Frondel::Geometry>& kernel,
                               IGeometryPtr& geometry);

  /// The name of the dataset being checked; empty outside `Execute`.
  const String& DatasetName() const;

  /// Of the dataset being checked.
  ISpatialReferencePtr spatialReference_;
  /// The reading of the clock at the start of `Execute`.
  int64_t startMilliseconds_ = 0;

 private:
  void CheckDataset(const String& name, const RuleList& rules);
  /// Tests each feature of the collection whose ids the index holds, unless it is in `skipped`;
  /// appends those that can't be tested to `failed`.
  void TestFeatures(VettorFeatureCollection& features, const VettorRuleIndex& index,
                    const std::unordered_set<uint64_t>* skipped, std::vector<int64_t>& failed);

  const String* datasetName_ = nullptr;
  /// Set for the length of `Execute`.
  std::optional<VettorCheckRecorder> recorder_;
};

/// A feature check whose rules each carry parameters of one kind and whose test is one rule at a
/// time.
template <class Parameters>
class VettorRuleCheck : public VettorFeatureCheck {
 protected:
  struct KeptRule {
    VettorCheckRuleInfo info;
    Parameters parameters;
  };
  /// What a rule's test found: passed, or failed with an error shape and perhaps a text of the
  /// check's own in place of the rule's message.
  struct Outcome {
    bool passed = true;
    Frondel::Smart_ptr<Frondel::Geometry> errorGeometry;
    std::optional<String> message;
  };

  /// Throws `VettorCheckException` for parameters that can't be read.
  virtual Parameters ReadParameters(IGPAttributeRule* rule) = 0;
  virtual HRESULT TestRule(VettorFeature& feature, const Parameters& parameters,
                           Outcome& outcome) = 0;

  void BeginDataset() override { kept_.clear(); }
  void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo& info) override {
    kept_.push_back({info, ReadParameters(rule)});
  }
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override {
    for (const KeptRule& kept : kept_) {
      if (!ruleIds.contains(kept.info.ruleId)) continue;
      Outcome outcome;
      RETURN_IF_FAILED(TestRule(feature, kept.parameters, outcome));
      if (outcome.passed) {
        RecordPassed(feature, kept.info);
      } else {
        RETURN_IF_FAILED(RecordFailure(feature, kept.info, outcome.errorGeometry, outcome.message));
      }
    }
    return S_OK;
  }

  std::vector<KeptRule> kept_;
};

}  // namespace morvath
