#pragma once

// What the checks that read a dataset for many rules at once share in their run: the names of the
// roles in which a dataset is read, the reading of the features of a list of rules, the error
// shape of a feature, the kinds text of a check that runs several rule types, and the recording of
// each outcome into the three maps of the run.

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/quality/checks/check_results.h"
#include "morvath/quality/features/feature_collection.h"
#include "morvath/quality/features/rule_index.h"

namespace morvath {

class VettorDataManager;

/// The role of a dataset that its rules are defined on.
inline constexpr char16_t kVettorPrimaryRole[] = u"primary";
/// The role of a dataset that a rule compares its own dataset with ("featurestocompare").
inline constexpr char16_t kVettorSecondaryRole[] = u"secondary";

/// The ids of the rules for which the feature was read; null when the index does not list it.
const std::unordered_set<int32_t>* RuleIdsOfFeature(const VettorRuleIndex& index,
                                                    const VettorFeature& feature);

/// Reads, in the role, the staged features of the dataset that the rules select, each once, and
/// adds to `index` the rules each was read for. The collection is emptied first; the index is
/// only added to. E_INVALIDARG for no data manager or no rules; E_FAIL when the id list can't be
/// made; the data manager's failure otherwise.
HRESULT ReadRuleFeatures(VettorDataManager* dataManager, TextView dataset,
                         const std::vector<int32_t>& ruleIds, VettorFeatureCollection& features,
                         VettorRuleIndex& index, TextView role);

/// The feature's shape as a geometry object in the spatial reference (which may be null); null,
/// and S_OK, for a feature without shape. E_FAIL when the shape can't be read or converted, or the
/// spatial reference can't be given to it.
HRESULT MakeFeatureErrorGeometry(VettorFeature& feature, ISpatialReference* spatialReference,
                                 IGeometryPtr& geometry);

/// Appends the kind's name to a check's kinds text, after ", " unless the text is empty, when the
/// text does not hold the name yet anywhere.
void AppendCheckKindName(String& kinds, TextView kind);

/// Records the outcomes of a check's rules in the three maps of a run, which the engine's caller
/// (errors, passes) and the engine (composite failures) own. Entries accumulate across checks.
class VettorCheckRecorder {
 public:
  VettorCheckRecorder(VettorErrorResults& errors, VettorCompositeResults& composites,
                      VettorPassedResults& passed)
      : errors_(errors), composites_(composites), passed_(passed) {}

  /// The feature passed the rule.
  void RecordPassed(const String& dataset, const GUID& globalId, int64_t objectId, int32_t ruleId);
  /// The same into the passes of one dataset, for a loop over its features.
  static void RecordPassed(VettorResultsByGlobalId<VettorPassedEntry>& passes, const GUID& globalId,
                           int64_t objectId, int32_t ruleId);
  /// The feature failed the rule. A rule outside composite rules gets an error entry with the
  /// geometry (which may be null) and the message, the rule's own unless given. A member of a
  /// composite rule adds its id to the feature's entry of that composite rule, or starts one with
  /// its own message and number; the geometry is kept only when the feature's composite node is
  /// made, as its whole shape.
  void RecordFailure(const String& dataset, const GUID& globalId, int64_t objectId,
                     const VettorCheckRuleInfo& rule, IGeometry* geometry,
                     const std::optional<String>& message = std::nullopt);
  /// Whether the feature has a node in the composite map already, which holds its shape.
  bool HasCompositeNode(const String& dataset, const GUID& globalId) const;
  /// Whether the feature has an error entry of the rule, or a composite entry that lists it.
  bool HasFailed(const String& dataset, const GUID& globalId, int32_t ruleId) const;

  VettorErrorResults& Errors() { return errors_; }
  VettorCompositeResults& Composites() { return composites_; }
  VettorPassedResults& Passed() { return passed_; }

 private:
  VettorErrorResults& errors_;
  VettorCompositeResults& composites_;
  VettorPassedResults& passed_;
};

}  // namespace morvath
