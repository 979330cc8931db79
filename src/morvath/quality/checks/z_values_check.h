#pragma once

#include "morvath/quality/checks/measure_checks.h"

namespace morvath {

/// Rule type 22: reports the features with a vertex whose z meets the rule's goal, compared in the
/// vertical unit of the dataset with its z tolerance. The error shape is the whole geometry.
class VettorEvaluateZValuesCheck final : public VettorEvaluateMeasureCheck {
 public:
  /// A limit whose text is empty is -1 and not converted. Throws `VettorCheckException` for a
  /// limit that is no number, and the unit conversion's exception for a unit it can't take.
  VettorMeasureRuleParameters ReadParameters(
      IGPAttributeRule* rule,
      const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference) override;

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;
};

}  // namespace morvath
