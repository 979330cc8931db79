#pragma once

// Checks that measure lengths and areas of each feature, in the units of its dataset's spatial
// reference, and report the features whose measures meet the rule's goal.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// What a measure rule measures: the whole geometry, each part, or each segment.
enum class VettorEvaluationGeometry : int32_t { whole = 0, parts = 1, segments = 2, none = -1 };

/// The goal and limits of one measure rule, in the units of the dataset's spatial reference.
struct VettorMeasureRuleParameters {
  VettorCheckRuleInfo info;
  int32_t goal = -1;
  double valueLimit = 0;
  double lowerLimit = 0;
  double upperLimit = 0;
  VettorEvaluationGeometry evaluationGeometry = VettorEvaluationGeometry::none;
  /// Areas rather than lengths; only the polygon check measures them.
  bool area = false;
};

/// The shared run: the rules are read once the dataset's features are, since their limits are
/// converted into the units of the features' spatial reference.
class VettorEvaluateMeasureCheck : public VettorFeatureCheck {
 protected:
  virtual VettorMeasureRuleParameters ReadParameters(
      IGPAttributeRule* rule, const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference) = 0;

  void BeginDataset() override;
  void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) override;
  /// Throws `VettorCheckException` for features without a spatial reference, and what the reading
  /// of a rule throws.
  void BeginFeatures(VettorFeatureCollection& features) override;

  /// Whether any rule of the dataset measures this kind, whichever features it applies to.
  bool AnyRuleMeasures(VettorEvaluationGeometry kind) const;

  std::vector<IGPAttributeRule*> pending_;
  std::vector<VettorMeasureRuleParameters> records_;
  Frondel::Smart_ptr<Frondel::Spatial_reference> reference_;
};

/// Rule type 15: the length of a polyline, of each of its paths or of each of its segments.
class VettorEvaluatePolylineLengthCheck final : public VettorEvaluateMeasureCheck {
 public:
  /// Throws `VettorCheckException` for a limit that is no number, and the unit conversion's
  /// exception for a unit that it can't convert.
  VettorMeasureRuleParameters ReadParameters(
      IGPAttributeRule* rule,
      const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference) override;

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;
};

/// Rule type 13: the area or the perimeter of a polygon, of each of its single parts, or the
/// length of each of its segments.
class VettorEvaluatePolygonPerimeterAreaCheck final : public VettorEvaluateMeasureCheck {
 public:
  VettorMeasureRuleParameters ReadParameters(
      IGPAttributeRule* rule,
      const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference) override;

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;
};

}  // namespace morvath
