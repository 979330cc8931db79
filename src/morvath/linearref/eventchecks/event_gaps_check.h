#pragma once

// The check of the rules that find the stretches of a route that no event of a class covers, at
// some time (rule type 33).

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/eventchecks/route_lines.h"
#include "morvath/platform/frondel/segment.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/features/rule_index.h"

namespace morvath {

/// One rule: the fields of the staged route and event tables that it names, the events it takes
/// into account and its tolerance in measure units.
struct VettorEventGapRule {
  /// A where clause over the staged events; empty for all.
  String eventFilter;
  double tolerance = 0;
  String eventToDateField;
  String eventFromDateField;
  String eventToMeasureField;
  String eventFromMeasureField;
  String eventToRouteIdField;
  String eventFromRouteIdField;
  /// The event feature class whose events must cover the routes.
  String featuresToCompare;
  String routeToDateField;
  String routeFromDateField;
  String routeIdField;
  /// Kept, but the check writes its own message.
  String errorMessage;
  int32_t errorNumber = -1;
  int32_t ruleId = -1;
};

/// A stretch (low, high) of measures.
using MeasureRange = std::pair<double, double>;

/// A stretch of a route that no event covers during a period; dates are OLE dates, 0 open.
struct VettorEventGap {
  int64_t routeObjectId = -1;
  String routeId;
  double low = 0;
  double high = 0;
  double fromDate = 0;
  double toDate = 0;
};

using VettorEventGaps = std::unordered_map<int64_t, std::vector<VettorEventGap>>;

/// Sorts the ranges by low, then high, and merges those that overlap or touch.
void MergeMeasureRanges(std::vector<MeasureRange>& ranges);

/// The pieces (t0, t1), ascending, of the segment whose measures lie in the sorted, merged gap
/// ranges; 0 is the segment's start and 1 its end.
std::vector<std::pair<double, double>> GetSegmentGapParameters(
    const Frondel::Segment& segment, const std::vector<MeasureRange>& gaps);

class VettorFindEventGapsCheck final : public VettorBaseCheck {
 public:
  using GapRules = std::unordered_map<String, std::vector<VettorEventGapRule>, VettorNameHash>;

  /// False, and nothing filed, for a null rule, an empty name, or a tolerance that is no number.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// Returns the failure of the first step that fails, with what was recorded until then kept.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& composites,
                  VettorPassedResults& passed) override;

  /// The record of the rule. Throws boost::bad_lexical_cast for a tolerance that is no number.
  static VettorEventGapRule ReadRule(IGPAttributeRule* rule);

  /// Reads the rows of the gap query and, for each route row to validate, the stretches that its
  /// events leave uncovered in each period. `lines`, on a line network, lays each event only on the
  /// routes of its line that it covers. Only the end of the rows ends them: a failing step is
  /// returned, as are E_INVALIDARG for a result with too few columns and the store's failures.
  HRESULT FindGaps(const String& query, const std::unordered_set<int64_t>& routesToValidate,
                   std::unordered_set<int64_t>& routesSeen, VettorEventGaps& gaps, double tolerance,
                   const RouteLines* lines = nullptr);

  /// The part of the route whose measures lie in a gap; E_FAIL when it can't be converted.
  static HRESULT CreateGapGeometry(const std::vector<VettorEventGap>& gaps, VettorFeature& route,
                                   IGeometryPtr& geometry);
  /// Every gap with its measures and its period.
  static void BuildGapMessage(String& message, const VettorFeature& route,
                              const std::vector<VettorEventGap>& gaps, const String& routeDataset,
                              const String& comparedDataset);

  const GapRules& RuleList() const { return ruleList_; }

 private:
  HRESULT ReadRouteAndEventFeatures(const String& routeDataset,
                                    const std::vector<VettorEventGapRule>& rules,
                                    VettorFeatureCollection& features, VettorRuleIndex& index);
  void BindLrsTables(const VettorLocationReferencing::VettorLrsList& lrs,
                     const VettorEventGapRule& rule, const String& routeDataset,
                     VettorLocationReferencing::VettorLrsNetwork*& network,
                     VettorLocationReferencing::VettorLrsEventTable*& eventTable);

  GapRules ruleList_;
};

}  // namespace morvath
