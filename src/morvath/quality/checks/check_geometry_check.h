#pragma once

#include <vector>

#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// Rule type 6: validates each feature's geometry as a whole. A missing shape, an empty geometry,
/// an empty envelope, a geometry that is not simple for a reason with a text of its own, and a
/// polygon that is not closed are errors, each with a message of the check's own in place of the
/// rule's; the same finding is recorded for every rule that applies. The features without a usable
/// geometry are read and validated too.
class VettorCheckGeometryCheck final : public VettorFeatureCheck {
 public:
  /// The reason text of a simplicity reason code; empty for a code that has none.
  static String ReasonText(int32_t reasonCode);

  /// The finding for the feature, in the spatial reference of the dataset being checked: an empty
  /// message when the geometry is valid, else the message and the error shape, which may be null.
  /// The failure of a conversion or of a query of the shape; E_FAIL for a feature of a shape type
  /// whose shape's bytes are missing.
  HRESULT CheckFeature(VettorFeature& feature, String& message, IGeometryPtr& errorGeometry) const;

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  void BeginDataset() override { records_.clear(); }
  void KeepRule(IGPAttributeRule*, const VettorCheckRuleInfo& info) override {
    records_.push_back(info);
  }
  void BeginFeatures(VettorFeatureCollection& features) override;
  bool TestsFeaturesWithoutGeometry() const override { return true; }
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;

 private:
  HRESULT ConvertWithReference(const Frondel::Smart_ptr<Frondel::Geometry>& kernel,
                               IGeometryPtr& geometry) const;

  std::vector<VettorCheckRuleInfo> records_;
  Frondel::Smart_ptr<Frondel::Spatial_reference> reference_;
};

}  // namespace morvath
