/*
 * Tests whether the paths of a feature's geometry return to their start, for two rule types served
 * by one check. AddRule collects the display names of the types in use and rebuilds the failure
 * and closing texts from them. TestFeature then records a pass or a failure for each applicable
 * rule. One type compares the geometry's state with the rule's search goal, in x and y only, and
 * reports the whole geometry; the other compares z as well and reports the gaps as line segments.
 */
#include "morvath/quality/checks/closes_on_self_check.h"

#include <cmath>

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorPolylineOrPathClosesOnSelfCheck> kRegistration{
    {qeltVettorPolylineClosesOnSelf, qeltVettorUnclosedPolygon}};

/// Equal, or both not a number: a path without z closes when it meets itself in the plane.
bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool ClosesOnItself(const Frondel::Multi_path& paths, int32_t path) {
  if (paths.is_closed_path(path)) return true;
  // An empty path has no vertices to compare, so it must leave here. A path of one vertex counts
  // as closed, its first and last vertex being the same.
  if (paths.get_path_size(path) < 1) return false;
  const auto first = paths.get_vertex(paths.get_path_start(path)).xy;
  // The path end is one past the last vertex, hence the - 1. The coordinates are compared exactly,
  // without a tolerance.
  const auto last = paths.get_vertex(paths.get_path_end(path) - 1).xy;
  return first.x == last.x && first.y == last.y;
}

}  // namespace

bool VettorPolylineOrPathClosesOnSelfCheck::AddRule(const String& datasetName,
                                                    IGPAttributeRule* rule) {
  if (!rule || datasetName.empty()) return false;
  AddDisplayName(ReadRuleParameters(rule).ruleType);
  return VettorFeatureCheck::AddRule(datasetName, rule);
}

void VettorPolylineOrPathClosesOnSelfCheck::AddDisplayName(int32_t ruleType) {
  const char16_t* name = ruleType == qeltVettorPolylineClosesOnSelf
                             ? u"Polyline Or Path Close On Self"
                         : ruleType == qeltVettorUnclosedPolygon ? u"Unclosed Polygon"
                                                                 : nullptr;
  // Neither name is part of the other, so the substring search adds each at most once, however
  // many rules of its type arrive.
  if (!name || displayNames_.find(name) != String::npos) return;
  if (!displayNames_.empty()) displayNames_ += u", ";
  displayNames_ += name;
  BuildTexts();
}

void VettorPolylineOrPathClosesOnSelfCheck::BuildTexts() {
  // The dataset's name takes the place of "%s"; a "%" of the names would be read as a placeholder.
  failureText_ =
      Format(u"Error executing one or more of the following checks (%s) for : ", displayNames_);
  String escaped;
  for (const char16_t unit : failureText_) {
    escaped += unit;
    if (unit == u'%') escaped += u'%';
  }
  // The tail is added after the doubling; otherwise its own "%" would be doubled as well and the
  // dataset's name would not be filled in.
  failureText_ = escaped + u"%s: Unknown Failure";
  closingText_ = Format(u"%s Checks Executed.", displayNames_);
}

VettorPolylineOrPathClosesOnSelfCheck::RuleParameters
VettorPolylineOrPathClosesOnSelfCheck::ReadRuleParameters(IGPAttributeRule* rule) {
  RuleParameters record;
  if (!rule) return record;
  const auto type = ToInt32(VettorUtilities::GetRuleParameter(rule, u"VettorRuleType"));
  // An absent value compares unequal to both types, so the dereferences below are reached only
  // when there is a number.
  if (type != qeltVettorPolylineClosesOnSelf && type != qeltVettorUnclosedPolygon) return record;
  record.info = GetRuleInfo(rule);
  record.ruleType = *type;
  if (*type == qeltVettorPolylineClosesOnSelf) {
    record.searchGoal = VettorEvaluation::ParameterText(rule, u"searchgoal");
  }
  return record;
}

// Unlike ClosesOnItself, this compares z too: a path from (0, 0, 5) to (0, 0, 7) that is not
// marked closed is open here but closes there.
bool VettorPolylineOrPathClosesOnSelfCheck::IsPathClosed(const Frondel::Multi_path& paths,
                                                         int32_t path) {
  if (paths.is_closed_path(path)) return true;
  if (paths.get_path_size(path) < 1) return false;
  const auto first = paths.get_xyz(paths.get_path_start(path));
  const auto last = paths.get_xyz(paths.get_path_end(path) - 1);
  return first.x == last.x && first.y == last.y && SameValue(first.z, last.z);
}

HRESULT VettorPolylineOrPathClosesOnSelfCheck::TestFeature(
    VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  if (!geometry) return E_FAIL;  // no paths to test
  const auto* paths = dynamic_cast<const Frondel::Multi_path*>(geometry.get());
  // A geometry without paths, such as a point, gets a count of 0 and skips both loops. It then
  // fails a search goal of "unclosed" and passes the unclosed polygon rule.
  const int32_t pathCount = paths ? paths->get_path_count() : 0;
  for (const RuleParameters& record : records_) {
    if (!ruleIds.contains(record.info.ruleId)) continue;
    Frondel::Smart_ptr<Frondel::Geometry> error;
    if (record.ruleType == qeltVettorPolylineClosesOnSelf) {
      bool anyCloses = false;
      for (int32_t path = 0; path < pathCount && !anyCloses; ++path) {
        anyCloses = ClosesOnItself(*paths, path);
      }
      // The search goal names the state to report as an error. One closing path among several is
      // enough for "closed", while "unclosed" matches only if no path closes. Any other goal text
      // matches neither, and the rule passes.
      if (CompareNoCase(record.searchGoal, anyCloses ? u"closed" : u"unclosed") == 0) {
        error = geometry;
      }
    } else if (record.ruleType == qeltVettorUnclosedPolygon) {
      Frondel::Smart_ptr<Frondel::Polyline> gaps;
      for (int32_t path = 0; path < pathCount; ++path) {
        if (IsPathClosed(*paths, path) || paths->get_path_size(path) < 1) continue;
        // The polyline is made at the first gap only, so a null one means that the rule passed. It
        // takes over the vertex description of the source before any vertex is added.
        if (!gaps) {
          gaps = std::make_shared<Frondel::Polyline>();
          gaps->set_description(paths->get_description());
        }
        // Each open path adds one segment from its first vertex to its last: (0, 0), (4, 0), (4,
        // 3) gives the gap from (0, 0) to (4, 3).
        gaps->start_path(paths->get_vertex(paths->get_path_start(path)));
        gaps->line_to(paths->get_vertex(paths->get_path_end(path) - 1));
      }
      error = gaps;
    } else {
      // A record of another type is neither passed nor failed.
      continue;
    }
    if (error) {
      RETURN_IF_FAILED(RecordFailure(feature, record.info, error));
    } else {
      RecordPassed(feature, record.info);
    }
  }
  return S_OK;
}

}  // namespace morvath
