/*
 * Compares lengths, perimeters and areas with a rule's limits, where meeting the evaluation goal
 * is the error, not the pass. The base class collects rules and converts their limits through
 * `ReadParameters` once the features' spatial reference is known. Each `TestFeature` then measures
 * the whole shape, its parts or its segments, and builds an error geometry from what met the goal.
 * That geometry doubles as the verdict: null means that the rule passed.
 */
#include "morvath/quality/checks/measure_checks.h"

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/frondel/algorithms/polygon_utils.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/evaluation_goals.h"
#include "morvath/quality/utilities/units.h"

namespace morvath {
namespace {

using VettorEvaluation::ParameterText;

const VettorCheckRegistration<VettorEvaluatePolylineLengthCheck> kPolylineLengthRegistration{
    {qeltVettorPolylineLength}};
const VettorCheckRegistration<VettorEvaluatePolygonPerimeterAreaCheck> kPerimeterAreaRegistration{
    {qeltVettorPolygonPerimeterArea}};

// Throwing, instead of falling back to 0, keeps a rule with an unreadable limit from being tested
// against a number that it does not state.
double Limit(IGPAttributeRule* rule, TextView key) {
  const auto value = VettorUtilities::StringToDouble(ParameterText(rule, key));
  if (!value) throw VettorCheckException("a limit is no number");
  return *value;
}

// True means that the measured value is an error. The limits must be in the unit of the value,
// which `ReadParameters` sees to, and in the order value, lower, upper.
bool MeetsGoal(double value, const VettorMeasureRuleParameters& rule, double tolerance) {
  const double limits[] = {rule.valueLimit, rule.lowerLimit, rule.upperLimit};
  return VettorUtilities::ValueMeetsEvaluationGoal(value, limits, rule.goal, tolerance);
}

/// The 2D length of each segment with the vertex it starts at, in path and segment order.
struct SegmentLength {
  double length;
  // The index counts vertices over the whole geometry, not within a path, so the segment can be
  // found again without knowing its path.
  int32_t start;
};

// Paths with segments of 3 and 4, then 5, give segment lengths 3, 4, 5 and path lengths 7, 5.
// `pathLengths` may be null when only the segments matter.
std::vector<SegmentLength> MeasureSegments(const Frondel::Multi_path& paths,
                                           std::vector<double>* pathLengths) {
  std::vector<SegmentLength> segments;
  segments.reserve(static_cast<size_t>(paths.get_segment_count()));
  auto walk = paths.query_segment_iterator();
  while (walk.next_path()) {
    double pathLength = 0;
    while (walk.has_next_segment()) {
      const double length = walk.next_segment().calculate_length_2D();
      // The start index describes the segment that the walk returned last, so it has to be read
      // after `next_segment`.
      segments.push_back({length, walk.get_start_point_index()});
      pathLength += length;
    }
    // A path without segments still adds its 0, which keeps positions in this list equal to path
    // indexes.
    if (pathLengths) pathLengths->push_back(pathLength);
  }
  return segments;
}

/// Adds the segment that starts at the vertex as a path of its own: failing segments need not
/// touch, and chaining them would draw lines that the feature does not have.
void AddSegmentAt(Frondel::Smart_ptr<Frondel::Polyline>& target, const Frondel::Multi_path& paths,
                  int32_t start) {
  // The polyline is made at the first failing segment, so a target that is still null tells the
  // caller that none failed.
  if (!target) target = std::make_shared<Frondel::Polyline>();
  auto walk = paths.query_segment_iterator_at_vertex(start);
  target->add_segment(walk.next_segment(), true);
}

}  // namespace

void VettorEvaluateMeasureCheck::BeginDataset() {
  pending_.clear();
  records_.clear();
  reference_.reset();
}

void VettorEvaluateMeasureCheck::KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) {
  pending_.push_back(rule);
}

// Limits can't be converted before the features supply a reference, hence the wait until now. An
// absent reference or an unreadable rule throws, so tests run with `reference_` set.
void VettorEvaluateMeasureCheck::BeginFeatures(VettorFeatureCollection& features) {
  VettorFeatureCheck::BeginFeatures(features);
  reference_ = FrondelConverter::SpatialReferenceToSpatialReferenceX(spatialReference_.Get());
  if (!reference_) throw VettorCheckException("the features have no spatial reference");
  records_.reserve(pending_.size());
  for (IGPAttributeRule* rule : pending_) records_.push_back(ReadParameters(rule, reference_));
}

// Looks at all records of the dataset, not just those that apply to one feature. A feature may be
// measured needlessly, but no needed measurement is missed.
bool VettorEvaluateMeasureCheck::AnyRuleMeasures(VettorEvaluationGeometry kind) const {
  for (const auto& record : records_) {
    if (record.evaluationGeometry == kind) return true;
  }
  return false;
}

VettorMeasureRuleParameters VettorEvaluatePolylineLengthCheck::ReadParameters(
    IGPAttributeRule* rule, const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference) {
  static const std::unordered_map<String, VettorEvaluationGeometry> kNames{
      {u"polyline", VettorEvaluationGeometry::whole},
      {u"parts", VettorEvaluationGeometry::parts},
      {u"segments", VettorEvaluationGeometry::segments}};
  VettorMeasureRuleParameters record;
  record.info = GetRuleInfo(rule);
  const auto unit = VettorUtilities::GetLinearUnit(ParameterText(rule, u"unit"));
  // Each limit is read and converted whatever the goal is, so one that is no number rejects the
  // rule.
  const auto convert = [&](TextView key) {
    return VettorUtilities::ConvertToSpatialReferenceUnits(reference, unit, Limit(rule, key),
                                                           false);
  };
  record.upperLimit = convert(u"polylineevaluationupperlimit");
  record.lowerLimit = convert(u"polylineevaluationlowerlimit");
  record.valueLimit = convert(u"polylineevaluationvaluelimit");
  record.goal = VettorEvaluation::ReadGoal(rule);
  // The match is exact, including case. A name outside the table leaves the evaluation geometry at
  // its default.
  const auto name = kNames.find(ParameterText(rule, u"polylineevaluationgeometry"));
  if (name != kNames.end()) record.evaluationGeometry = name->second;
  return record;
}

const char16_t* VettorEvaluatePolylineLengthCheck::FailureText() const {
  return u"Failed Executing Polyline Length Checks for Feature Class %s.";
}

const char16_t* VettorEvaluatePolylineLengthCheck::ClosingText() const {
  return u"Evaluate Polyline Length Checks Executed.";
}

HRESULT VettorEvaluatePolylineLengthCheck::TestFeature(VettorFeature& feature,
                                                       const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  if (!geometry || !Frondel::is_multi_path(geometry->get_geometry_type())) return E_FAIL;
  const auto& paths = dynamic_cast<const Frondel::Multi_path&>(*geometry);
  std::vector<double> pathLengths;
  std::vector<SegmentLength> segments;
  // One walk yields both lists, and it is skipped when the rules only measure whole lines.
  if (AnyRuleMeasures(VettorEvaluationGeometry::parts) ||
      AnyRuleMeasures(VettorEvaluationGeometry::segments)) {
    segments = MeasureSegments(paths, &pathLengths);
  }
  constexpr double kTolerance = 0;
  for (const VettorMeasureRuleParameters& record : records_) {
    if (!ruleIds.contains(record.info.ruleId)) continue;
    Frondel::Smart_ptr<Frondel::Geometry> error;
    switch (record.evaluationGeometry) {
      case VettorEvaluationGeometry::whole:
        // The error shares the feature's own geometry; nothing is copied.
        if (MeetsGoal(paths.calculate_length_2D(), record, kTolerance)) error = geometry;
        break;
      case VettorEvaluationGeometry::parts: {
        Frondel::Smart_ptr<Frondel::Polyline> failing;
        // The position in `pathLengths` is also the path's index in the feature. With lengths 7
        // and 5, if only 5 meets the goal, path 1 alone is added.
        for (size_t path = 0; path < pathLengths.size(); ++path) {
          if (!MeetsGoal(pathLengths[path], record, kTolerance)) continue;
          if (!failing) failing = std::make_shared<Frondel::Polyline>();
          failing->add_path(paths, static_cast<int32_t>(path), false);
        }
        error = failing;
        break;
      }
      case VettorEvaluationGeometry::segments: {
        Frondel::Smart_ptr<Frondel::Polyline> failing;
        for (const SegmentLength& segment : segments) {
          if (MeetsGoal(segment.length, record, kTolerance)) {
            AddSegmentAt(failing, paths, segment.start);
          }
        }
        error = failing;
        break;
      }
      case VettorEvaluationGeometry::none:
        break;
    }
    // A rule that measured nothing, or whose values all missed the goal, arrives here with a null
    // error and counts as passed.
    if (error) {
      RETURN_IF_FAILED(RecordFailure(feature, record.info, error));
    } else {
      RecordPassed(feature, record.info);
    }
  }
  return S_OK;
}

VettorMeasureRuleParameters VettorEvaluatePolygonPerimeterAreaCheck::ReadParameters(
    IGPAttributeRule* rule, const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference) {
  VettorMeasureRuleParameters record;
  record.info = GetRuleInfo(rule);
  // Only the exact text "evaluatearea" selects areas; other text means lengths, which for a
  // polygon is the perimeter.
  record.area = ParameterText(rule, u"polygonevaluationtype") == u"evaluatearea";
  const String geometry = ParameterText(rule, u"polygonevaluationgeometry");
  // Text other than "polygon" or "parts" ends up as segments, whereas the polyline check keeps the
  // default for a name it does not know.
  record.evaluationGeometry = geometry == u"polygon" ? VettorEvaluationGeometry::whole
                              : geometry == u"parts" ? VettorEvaluationGeometry::parts
                                                     : VettorEvaluationGeometry::segments;
  const double upper = Limit(rule, u"polygonevaluationupperlimit");
  const double lower = Limit(rule, u"polygonevaluationlowerlimit");
  const double value = Limit(rule, u"polygonevaluationvaluelimit");
  record.goal = VettorEvaluation::ReadGoal(rule);
  const auto unit = VettorUtilities::GetLinearUnit(ParameterText(rule, u"unit"));
  const auto areaUnit = VettorUtilities::GetAreaUnit(ParameterText(rule, u"areaunit"));
  // `record.area` must be settled before this runs, because it decides both the unit parameter and
  // the kind of conversion. Areas scale by the square: 2 square kilometres are 2,000,000 square
  // metres, not 2,000.
  const auto convert = [&](double limit) {
    return record.area
               ? VettorUtilities::ConvertToSpatialReferenceAreaUnits(reference, areaUnit, limit)
               : VettorUtilities::ConvertToSpatialReferenceUnits(reference, unit, limit, false);
  };
  record.upperLimit = convert(upper);
  record.lowerLimit = convert(lower);
  record.valueLimit = convert(value);
  return record;
}

const char16_t* VettorEvaluatePolygonPerimeterAreaCheck::FailureText() const {
  return u"Failed Executing Polygon Perimeter And Area Checks for Feature Class %s.";
}

const char16_t* VettorEvaluatePolygonPerimeterAreaCheck::ClosingText() const {
  return u"Evaluate Polygon Perimeter Area Checks Executed.";
}

HRESULT VettorEvaluatePolygonPerimeterAreaCheck::TestFeature(
    VettorFeature& feature, const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  const auto* polygon = dynamic_cast<const Frondel::Polygon*>(geometry.get());
  // The cast of a null pointer is null, so a missing shape and a shape that is no polygon both end
  // here.
  if (!polygon) return E_FAIL;  // nothing here to measure as an area
  // Only rules that apply to this feature count, so splitting and walking are skipped when none of
  // them needs the result.
  bool needParts = false, needSegments = false;
  for (const auto& record : records_) {
    if (!ruleIds.contains(record.info.ruleId)) continue;
    needParts |= record.evaluationGeometry == VettorEvaluationGeometry::parts;
    needSegments |= record.evaluationGeometry == VettorEvaluationGeometry::segments;
  }
  std::vector<SegmentLength> segments;
  if (needSegments) segments = MeasureSegments(*polygon, nullptr);
  std::vector<Frondel::Smart_ptr<Frondel::Geometry>> parts;
  // Splitting keeps a hole with the ring around it. A 10 by 10 square with a 2 by 2 hole is one
  // part with area 96 and perimeter 48, where a walk by path would see two rings.
  if (needParts) parts = Frondel::Operator_multi_part_to_single_part::local()->execute(*polygon);

  // Here the goal is tested with the reference's XY tolerance, unlike the polyline check, which
  // passes 0.
  const double tolerance = Frondel::xy_tolerance_of(reference_.get());
  for (const VettorMeasureRuleParameters& record : records_) {
    if (!ruleIds.contains(record.info.ruleId)) continue;
    Frondel::Smart_ptr<Frondel::Geometry> error;
    switch (record.evaluationGeometry) {
      case VettorEvaluationGeometry::whole: {
        const double value =
            record.area ? polygon->calculate_area_2D() : polygon->calculate_length_2D();
        // The error gets a copy, so it is independent of the feature's own polygon.
        if (MeetsGoal(value, record, tolerance)) error = polygon->clone();
        break;
      }
      case VettorEvaluationGeometry::parts: {
        Frondel::Smart_ptr<Frondel::Polygon> failing;
        for (const auto& part : parts) {
          const auto* area = dynamic_cast<const Frondel::Multi_path*>(part.get());
          if (!area) continue;
          const double value =
              record.area ? area->calculate_area_2D() : area->calculate_length_2D();
          if (!MeetsGoal(value, record, tolerance)) continue;
          // Failing parts gather in one polygon, so the feature gets a single error per rule
          // however many parts fail.
          if (!failing) failing = std::make_shared<Frondel::Polygon>();
          failing->add(*area, false);
        }
        error = failing;
        break;
      }
      case VettorEvaluationGeometry::segments: {
        // Single edges enclose no area, so failing segments of a polygon are reported as a
        // polyline.
        Frondel::Smart_ptr<Frondel::Polyline> failing;
        for (const SegmentLength& segment : segments) {
          if (MeetsGoal(segment.length, record, tolerance)) {
            AddSegmentAt(failing, *polygon, segment.start);
          }
        }
        error = failing;
        break;
      }
      case VettorEvaluationGeometry::none:
        break;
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
