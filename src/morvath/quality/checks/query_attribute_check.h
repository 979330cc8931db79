#pragma once

#include <cstdint>
#include <vector>

#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// What the check keeps of one rule while its dataset is checked.
struct VettorQueryAttributeRule {
  int32_t compositeRuleId = -1;
  bool isComposite = false;
  /// "queryexpression": the rows that it selects are errors.
  String queryExpression;
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t ruleId = -1;
};

/// Rule type 2: every feature that the rule's query expression selects is an error of the rule.
/// The expression is joined onto the rule's where clause in the dataset's staging record, so that
/// the features read for the rule are exactly those; the rows awaiting validation that the rule
/// reads and that it did not flag pass.
class VettorQueryAttributeCheck final : public VettorBaseCheck {
 public:
  /// Files the rule and joins its expression onto its where clause. False when the dataset is
  /// not staged (the rule stays filed), and, filing nothing, for a null rule, an empty name or a
  /// rule without an expression, which is logged.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// E_FAIL, with nothing logged, when no id list can be made; S_OK otherwise. A dataset that
  /// fails is logged and the next one checked.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

 private:
  void CheckDataset(const String& name, const RuleList& rules, VettorCheckRecorder& recorder);

  /// Of the dataset being checked.
  std::vector<VettorQueryAttributeRule> kept_;
};

}  // namespace morvath
