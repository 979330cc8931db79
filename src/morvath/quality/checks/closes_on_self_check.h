#pragma once

#include <vector>

#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// Rule types 16 and 23. Type 16 reports a line when one of its paths closes on itself, or when
/// none does, as the rule's "searchgoal" ("closed" or "unclosed") asks, with the whole geometry.
/// Type 23 reports a feature with paths that are not closed, with the line across each gap.
class VettorPolylineOrPathClosesOnSelfCheck final : public VettorFeatureCheck {
 public:
  struct RuleParameters {
    VettorCheckRuleInfo info;
    /// 16 or 23; 99 in the record of a rule of another type, which is never tested.
    int32_t ruleType = 99;
    /// For type 16.
    String searchGoal;
  };

  VettorPolylineOrPathClosesOnSelfCheck() { BuildTexts(); }

  /// Files the rule as the base does, and names its type among the checks run.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;

  static RuleParameters ReadRuleParameters(IGPAttributeRule* rule);
  /// Whether the path's first and last vertex are the same in x, y and z.
  static bool IsPathClosed(const Frondel::Multi_path& paths, int32_t path);
  /// The names of the rule types of the rules added, joined by ", ".
  const String& DisplayNames() const { return displayNames_; }

 protected:
  const char16_t* FailureText() const override { return failureText_.c_str(); }
  const char16_t* ClosingText() const override { return closingText_.c_str(); }
  void BeginDataset() override { records_.clear(); }
  void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) override {
    records_.push_back(ReadRuleParameters(rule));
  }
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;

 private:
  void AddDisplayName(int32_t ruleType);
  /// The failure and closing texts, which name the display names.
  void BuildTexts();

  std::vector<RuleParameters> records_;
  String displayNames_;
  String failureText_;
  String closingText_;
};

}  // namespace morvath
