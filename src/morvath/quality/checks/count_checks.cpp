/*
 * Parses count rules and tests them against one measured number per feature. The base class does
 * the shared work: BeginDataset empties the record list, KeepRule appends one parsed record per
 * rule, and TestFeature reads that list, so the clearing has to come before the first rule of a
 * dataset is kept. The two derived checks supply just their parameter names, their texts and the
 * way to count. CountMeetsGoal makes the decision, and a goal that is met means a reported
 * failure, not a pass.
 */
#include "morvath/quality/checks/count_checks.h"

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"

namespace morvath {
namespace {

// The order is value, upper, lower, as in ParameterKeys. All three have the same type, so a swap
// would compile and silently exchange the limits.
constexpr VettorEvaluateCountCheck::ParameterKeys kPartCountKeys{
    u"partcountvaluelimit", u"partcountupperlimit", u"partcountlowerlimit"};
constexpr VettorEvaluateCountCheck::ParameterKeys kVertexCountKeys{
    u"vertexcountvaluelimit", u"vertexcountupperlimit", u"vertexcountlowerlimit"};

const VettorCheckRegistration<VettorEvaluatePartCountCheck> kPartCountRegistration{
    {qeltVettorPartCount}};
const VettorCheckRegistration<VettorEvaluateVertexCountCheck> kVertexCountRegistration{
    {qeltVettorVertexCount}};

}  // namespace

// With bounds 2 and 5, goal 6 is met by 2 and 5 themselves, goal 7 only by 3 and 4, goal 8 first
// by 1 and 6, and goal 9 by 2 and 5 again. If the lower bound exceeds the upper, goals 6 and 7
// match no count and goals 8 and 9 match every count.
bool CountMeetsGoal(int32_t count, const VettorCountRuleParameters& rule) {
  const int32_t limit = rule.valueLimit, lower = rule.lowerLimit, upper = rule.upperLimit;
  switch (rule.goal) {
    case 0:
      return count < limit;
    case 1:
      return count <= limit;
    case 2:
      return count > limit;
    case 3:
      return count >= limit;
    case 4:
      return count == limit;
    case 5:
      return count != limit;
    case 6:
      return lower <= count && count <= upper;
    case 7:
      return lower < count && count < upper;
    case 8:
      return count < lower || count > upper;
    case 9:
      return count <= lower || count >= upper;
    // A record left at goal -1 ends here too, so its rule passes the features it applies to.
    default:
      return false;
  }
}

VettorCountRuleParameters VettorEvaluateCountCheck::ReadParameters(IGPAttributeRule* rule,
                                                                   const ParameterKeys& keys) {
  VettorCountRuleParameters record;
  record.info = GetRuleInfo(rule);
  record.goal = VettorEvaluation::ReadGoal(rule);
  using VettorEvaluation::ParameterText;
  using VettorEvaluation::StrictInt32;
  record.valueLimit = StrictInt32(ParameterText(rule, keys.valueLimit));
  record.upperLimit = StrictInt32(ParameterText(rule, keys.upperLimit));
  record.lowerLimit = StrictInt32(ParameterText(rule, keys.lowerLimit));
  return record;
}

void VettorEvaluateCountCheck::BeginDataset() {
  records_.clear();
  // The lookup uses find so that a dataset without rules gains no empty entry in the map;
  // reserving only spares reallocations.
  if (const auto found = rules_.find(DatasetName()); found != rules_.end()) {
    records_.reserve(found->second.size());
  }
}

void VettorEvaluateCountCheck::KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) {
  records_.push_back(ReadParameters(rule, keys_));
}

HRESULT VettorEvaluateCountCheck::TestFeature(VettorFeature& feature,
                                              const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  if (!geometry) return E_FAIL;  // nothing to count
  // The low 32 bits, as the goal test compares signed 32-bit counts.
  const auto count = static_cast<int32_t>(Count(*geometry));
  for (const VettorCountRuleParameters& record : records_) {
    // A rule that does not apply to the feature gets neither a pass nor a failure.
    if (!ruleIds.contains(record.info.ruleId)) continue;
    if (CountMeetsGoal(count, record)) {
      // For goal 2 with limit 1, a count of 3 lands here. A failed write returns at once, leaving
      // the remaining rules unrecorded for this feature.
      RETURN_IF_FAILED(RecordFailure(feature, record.info, geometry));
    } else {
      RecordPassed(feature, record.info);
    }
  }
  return S_OK;
}

VettorEvaluatePartCountCheck::VettorEvaluatePartCountCheck()
    : VettorEvaluateCountCheck(kPartCountKeys) {}

// Being static, this has no keys_ to read, so it names the same key set that the constructor hands
// to the base.
VettorCountRuleParameters VettorEvaluatePartCountCheck::ReadRuleParameters(IGPAttributeRule* rule) {
  return ReadParameters(rule, kPartCountKeys);
}

const char16_t* VettorEvaluatePartCountCheck::FailureText() const {
  return u"Failed Executing Part Count Checks for Feature Class %s.";
}

const char16_t* VettorEvaluatePartCountCheck::ClosingText() const {
  return u"Evaluate Part Count Checks Executed.";
}

int64_t VettorEvaluatePartCountCheck::Count(const Frondel::Geometry& geometry) const {
  return Frondel::Polygon_utils::query_single_part_count(geometry);
}

VettorEvaluateVertexCountCheck::VettorEvaluateVertexCountCheck()
    : VettorEvaluateCountCheck(kVertexCountKeys) {}

VettorCountRuleParameters VettorEvaluateVertexCountCheck::ReadRuleParameters(
    IGPAttributeRule* rule) {
  return ReadParameters(rule, kVertexCountKeys);
}

const char16_t* VettorEvaluateVertexCountCheck::FailureText() const {
  return u"Failed Executing Vertex Count Checks for Feature Class %s.";
}

const char16_t* VettorEvaluateVertexCountCheck::ClosingText() const {
  return u"Evaluate Vertex Count Checks Executed.";
}

int64_t VettorEvaluateVertexCountCheck::Count(const Frondel::Geometry& geometry) const {
  return geometry.vertex_count();
}

}  // namespace morvath
