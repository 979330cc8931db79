/*
 * Reports features that contain curve segments and uses those segments as the error shape. The
 * curves are extracted and converted once per feature, before its rules are looked at, because the
 * outcome is the same for each of them.
 */
#include "morvath/quality/checks/non_linear_segment_check.h"

#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/engine/check_factory.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorNonLinearSegmentCheck> kRegistration{
    {qeltVettorNonLinearSegment}};

}  // namespace

Frondel::Smart_ptr<Frondel::Geometry> VettorNonLinearSegmentCheck::CurveSegments(
    const Frondel::Geometry& geometry) {
  const auto* paths = dynamic_cast<const Frondel::Multi_path*>(&geometry);
  // Geometry without paths, or with straight segments only, yields a null pointer, which
  // TestFeature takes as a pass.
  if (!paths || !paths->has_non_linear_segments()) return nullptr;
  Frondel::Smart_ptr<Frondel::Polyline> curves;
  auto segments = paths->query_segment_iterator();
  while (segments.next_path()) {
    while (segments.has_next_segment()) {
      const Frondel::Segment segment = segments.next_segment();
      if (!segment.is_curve()) continue;
      // Created at the first curve, so that a non-null result has at least one segment.
      if (!curves) curves = std::make_shared<Frondel::Polyline>();
      // The flag starts a new path for each segment; without it, curves that lie apart would be
      // joined into one path.
      curves->add_segment(segment, true);
    }
  }
  return curves;
}

const char16_t* VettorNonLinearSegmentCheck::FailureText() const {
  return u"Failed Executing Non-Linear Checks for Feature Class %s.";
}

const char16_t* VettorNonLinearSegmentCheck::ClosingText() const {
  return u"Non-Linear Segment Checks Executed";
}

HRESULT VettorNonLinearSegmentCheck::TestFeature(VettorFeature& feature,
                                                 const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  if (!geometry) return E_FAIL;  // a shape that can't be tested
  const auto curves = CurveSegments(*geometry);
  IGeometryPtr errorGeometry;
  // A failed conversion returns before any rule of the feature is recorded.
  if (curves) RETURN_IF_FAILED(ConvertErrorGeometry(curves, errorGeometry));
  for (const VettorCheckRuleInfo& rule : kept_) {
    if (!ruleIds.contains(rule.ruleId)) continue;
    if (curves) {
      RETURN_IF_FAILED(RecordConvertedFailure(feature, rule, errorGeometry));
    } else {
      RecordPassed(feature, rule);
    }
  }
  return S_OK;
}

}  // namespace morvath
