/*
 * Walks the segments of each path and measures the angle wherever two straight segments meet.
 * TestFeature gathers the rules that apply, runs the walk once for all of them, and records
 * results only when the walk is over, so each rule yields one pass or one failure per feature.
 * TestTurn sits between the two: it gets an angle from TurnAngle and adds the segment pair to the
 * shape of every rule whose limit covers it. The tolerances that decide whether segments meet are
 * set in BeginFeatures, which must therefore run before features are tested.
 */
#include "morvath/quality/checks/cutbacks_check.h"

#include <cmath>
#include <numbers>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/decimal_parameters.h"

namespace morvath {
namespace {

const VettorCheckRegistration<VettorCutbacksCheck> kRegistration{{qeltVettorCutbacks}};

}  // namespace

/// A rule that applies to the feature being tested, with what the walk found for it.
struct VettorCutbacksCheck::Applicable {
  // Points into records_, which must not grow or be cleared while a feature is being tested.
  const VettorCutbackRule* rule;
  // Stays null until the first cutback, and null at the end of the walk is what marks the rule as
  // passed.
  Frondel::Smart_ptr<Frondel::Polyline> cutbacks;
};

std::optional<double> VettorCutbacksCheck::TurnAngle(const Frondel::Segment& a,
                                                     const Frondel::Segment& b, double xyTolerance,
                                                     double zTolerance) {
  const Frondel::Point_3D aStart = a.get_start_xyz(), aEnd = a.get_end_xyz();
  const Frondel::Point_3D bStart = b.get_start_xyz(), bEnd = b.get_end_xyz();
  const auto same = [&](const Frondel::Point_3D& p, const Frondel::Point_3D& q) {
    return Frondel::Point_3D::is_equal(p, q, xyTolerance, zTolerance);
  };
  // The shared vertex, the other end of a, the other end of b.
  const Frondel::Point_3D *vertex, *p, *q;
  // The order of the tests matters when the segments share both ends: the end of a against the
  // start of b wins, which is the vertex between them in walking order.
  if (same(aEnd, bStart)) {
    vertex = &aEnd, p = &aStart, q = &bEnd;
  } else if (same(aEnd, bEnd)) {
    vertex = &aEnd, p = &aStart, q = &bStart;
  } else if (same(aStart, bStart)) {
    vertex = &aStart, p = &aEnd, q = &bEnd;
  } else if (same(aStart, bEnd)) {
    vertex = &aStart, p = &aEnd, q = &bStart;
  } else {
    return std::nullopt;
  }
  const double ux = p->x - vertex->x, uy = p->y - vertex->y;
  const double wx = q->x - vertex->x, wy = q->y - vertex->y;
  // Both vectors point away from the shared vertex, so atan2 of cross and dot product gives the
  // enclosed angle, and abs drops the turning side. With u = (-1, 0) and w = (0, 1) the cross
  // product is -1 and the dot product 0, which gives 90 degrees.
  return 180 / std::numbers::pi * std::abs(std::atan2(ux * wy - wx * uy, wx * ux + uy * wy));
}

const char16_t* VettorCutbacksCheck::FailureText() const {
  return u"Failed Executing Cutback Checks for Feature Class %s.";
}

const char16_t* VettorCutbacksCheck::ClosingText() const { return u"Cutback Checks Executed."; }

void VettorCutbacksCheck::KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo& info) {
  const auto angle =
      VettorUtilities::StringToDouble(VettorEvaluation::ParameterText(rule, u"minimumangle"));
  if (!angle) throw VettorCheckException("the minimum angle is no number");
  records_.push_back({info, *angle});
}

void VettorCutbacksCheck::BeginFeatures(VettorFeatureCollection& features) {
  // The base runs first, and spatialReference_ is read only after it. Without a converted
  // reference both tolerances are 0.
  VettorFeatureCheck::BeginFeatures(features);
  const auto reference =
      FrondelConverter::SpatialReferenceToSpatialReferenceX(spatialReference_.Get());
  xyTolerance_ = reference ? reference->get_tolerance(Frondel::Semantics::position) : 0;
  zTolerance_ = reference ? reference->get_tolerance(Frondel::Semantics::z) : 0;
}

void VettorCutbacksCheck::TestTurn(const Frondel::Segment& a, const Frondel::Segment& b,
                                   std::vector<Applicable>& rules) const {
  const auto angle = TurnAngle(a, b, xyTolerance_, zTolerance_);
  // Segments that share no vertex have no turn to judge, so no rule is touched.
  if (!angle) return;
  for (Applicable& applicable : rules) {
    // The limit is inclusive: a rule of 30 degrees reports a turn of exactly 30.
    if (!(applicable.rule->minimumAngle >= *angle)) continue;  // NaN is no cutback
    if (!applicable.cutbacks) applicable.cutbacks = std::make_shared<Frondel::Polyline>();
    // The flag starts a new path for a, and b then continues it. Two cutbacks in a row both hold
    // the segment between them.
    applicable.cutbacks->add_segment(a, true);
    applicable.cutbacks->add_segment(b, false);
  }
}

HRESULT VettorCutbacksCheck::TestFeature(VettorFeature& feature,
                                         const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  if (!geometry) return E_FAIL;  // no shape to walk
  std::vector<Applicable> rules;
  for (const auto& record : records_) {
    if (ruleIds.contains(record.info.ruleId)) rules.push_back({&record, nullptr});
  }
  const bool polygon = geometry->get_geometry_type() == Frondel::Geometry_type::polygon;
  // A geometry that is not made of paths is not walked, so its rules are recorded as passed.
  if (const auto* paths = dynamic_cast<const Frondel::Multi_path*>(geometry.get())) {
    Frondel::Segment previous, current, first, last;
    auto segments = paths->query_segment_iterator();
    while (segments.next_path()) {
      // Each ring's closing vertex is tested, between its last and its first straight segment.
      bool haveFirst = false, haveLast = false;
      bool firstOfPath = true;
      while (segments.has_next_segment()) {
        Frondel::Segment segment = segments.next_segment();
        if (segment.is_curve()) {
          // A curve ends the turns: the next straight segment starts over without a test.
          firstOfPath = false;
          while (segments.has_next_segment()) {
            segment = segments.next_segment();
            if (!segment.is_curve()) {
              // The straight segment after the curve becomes current, so the next turn is measured
              // from it and not from the segment before the curve.
              current = segment;
              break;
            }
          }
          continue;
        }
        previous = current;
        current = segment;
        if (firstOfPath) {
          // Kept only when the path opens with a straight segment; after an opening curve
          // haveFirst stays false and the closing test is left out.
          first = segment;
          haveFirst = true;
          firstOfPath = false;
          continue;
        }
        if (polygon && segments.is_last_segment_in_path()) {
          last = segment;
          haveLast = true;
        }
        TestTurn(previous, current, rules);
      }
      // The last segment goes in first, so that its end meets the start of the first segment, as
      // for any other pair in the walk.
      if (polygon && haveFirst && haveLast) TestTurn(last, first, rules);
    }
  }
  for (const Applicable& applicable : rules) {
    if (!applicable.cutbacks) {
      RecordPassed(feature, applicable.rule->info);
    } else {
      RETURN_IF_FAILED(RecordFailure(feature, applicable.rule->info, applicable.cutbacks));
    }
  }
  return S_OK;
}

}  // namespace morvath
