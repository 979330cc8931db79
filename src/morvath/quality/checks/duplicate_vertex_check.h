#pragma once

#include <vector>

#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// A duplicate vertex rule, its tolerance in the horizontal unit of the dataset.
struct VettorDuplicateVertexRule {
  VettorCheckRuleInfo info;
  double tolerance = 0;
};

/// Rule type 8: reports the features in which the two ends of a segment lie no farther apart, in
/// the plane, than the rule's tolerance. The error shape is the whole geometry.
class VettorDuplicateVertexCheck final : public VettorFeatureCheck {
 public:
  /// Throws `VettorCheckException` for a tolerance that is no number, and the unit conversion's
  /// exception for a unit or a reference that it can't convert with.
  static VettorDuplicateVertexRule ReadRuleParameters(
      IGPAttributeRule* rule, const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference);

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  void BeginDataset() override;
  void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) override;
  void BeginFeatures(VettorFeatureCollection& features) override;
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;

 private:
  std::vector<IGPAttributeRule*> pending_;
  std::vector<VettorDuplicateVertexRule> records_;
};

}  // namespace morvath
