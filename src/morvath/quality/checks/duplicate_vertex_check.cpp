/*
 * Fails a rule for a feature when some segment is no longer, in the plane, than the rule's
 * tolerance. Rules are first held as plain pointers in `pending_`, then turned into `records_`
 * once the features are at hand, because converting a tolerance needs their spatial reference.
 * `TestFeature` reads only `records_`, so it depends on `BeginDataset`, `KeepRule` and
 * `BeginFeatures` having run in that order.
 */
#include "morvath/quality/checks/duplicate_vertex_check.h"

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorDuplicateVertexCheck> kRegistration{
    {qeltVettorDuplicateVertex}};

}  // namespace

VettorDuplicateVertexRule VettorDuplicateVertexCheck::ReadRuleParameters(
    IGPAttributeRule* rule, const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference) {
  using VettorEvaluation::ParameterText;
  VettorDuplicateVertexRule record;
  record.info = GetRuleInfo(rule);
  const auto tolerance = VettorUtilities::StringToDouble(ParameterText(rule, u"tolerance"));
  const auto unit = VettorUtilities::GetLinearUnit(ParameterText(rule, u"unit"));
  if (!tolerance) throw VettorCheckException("the tolerance is no number");
  // The final `false` asks for the horizontal unit, since the tolerance is compared with distances
  // in x and y.
  record.tolerance =
      VettorUtilities::ConvertToSpatialReferenceUnits(reference, unit, *tolerance, false);
  return record;
}

const char16_t* VettorDuplicateVertexCheck::FailureText() const {
  return u"Failed Executing Duplicate Vertex Checks for Feature Class %s.";
}

const char16_t* VettorDuplicateVertexCheck::ClosingText() const {
  return u"Duplicate Vertex Checks Executed.";
}

// Both lists go together: a record left from the previous dataset would hold a tolerance in that
// dataset's unit.
void VettorDuplicateVertexCheck::BeginDataset() {
  pending_.clear();
  records_.clear();
}

void VettorDuplicateVertexCheck::KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) {
  pending_.push_back(rule);
}

void VettorDuplicateVertexCheck::BeginFeatures(VettorFeatureCollection& features) {
  VettorFeatureCheck::BeginFeatures(features);
  const auto reference =
      FrondelConverter::SpatialReferenceToSpatialReferenceX(spatialReference_.Get());
  records_.reserve(pending_.size());
  for (IGPAttributeRule* rule : pending_) records_.push_back(ReadRuleParameters(rule, reference));
}

HRESULT VettorDuplicateVertexCheck::TestFeature(VettorFeature& feature,
                                                const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  if (!geometry) return E_FAIL;  // no shape to walk
  std::vector<const VettorDuplicateVertexRule*> applicable;
  for (const auto& record : records_) {
    if (ruleIds.contains(record.info.ruleId)) applicable.push_back(&record);
  }
  // Each rule starts as passed and only a short segment changes that, so a geometry that is not a
  // multi path, or has no segments, passes.
  std::vector<bool> passed(applicable.size(), true);
  if (const auto* paths = dynamic_cast<const Frondel::Multi_path*>(geometry.get())) {
    auto segments = paths->query_segment_iterator();
    while (segments.next_path()) {
      while (segments.has_next_segment()) {
        const Frondel::Segment segment = segments.next_segment();
        // Comparing squares spares a root for each segment. From (0, 0) to (3, 4) the square is
        // 25, so a tolerance of 5 fails the rule: equality counts as a duplicate. A tolerance of 0
        // still catches ends that coincide.
        const double squared =
            Frondel::Point_2D::sqr_distance(segment.get_start_xy(), segment.get_end_xy());
        for (size_t k = 0; k < applicable.size(); ++k) {
          const double tolerance = applicable[k]->tolerance;
          if (tolerance * tolerance >= squared) passed[k] = false;
        }
      }
    }
  }
  for (size_t k = 0; k < applicable.size(); ++k) {
    if (passed[k]) {
      RecordPassed(feature, applicable[k]->info);
    } else {
      RETURN_IF_FAILED(RecordFailure(feature, applicable[k]->info, geometry));
    }
  }
  return S_OK;
}

}  // namespace morvath
