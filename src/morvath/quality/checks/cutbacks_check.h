#pragma once

#include <vector>

#include "morvath/platform/frondel/segment.h"
#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// A cutbacks rule: the largest angle, in degrees, that counts as a cutback.
struct VettorCutbackRule {
  VettorCheckRuleInfo info;
  double minimumAngle = 0;
};

/// Rule type 0: reports the vertices of lines and of polygon boundaries at which the two segments
/// that meet enclose an angle no greater than the rule's minimum angle. The error shape of a rule
/// holds each offending pair of segments as a path of its own.
class VettorCutbacksCheck final : public VettorFeatureCheck {
 public:
  /// The angle at the vertex that the two segments share, from 0 (doubling back) to 180
  /// (straight on), in the plane; none when they share no vertex within the tolerances.
  static std::optional<double> TurnAngle(const Frondel::Segment& a, const Frondel::Segment& b,
                                         double xyTolerance, double zTolerance);

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  void BeginDataset() override { records_.clear(); }
  /// Throws `VettorCheckException` for a "minimumangle" that is no number.
  void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo& info) override;
  void BeginFeatures(VettorFeatureCollection& features) override;
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;

 private:
  struct Applicable;
  void TestTurn(const Frondel::Segment& a, const Frondel::Segment& b,
                std::vector<Applicable>& rules) const;

  std::vector<VettorCutbackRule> records_;
  double xyTolerance_ = 0;
  double zTolerance_ = 0;
};

}  // namespace morvath
