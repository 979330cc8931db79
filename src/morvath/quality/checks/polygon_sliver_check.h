#pragma once

#include <cstdint>
#include <vector>

#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/platform/frondel/projection/unit.h"
#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// One rule of the polygon sliver check: the sliver settings of a rule of type 24, none for 37.
struct VettorPolygonSliverRule {
  VettorCheckRuleInfo info;
  String areaUnit;
  /// In the area unit; 0 or less sets no limit.
  double maximumArea = 0;
  double thinnessRatio = 0;
  int32_t ruleType = -1;
  /// The area unit named, found when the dataset's features are.
  Frondel::Smart_ptr<const Frondel::Unit> unit;
};

/// Rule types 24 and 37, each a test of a polygon against its own geometry. Type 24: a polygon
/// whose thinness 4πA/P² is below the rule's ratio, and, when the rule gives a maximum area, whose
/// area is below it too, is a sliver; the error shape is the polygon. Type 37: a polygon with a
/// hole is an error, whose shape is the area of its holes.
class VettorPolygonSliverCheck final : public VettorFeatureCheck {
 public:
  VettorPolygonSliverCheck() { BuildTexts(); }

  /// Adds the name of the rule's type to the names that the check's texts give, then files it.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;

  /// Throws `VettorCheckException` for a ratio or a maximum area of type 24 that is no number.
  static VettorPolygonSliverRule ReadRuleParameters(IGPAttributeRule* rule);
  /// Replaces the polygon by one of the areas of its holes, in the spatial reference; the polygon
  /// stays as it was on failure.
  static HRESULT GetHolesGeometry(IGeometryPtr& geometry, ISpatialReference* reference);

  /// The names of the kinds of rules filed so far, joined by ", ".
  const String& DisplayName() const { return displayName_; }

 protected:
  const char16_t* FailureText() const override { return failureText_.c_str(); }
  const char16_t* ClosingText() const override { return closingText_.c_str(); }
  void BeginDataset() override { records_.clear(); }
  void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) override;
  /// Throws `VettorCheckException` for a rule with a maximum area but no area unit that the
  /// features' spatial reference can take.
  void BeginFeatures(VettorFeatureCollection& features) override;
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;

 private:
  void AddCheckName(int32_t ruleType);
  /// The failure and closing texts, which name the display name.
  void BuildTexts();

  std::vector<VettorPolygonSliverRule> records_;
  String displayName_;
  String failureText_;
  String closingText_;
  Frondel::Smart_ptr<Frondel::Spatial_reference> reference_;
};

}  // namespace morvath
