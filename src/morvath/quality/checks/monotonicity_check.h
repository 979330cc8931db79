#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// Rule type 5: whether the Z values, or the M values, of a line run in one direction from its
/// first vertex to its last. A rule may report the direction from the first to the last vertex,
/// values that turn back or stand still between consecutive vertices, and M values that are no
/// number. The error shape is the feature's whole geometry, and an error of an ordinary rule
/// carries a message and number of the check's own that say what was found.
class VettorMonotonicityCheck final : public VettorFeatureCheck {
 public:
  /// How the steps between consecutive vertices are judged.
  enum StepHandling : int32_t {
    kLevelStepsAreErrors = 0,
    /// A level M step where one part ends and the next begins is accepted only where the next
    /// part starts on the end of this part or of an earlier one.
    kLevelJoinsOnPartEndsAccepted = 1,
    kLevelJoinsAccepted = 2,
    kStepsNotJudged = 3,
  };
  enum ValueKind : int32_t { kZValues = 0, kMValues = 1, kNoValues = 2 };
  enum Direction : int32_t { kRisingIsError = 0, kFallingIsError = 1, kNoDirectionIsError = 2 };

  struct RuleParameters {
    VettorCheckRuleInfo info;
    int32_t stepHandling = kStepsNotJudged;
    bool levelIsError = false;
    int32_t direction = kNoDirectionIsError;
    int32_t valueKind = kNoValues;
  };

  /// What the test found of one rule.
  struct Findings {
    bool noMeasure = false;
    bool nonMonotonic = false;
    bool falling = false;
    bool rising = false;
    bool equal = false;
  };

  /// Throws `VettorCheckException` for a "calibrationoffset" that is no number.
  static RuleParameters ReadRuleParameters(IGPAttributeRule* rule);
  /// The message and error number that say what was found; "Unrecognized combination" and -1
  /// where nothing matches.
  static std::pair<String, int32_t> GetErrorMessage(int32_t valueKind, const Findings& findings);

 protected:
  const char16_t* FailureText() const override;
  const char16_t* ClosingText() const override;
  void BeginDataset() override { records_.clear(); }
  void KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo& info) override;
  void BeginFeatures(VettorFeatureCollection& features) override;
  HRESULT TestFeature(VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) override;

 private:
  std::vector<RuleParameters> records_;
  double xyTolerance_ = 0;
  double zTolerance_ = 0;
  double mTolerance_ = 0;
};

}  // namespace morvath
