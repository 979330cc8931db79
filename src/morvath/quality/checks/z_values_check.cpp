/*
 * Tests the z of a feature's vertices against the limits and goal of each rule that applies to it.
 * ReadParameters turns a rule into a record with its limits converted for the spatial reference,
 * and TestFeature gathers the z values once and judges them by each applicable record, recording a
 * pass or a failure.
 */
#include "morvath/quality/checks/z_values_check.h"

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/frondel/multi_vertex.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/evaluation_goals.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorEvaluateZValuesCheck> kRegistration{{qeltVettorZValues}};

constexpr double kNoLimit = -1.0;

/// The z of each vertex, every vertex of every part in stored order, the last one included.
std::vector<double> ZValues(const Frondel::Geometry& geometry) {
  std::vector<double> values;
  // A point gives one value, a multi-vertex geometry one per vertex, and any other kind an empty
  // list, which no goal can fail.
  if (const auto* point = dynamic_cast<const Frondel::Point*>(&geometry)) {
    values.push_back(point->get_z());
  } else if (const auto* vertices =
                 dynamic_cast<const Frondel::Multi_vertex_geometry*>(&geometry)) {
    values.reserve(static_cast<size_t>(vertices->get_point_count()));
    for (int32_t i = 0; i < vertices->get_point_count(); ++i) {
      values.push_back(vertices->get_xyz(i).z);
    }
  }
  return values;
}

}  // namespace

VettorMeasureRuleParameters VettorEvaluateZValuesCheck::ReadParameters(
    IGPAttributeRule* rule, const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference) {
  using VettorEvaluation::ParameterText;
  VettorMeasureRuleParameters record;
  record.info = GetRuleInfo(rule);
  record.evaluationGeometry = VettorEvaluationGeometry::whole;
  const auto unit = VettorUtilities::GetLinearUnit(ParameterText(rule, u"unit"));
  // An absent limit becomes kNoLimit without conversion. Text that is no number throws, so a
  // mistyped limit is not taken for an absent one.
  const auto limit = [&](TextView key) {
    const String text = ParameterText(rule, key);
    if (text.empty()) return kNoLimit;
    const auto value = VettorUtilities::StringToDouble(text);
    if (!value) throw VettorCheckException("a limit is no number");
    return VettorUtilities::ConvertToSpatialReferenceUnits(reference, unit, *value, true);
  };
  record.valueLimit = limit(u"elevationvaluelimit");
  record.upperLimit = limit(u"elevationupperlimit");
  record.lowerLimit = limit(u"elevationlowerlimit");
  record.goal = VettorEvaluation::ReadGoal(rule);
  return record;
}

const char16_t* VettorEvaluateZValuesCheck::FailureText() const {
  return u"Failed Executing Evaluate Z Checks for Feature Class %s.";
}

const char16_t* VettorEvaluateZValuesCheck::ClosingText() const {
  return u"Evaluate Z values Checks Executed.";
}

HRESULT VettorEvaluateZValuesCheck::TestFeature(VettorFeature& feature,
                                                const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  if (!geometry) return E_FAIL;  // no vertices to test
  const double tolerance = reference_->get_tolerance(Frondel::Semantics::z);
  const std::vector<double> values = ZValues(*geometry);
  for (const VettorMeasureRuleParameters& record : records_) {
    if (!ruleIds.contains(record.info.ruleId)) continue;
    // The order is value, lower, upper, which is not the order in which ReadParameters fills them.
    const double limits[] = {record.valueLimit, record.lowerLimit, record.upperLimit};
    bool passed = true;
    for (const double z : values) {
      // The goal describes the error, so one vertex that meets it fails the feature. With a goal
      // met above 100, the values 90, 120, 95 fail at 120, and 95 is not tested.
      if (VettorUtilities::ValueMeetsEvaluationGoal(z, limits, record.goal, tolerance)) {
        passed = false;
        break;
      }
    }
    if (passed) {
      RecordPassed(feature, record.info);
    } else {
      // A failure to record returns at once, and the remaining records are not tested for this
      // feature.
      RETURN_IF_FAILED(RecordFailure(feature, record.info, geometry));
    }
  }
  return S_OK;
}

}  // namespace morvath
