/*
 * Tests whether the Z or M values of a feature keep one direction from first to last vertex, and
 * words each error by what was found. Rules are read into records_ as they are added, and the
 * tolerances are taken from the spatial reference before the first feature is tested. For a
 * feature, the trend between its two end vertices is judged first; then one walk over consecutive
 * vertices serves the applicable rules together and compares each step with that trend. Both
 * stages collect Findings per rule, and the message tables turn these into a text and an error
 * number when the results are recorded.
 */
#include "morvath/quality/checks/monotonicity_check.h"

#include <array>
#include <cmath>
#include <map>

#include "morvath/core/geometry/frondel_converter.h"
#include "morvath/model/enums/rule_types.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/frondel/multi_path.h"
#include "morvath/quality/checks/evaluation_parameters.h"
#include "morvath/quality/engine/check_factory.h"
#include "morvath/quality/utilities/decimal_parameters.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

// Registration happens through the construction of this static object, so nothing else in the file
// refers to it.
const VettorCheckRegistration<VettorMonotonicityCheck> kRegistration{{qeltVettorMonotonicity}};

using Findings = VettorMonotonicityCheck::Findings;

/// One row of the message table: the findings that must all be set, the message and its number.
struct MessageRow {
  // A false here means "not required", not "must be absent": Matches looks only at the flags that
  // are true.
  bool falling, rising, equal, noMeasure, nonMonotonic;
  Message message;
  int32_t errorNumber;
};

// The order matters, because GetErrorMessage takes the first row whose flags are all found. Rows
// with three flags come before those with two, and those before single ones. With falling and
// noMeasure found, the first row is passed over for want of nonMonotonic and the fourth gives 818;
// were the row for 812 placed earlier, the missing measures would go unmentioned. A new row must
// stand before every row whose flags are a subset of its own.
constexpr std::array kMRows{
    MessageRow{true,
               false,
               false,
               true,
               true,
               {3480,
                u"M-values are non-monotonic and M-values contain no measure (NaN) and From/To "
                u"M-values are decreasing."},
               821},
    MessageRow{false,
               true,
               false,
               true,
               true,
               {3479,
                u"M-values are non-monotonic and M-values contain no measure (NaN) and From/To "
                u"M-values are increasing."},
               820},
    MessageRow{false,
               false,
               true,
               true,
               true,
               {3478,
                u"M-values are non-monotonic and M-values contain no measure (NaN) and From/To "
                u"M-values are equal."},
               819},
    MessageRow{true,
               false,
               false,
               true,
               false,
               {3477, u"M-values contain no measure (NaN) and From/To M-values are decreasing."},
               818},
    MessageRow{false,
               true,
               false,
               true,
               false,
               {3476, u"M-values contain no measure (NaN) and From/To M-values are increasing."},
               817},
    MessageRow{false,
               false,
               true,
               true,
               false,
               {3475, u"M-values contain no measure (NaN) and From/To M-values are equal."},
               816},
    MessageRow{true,
               false,
               false,
               false,
               true,
               {3474, u"M-values are non-monotonic and From/To M-values are decreasing."},
               815},
    MessageRow{false,
               true,
               false,
               false,
               true,
               {3473, u"M-values are non-monotonic and From/To M-values are increasing."},
               814},
    MessageRow{false,
               false,
               true,
               false,
               true,
               {3472, u"M-values are non-monotonic and From/To M-values are equal."},
               813},
    MessageRow{true, false, false, false, false, {3471, u"From/To M-values are decreasing."}, 812},
    MessageRow{false, true, false, false, false, {3470, u"From/To M-values are increasing."}, 811},
    MessageRow{false, false, true, false, false, {3469, u"From/To M-values are equal."}, 810},
    MessageRow{false,
               false,
               false,
               true,
               true,
               {3468, u"M-values are non-monotonic and contain no measure (NaN)."},
               809},
    MessageRow{
        false, false, false, true, false, {3467, u"M-values contain no measure (NaN)."}, 808},
    MessageRow{false, false, false, false, true, {3466, u"M-values are non-monotonic."}, 807},
};

// Ordered like the M rows, most flags first. No row asks for noMeasure, since TestFeature sets
// that finding for M rules only.
constexpr std::array kZRows{
    MessageRow{true,
               false,
               false,
               false,
               true,
               {3465, u"Z-values are non-monotonic and From/To Z-values are decreasing."},
               806},
    MessageRow{false,
               true,
               false,
               false,
               true,
               {3464, u"Z-values are non-monotonic and From/To Z-values are increasing."},
               805},
    MessageRow{false,
               false,
               true,
               false,
               true,
               {3463, u"Z-values are non-monotonic and From/To Z-values are equal."},
               804},
    MessageRow{true, false, false, false, false, {3462, u"From/To Z-values are decreasing."}, 803},
    MessageRow{false, true, false, false, false, {3461, u"From/To Z-values are increasing."}, 802},
    MessageRow{false, false, true, false, false, {3460, u"From/To Z-values are equal."}, 801},
    MessageRow{false, false, false, false, true, {3459, u"Z-values are non-monotonic."}, 800},
};

// Joins the messages of both tables at compile time. The index runs on from the first loop into
// the second, and the array is sized from the tables, so a row added to either is registered
// without a change here.
constexpr auto kMessages = [] {
  std::array<Message, kMRows.size() + kZRows.size()> messages{};
  size_t i = 0;
  for (const MessageRow& row : kMRows) messages[i++] = row.message;
  for (const MessageRow& row : kZRows) messages[i++] = row.message;
  return messages;
}();
// The variable exists so that the registration runs during static initialization. kMessages is
// constexpr and therefore complete by then.
const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

constexpr char16_t kUnrecognized[] = u"Unrecognized combination";

// For each flag, the row either does not need it or it was found. Findings beyond the row's own do
// not prevent a match, which is why the order of the tables decides.
bool Matches(const MessageRow& row, const Findings& found) {
  return (!row.falling || found.falling) && (!row.rising || found.rising) &&
         (!row.equal || found.equal) && (!row.noMeasure || found.noMeasure) &&
         (!row.nonMonotonic || found.nonMonotonic);
}

enum class Trend { level, rising, falling, undefined };

/// The trend from a to b. A step between consecutive vertices is level only strictly within the
/// tolerance; the From/To trend also at its edge.
Trend TrendOf(double a, double b, double tolerance, bool strict) {
  // The difference is first minus second, so a negative one means that the values rise. With a
  // tolerance of 0.5, going from 2.0 to 2.5 gives -0.5: rising as a step, because 0.5 is not less
  // than 0.5, but level as a From/To trend. With a tolerance of 0, two equal values are level only
  // in the From/To test; as a step they come out undefined.
  const double d = a - b;
  if (strict ? std::abs(d) < tolerance : std::abs(d) <= tolerance) return Trend::level;
  if (d < 0) return Trend::rising;
  if (d > 0) return Trend::falling;
  return Trend::undefined;  // no number, or no difference where no tolerance allows one
}

/// The vertices of a geometry in order across its parts, and where each part ends.
struct Vertices {
  // At most one of the two pointers is used, and many takes precedence. Both are null for a
  // missing shape or another kind of geometry, and Count is then 0.
  const Frondel::Multi_vertex_geometry* many = nullptr;
  const Frondel::Point* one = nullptr;

  int32_t Count() const { return many ? many->get_point_count() : one ? one->vertex_count() : 0; }
  // Needs an index below Count(): with both pointers null there is no vertex to read. A point
  // gives its single vertex whatever the index.
  Frondel::Vertex At(int32_t i) const { return many ? many->get_vertex(i) : one->vertex(); }
};

/// The ends of the parts met so far, by x, so that a start is matched against those near it only.
class PartEnds {
 public:
  explicit PartEnds(double tolerance) : tolerance_(tolerance) {}
  void Add(const Frondel::Point_2D& end) { byX_.emplace(end.x, end.y); }
  bool Holds(const Frondel::Point_2D& point) const {
    // The x range is only a filter; the distance decides. For a point at x = 10 and a tolerance of
    // 0.5, the ends with x from 9.5 to 10.5 are looked at, and one of them counts if it lies no
    // farther than 0.5 away in the plane.
    const auto last = byX_.upper_bound(point.x + tolerance_);
    for (auto at = byX_.lower_bound(point.x - tolerance_); at != last; ++at) {
      if (Frondel::Point_2D::distance({at->first, at->second}, point) <= tolerance_) return true;
    }
    return false;
  }

 private:
  double tolerance_;
  // A multimap from x to y, because several parts may end at the same x with different y values
  // and each of these ends must be kept.
  std::multimap<double, double> byX_;
};

bool Flag(IGPAttributeRule* rule, TextView key) {
  return VettorUtilities::GetRuleParameter(rule, key).AsBool(false);
}

// Turns several settings into one StepHandling; the first test that applies wins. The later
// settings matter only to a rule that judges steps, ignores duplicate measures and is for a route,
// so a malformed calibration offset raises its exception for such a rule alone.
int32_t ReadStepHandling(IGPAttributeRule* rule) {
  using VettorEvaluation::ParameterText;
  using Step = VettorMonotonicityCheck::StepHandling;
  if (!Flag(rule, u"nonmonotonicaserror")) return Step::kStepsNotJudged;
  if (!Flag(rule, u"ignoreduplicatemeasure")) return Step::kLevelStepsAreErrors;
  if (!Flag(rule, u"islrsroute")) return Step::kLevelJoinsAccepted;
  if (const String offset = ParameterText(rule, u"calibrationoffset"); !offset.empty()) {
    const auto value = VettorUtilities::StringToDouble(offset);
    if (!value) throw VettorCheckException("a calibration offset is no number");
    // A positive offset settles the matter before the calibrating method is read: "0.5" gives
    // kLevelJoinsOnPartEndsAccepted under any method. Zero or a negative offset leaves the choice
    // to the method.
    if (*value > 0.0) return Step::kLevelJoinsOnPartEndsAccepted;
  }
  // A parameter that is absent is told apart from one that holds some other text: the first
  // accepts level joins anywhere, the second falls through to the last return and accepts them on
  // part ends only.
  if (VettorUtilities::GetRuleParameter(rule, u"calibratingmethod").vt == VT_EMPTY) {
    return Step::kLevelJoinsAccepted;
  }
  const String method = ParameterText(rule, u"calibratingmethod");
  if (EqualsNoCase(method, u"qeltGapCalibrationTypeSteppingIncrement") ||
      EqualsNoCase(method, u"qeltGapCalibrationTypeAddingIncrement")) {
    return Step::kLevelJoinsAccepted;
  }
  return Step::kLevelJoinsOnPartEndsAccepted;
}

}  // namespace

VettorMonotonicityCheck::RuleParameters VettorMonotonicityCheck::ReadRuleParameters(
    IGPAttributeRule* rule) {
  using VettorEvaluation::ParameterText;
  RuleParameters record;
  record.info = GetRuleInfo(rule);
  const String kind = ParameterText(rule, u"monotonicityevaluationtype");
  // Any other text gives kNoValues. TestFeature then judges neither the ends nor the steps for the
  // rule, so the features it applies to are recorded as passed.
  record.valueKind = kind == u"evaluatez" ? kZValues : kind == u"evaluatem" ? kMValues : kNoValues;
  const String direction = ParameterText(rule, u"monotonicitydirection");
  record.direction = direction == u"decreasingvalueaserror"   ? kFallingIsError
                     : direction == u"increasingvalueaserror" ? kRisingIsError
                                                              : kNoDirectionIsError;
  // Concerns the first and last vertex only. Level steps in between are governed by stepHandling
  // and reported as non-monotonic.
  record.levelIsError = Flag(rule, u"levelvaluesaserror");
  record.stepHandling = ReadStepHandling(rule);
  return record;
}

std::pair<String, int32_t> VettorMonotonicityCheck::GetErrorMessage(int32_t valueKind,
                                                                    const Findings& findings) {
  // Stays empty for kNoValues, so the loop is skipped and the fallback below is returned.
  std::span<const MessageRow> rows;
  if (valueKind == kMValues) rows = kMRows;
  if (valueKind == kZValues) rows = kZRows;
  for (const MessageRow& row : rows) {
    if (!Matches(row, findings)) continue;
    BString text;
    VettorUtilities::LoadStringResource(static_cast<uint32_t>(row.message.id), &text);
    return {String(text.View()), row.errorNumber};
  }
  // Not reached for a rule failed by TestFeature: it sets at least one finding with each failure,
  // and each finding it can set for a value kind has a single-flag row in that kind's table.
  return {kUnrecognized, -1};
}

const char16_t* VettorMonotonicityCheck::FailureText() const {
  return u"Failed Executing Monotonicity Checks for Feature Class %s.";
}

const char16_t* VettorMonotonicityCheck::ClosingText() const {
  return u"Monotonicity Checks Executed.";
}

void VettorMonotonicityCheck::KeepRule(IGPAttributeRule* rule, const VettorCheckRuleInfo&) {
  // The info passed in is not needed, because ReadRuleParameters obtains it from the rule itself.
  records_.push_back(ReadRuleParameters(rule));
}

void VettorMonotonicityCheck::BeginFeatures(VettorFeatureCollection& features) {
  VettorFeatureCheck::BeginFeatures(features);
  const auto reference =
      FrondelConverter::SpatialReferenceToSpatialReferenceX(spatialReference_.Get());
  // Without a spatial reference the tolerances are 0. Ends are then level only when exactly equal,
  // and no step is level, so a repeated value counts as a break in the direction.
  xyTolerance_ = reference ? reference->get_tolerance(Frondel::Semantics::position) : 0.0;
  zTolerance_ = reference ? reference->get_tolerance(Frondel::Semantics::z) : 0.0;
  mTolerance_ = reference ? reference->get_tolerance(Frondel::Semantics::m) : 0.0;
}

HRESULT VettorMonotonicityCheck::TestFeature(VettorFeature& feature,
                                             const std::unordered_set<int32_t>& ruleIds) {
  const auto geometry = feature.GetGeometry();
  Vertices vertices{dynamic_cast<const Frondel::Multi_vertex_geometry*>(geometry.get()),
                    dynamic_cast<const Frondel::Point*>(geometry.get())};
  const int32_t n = vertices.Count();
  if (n == 0) return E_FAIL;  // no shape, or no vertex to begin or end with
  const auto* paths = dynamic_cast<const Frondel::Multi_path*>(vertices.many);

  // The outcome of one rule for this feature. The record pointer leads into records_, which must
  // not change while the feature is tested.
  struct Applicable {
    const RuleParameters* record;
    Findings findings;
    bool passed = true;
  };
  std::vector<Applicable> applicable;
  bool walksSteps = false, tracksJoins = false;
  for (const RuleParameters& record : records_) {
    if (!ruleIds.contains(record.info.ruleId)) continue;
    applicable.push_back({&record, {}});
    walksSteps |= record.stepHandling != kStepsNotJudged;
    // Part ends matter only to M rules that may accept a level join; without such a rule the walk
    // leaves them uncollected.
    tracksJoins |=
        record.valueKind == kMValues && (record.stepHandling == kLevelJoinsAccepted ||
                                         record.stepHandling == kLevelJoinsOnPartEndsAccepted);
  }

  // With a single vertex both are the same one: its trend is level unless the value is no number,
  // and there are no steps to walk.
  const Frondel::Vertex first = vertices.At(0), last = vertices.At(n - 1);
  const Trend zTrend = TrendOf(first.z, last.z, zTolerance_, false);
  const Trend mTrend = TrendOf(first.m, last.m, mTolerance_, false);
  for (Applicable& rule : applicable) {
    const RuleParameters& record = *rule.record;
    if (record.valueKind == kNoValues) continue;
    // Equal ends are level even at a tolerance of 0, so undefined means here that the difference
    // is no number, as when either end has a NaN measure. Missing measures are then the rule's
    // only finding, since the walk skips it too.
    if (record.valueKind == kMValues && mTrend == Trend::undefined) {
      rule.passed = false;
      rule.findings.noMeasure = true;
      continue;
    }
    const Trend trend = record.valueKind == kMValues ? mTrend : zTrend;
    if (record.levelIsError && trend == Trend::level) {
      rule.passed = false;
      rule.findings.equal = true;
    }
    if (record.direction == kRisingIsError && trend == Trend::rising) {
      rule.passed = false;
      rule.findings.rising = true;
    }
    if (record.direction == kFallingIsError && trend == Trend::falling) {
      rule.passed = false;
      rule.findings.falling = true;
    }
  }

  if (walksSteps) {
    PartEnds partEnds(xyTolerance_);
    int32_t path = 0;
    Frondel::Vertex at = first;
    for (int32_t k = 0; k + 1 < n; ++k) {
      const Frondel::Vertex next = vertices.At(k + 1);
      bool join = false;
      if (tracksJoins && paths) {
        while (paths->get_path_end(path) <= k) ++path;
        // The path end is one past the path's last vertex. With paths of 3 and 4 vertices the ends
        // are 3 and 7: at k = 2 the step leads into the next path and is a join, and at k = 3 the
        // loop above has moved on to path 1. The last vertex of all is no join, as k stops before
        // it.
        join = paths->get_path_end(path) - 1 == k;
        // Added before the rules are judged, so that the next part may start on the end of the
        // part just finished as well as on an earlier one.
        if (join) partEnds.Add(at.xy);
      }
      for (Applicable& rule : applicable) {
        const RuleParameters& record = *rule.record;
        if (record.stepHandling == kStepsNotJudged || record.valueKind == kNoValues) continue;
        Trend fromTo = zTrend;
        Trend step;
        if (record.valueKind == kZValues) {
          step = TrendOf(at.z, next.z, zTolerance_, true);
        } else {
          if (mTrend == Trend::undefined) continue;
          // Must come before TrendOf, which would call such a step undefined and have it reported
          // as non-monotonic. For M values 10, NaN, 4 the ends are falling and both steps are
          // skipped as missing measures.
          if (std::isnan(at.m) || std::isnan(next.m)) {
            rule.passed = false;
            rule.findings.noMeasure = true;
            continue;
          }
          fromTo = mTrend;
          step = TrendOf(at.m, next.m, mTolerance_, true);
          // Only a level step is excused at a join. One that runs against the From/To trend is
          // still an error there.
          if (step == Trend::level && join &&
              (record.stepHandling == kLevelJoinsAccepted ||
               (record.stepHandling == kLevelJoinsOnPartEndsAccepted && partEnds.Holds(next.xy)))) {
            continue;  // a measure repeated where the parts meet
          }
        }
        // For 0, 5, 3, 10 the ends are rising and the step from 5 to 3 is falling, so the rule
        // fails. When the ends themselves are level, each step that gets here fails: it either
        // differs from them or is level itself.
        if (step != fromTo || step == Trend::level) {
          rule.passed = false;
          rule.findings.nonMonotonic = true;
        }
      }
      at = next;
    }
  }

  // Converted at the first failure of an ordinary rule and shared by the later ones, so a feature
  // that passes costs no conversion.
  IGeometryPtr whole;
  for (const Applicable& rule : applicable) {
    const RuleParameters& record = *rule.record;
    if (rule.passed) {
      RecordPassed(feature, record.info);
      continue;
    }
    if (record.info.isComposite) {
      RETURN_IF_FAILED(RecordFailure(feature, record.info, geometry));
      continue;
    }
    if (!whole) RETURN_IF_FAILED(ConvertErrorGeometry(geometry, whole));
    const auto [message, number] = GetErrorMessage(record.valueKind, rule.findings);
    // A copy, because the error number belongs to this feature's findings while the record serves
    // all features.
    VettorCheckRuleInfo info = record.info;
    info.errorNumber = number;
    RETURN_IF_FAILED(RecordConvertedFailure(feature, info, whole, message));
  }
  return S_OK;
}

}  // namespace morvath
