#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/frondel/geometry.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/spatial/spatial_join_config.h"

namespace morvath {

/// What the check reads of one different-Z rule.
struct VettorDifferentZRule {
  int32_t ruleId = -1;
  int32_t errorNumber = -1;
  String errorMessage;
  /// "featurestocompare": the lines that the rule's lines are compared with.
  String referenceName;
  /// "spatialrelation": crosses for "crosses", touches for "touches", none otherwise.
  qeltSpatialRelEnum relation = qeltSpatialRelUndefined;
  /// The bounds of the difference of Z that is an error, in `unit`.
  double lowerBound = 0;
  double upperBound = 0;
  String unit;
  bool isComposite = false;
  int32_t compositeRuleId = -1;
};

/// Rule type 36: a line of the rule's dataset is an error when, where it crosses or touches a
/// line of the reference dataset, the Z values of the two lines differ by an amount within the
/// rule's bounds. A line that meets no reference line is neither an error nor validated.
class VettorDifferentZIntersectionCheck final : public VettorBaseCheck {
 public:
  /// Primary dataset -> its rules, in the order added.
  using PrimaryRules = std::vector<std::pair<String, std::vector<VettorDifferentZRule>>>;
  /// Reference dataset -> the rules that compare with it, the first rule's spelling kept.
  using Grouping = std::vector<std::pair<String, PrimaryRules>>;

  /// Files the rule in its group. False, and nothing filed, for a null rule, an empty name, and
  /// parameters that can't be read: a bound that is no number, no "featurestocompare" or no
  /// "unit", each logged.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// S_OK after every group; E_FAIL when no id list can be made.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  /// Throws std::invalid_argument, with the reason, for parameters that can't be read.
  static VettorDifferentZRule ReadRuleParameters(IGPAttributeRule* rule);
  /// Rules that compare with the same reference dataset, in any case, share a group.
  static void GroupRule(Grouping& grouping, const String& datasetName,
                        const VettorDifferentZRule& settings);
  /// Whether some intersection of the two lines, within the XY tolerance, has a difference of Z
  /// from `lower` - `zTolerance` to `upper` + `zTolerance`. NaN differences never count.
  static bool ValidateIntersectionZ(const Frondel::Geometry& primary,
                                    const std::vector<const Frondel::Geometry*>& references,
                                    double lower, double upper, double xyTolerance,
                                    double zTolerance);

  const Grouping& Groups() const { return grouping_; }

 private:
  void CheckGroup(const String& referenceName, const PrimaryRules& primaries,
                  VettorCheckRecorder& recorder);

  Grouping grouping_;
  int64_t startMilliseconds_ = 0;
};

}  // namespace morvath
