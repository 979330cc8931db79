#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "morvath/quality/checks/base_check.h"

namespace morvath {

/// An elevation change rule, its tolerance in the vertical unit of its dataset.
struct VettorElevationChangeRule {
  VettorCheckRuleInfo info;
  double tolerance = 0;
};

/// Rule type 30: reports the features in which two adjacent vertices differ in z by more than the
/// rule's tolerance. The error shape is the whole geometry. The rules are read as they are added,
/// and filed by the class id of their staged dataset, so the data manager must be set first.
class VettorAdjacentVertexElevationChangeCheck final : public VettorBaseCheck {
 public:
  /// Files the rule under its dataset's class id, replacing the same rule filed before. False,
  /// and the rule dropped, for a rule without a number as "tolerance", with a "unit" that is no
  /// unit of length, or of a dataset that is not staged. A tolerance that can't be converted into
  /// the dataset's vertical unit (no spatial reference, a unit of angles) abandons the dataset:
  /// false, and none of its rules is run.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// Stops at a failed read or a failed conversion of an error shape, with its code. Each
  /// abandoned dataset is logged with the check's failure text.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  /// Whether the z of some two adjacent vertices, in stored order over all parts, differ by more
  /// than the tolerance. NaN never does.
  static bool HasElevationJump(const Frondel::Geometry& geometry, double tolerance);

 private:
  using RulesById = std::map<int32_t, VettorElevationChangeRule>;
  std::map<int32_t, RulesById> rulesByClassId_;
  /// The class ids of the datasets abandoned while their rules were added.
  std::set<int32_t> abandoned_;
};

}  // namespace morvath
