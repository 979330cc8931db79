#pragma once

#include <vector>

#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// Rule type 17: reports the lines and polygons that hold a curve segment. The error shape is a
/// polyline with one path for each curve segment, shared by all the feature's errors.
class VettorNonLinearSegmentCheck final : public VettorFeatureCheck {
 public:
  /// The curve segments of the geometry, each a path of its own, in path and segment order; empty
  /// when there are none.
  static Frondel::Smart_ptr<Frondel::Geometry> CurveSegments(const Frondel::Geometry& geometry);

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  void BeginDataset() override { kept_.clear(); }
  void KeepRule(IGPAttributeRule*, const VettorCheckRuleInfo& info) override {
    kept_.push_back(info);
  }
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;

 private:
  std::vector<VettorCheckRuleInfo> kept_;
};

}  // namespace morvath
