#pragma once

// Checks that count the single parts or the vertices of each feature's geometry and report the
// features whose count meets the rule's goal.

#include <cstdint>
#include <vector>

#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// The goal and limits of one count rule. The limits are plain counts.
struct VettorCountRuleParameters {
  VettorCheckRuleInfo info;
  int32_t lowerLimit = 0;
  int32_t upperLimit = 0;
  int32_t valueLimit = 0;
  int32_t goal = -1;
};

/// Whether the count meets the goal: for codes 0 to 5 compared with the value limit, for 6 to 9
/// with the bounds; never for another code.
bool CountMeetsGoal(int32_t count, const VettorCountRuleParameters& rule);

/// The shared run of the two count checks: each measures one count of a feature and tests it
/// against every rule that applies to the feature.
class VettorEvaluateCountCheck : public VettorFeatureCheck {
 public:
  struct ParameterKeys {
    const char16_t* valueLimit;
    const char16_t* upperLimit;
    const char16_t* lowerLimit;
  };

 protected:
  explicit VettorEvaluateCountCheck(const ParameterKeys& keys) : keys_(keys) {}

  /// The goal, then the value, upper and lower limit; throws `VettorCheckException` for a limit
  /// that is not an integer, whatever the goal.
  static VettorCountRuleParameters ReadParameters(IGPAttributeRule* rule,
                                                  const ParameterKeys& keys);

  virtual int64_t Count(const Frondel::Geometry& geometry) const = 0;

  void BeginDataset() override;
  void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo& info) override;
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;

 private:
  ParameterKeys keys_;
  std::vector<VettorCountRuleParameters> records_;
};

/// Rule type 12: the number of single parts.
class VettorEvaluatePartCountCheck final : public VettorEvaluateCountCheck {
 public:
  VettorEvaluatePartCountCheck();
  /// The rule's record; throws `VettorCheckException` for a limit that is not an integer.
  static VettorCountRuleParameters ReadRuleParameters(IGPAttributeRule* rule);

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  int64_t Count(const Frondel::Geometry& geometry) const override;
};

/// Rule type 14: the number of vertices.
class VettorEvaluateVertexCountCheck final : public VettorEvaluateCountCheck {
 public:
  VettorEvaluateVertexCountCheck();
  static VettorCountRuleParameters ReadRuleParameters(IGPAttributeRule* rule);

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  int64_t Count(const Frondel::Geometry& geometry) const override;
};

}  // namespace morvath
