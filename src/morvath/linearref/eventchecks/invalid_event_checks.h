#pragma once

// The check of the rules that test the events of a linear-referencing event table against the
// routes of their network: events without a route (32), events that overlap (34) and events whose
// measures lie outside their route's (35).

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/eventchecks/overlap_segmentation.h"
#include "morvath/linearref/eventchecks/result_columns.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/values/collections.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/quality/checks/base_check.h"
#include "morvath/quality/features/rule_index.h"
#include "morvath/quality/store/blob_buffer.h"
#include "morvath/quality/utilities/event_rule_queries.h"

namespace morvath {

/// What an event rule names: the fields of the staged route and event tables, the route dataset
/// and the tolerance in measure units.
struct InvalidEventRuleParameters {
  int32_t ruleType = 0;
  double tolerance = 0;
  String routeToDateField;
  String routeFromDateField;
  String routeIdField;
  /// The route feature class of the network.
  String routeDataset;
  String eventToDateField;
  String eventFromDateField;
  String eventToMeasureField;
  String eventFromMeasureField;
  String eventToRouteIdField;
  String eventFromRouteIdField;
  /// The rule's error message.
  String ruleName;
  /// The rule's error number.
  int32_t ruleId = -1;
  /// The rule's id, under which its features are staged and its results filed.
  int32_t ruleKey = -1;
};

/// Runs the rules of types 32, 34 and 35 over the staged event and route tables, filed by the
/// route dataset that a rule compares with and the event dataset that holds it.
class VettorInvalidEventChecks final : public VettorBaseCheck {
 public:
  using Network = VettorLocationReferencing::VettorLrsNetwork;
  using EventTable = VettorLocationReferencing::VettorLrsEventTable;
  using RuleList = std::vector<std::pair<int32_t, int32_t>>;  // (rule key, rule type)

  /// Takes the class object of the long-integer arrays; without one, staging fails.
  VettorInvalidEventChecks();
  ~VettorInvalidEventChecks() override;

  /// False, and nothing filed, for a null rule, an empty name, or a rule without parameters.
  bool AddRule(const String& datasetName, IGPAttributeRule* rule) override;
  /// E_FAIL when the systems can't be loaded, staging fails, a route or event dataset has no
  /// network or event table, or a rule's run fails; an exception of the standard kind is logged
  /// and ends the run with S_OK. `engineScratch` is not used.
  HRESULT Execute(VettorErrorResults& errors, VettorCompositeResults& engineScratch,
                  VettorPassedResults& passed) override;

  /// E_INVALIDARG for a rule without parameters.
  static HRESULT ReadRuleParameters(IGPAttributeRule* rule, InvalidEventRuleParameters& parameters);
  /// Adds the name of a rule type not named yet to the check's name.
  void AddCheckName(int32_t ruleType);

  /// The first network whose route feature class is the dataset, qualifiers and case aside.
  static Network* FindNetwork(const VettorLocationReferencing::VettorLrsList& lrs,
                              TextView routeDataset);
  /// The first event table of the network whose feature class is the dataset, qualifiers and case
  /// aside, bound to the dataset's staged table; null when there is none.
  EventTable* FindEventTable(Network* network, TextView eventDataset) const;
  /// A point (type 1) or a polyline of the shape bytes in the spatial reference; null when the
  /// bytes give none.
  static IGeometryPtr CreateGeometryFromBlob(BlobBufferPtr shape, ISpatialReference* reference,
                                             int32_t geometryType);
  /// The message of a measure error and its number; 0, and the message as it was but for its
  /// final ".", for a kind that has no message.
  static int32_t FormatMeasureErrorMessage(int32_t errorKind, bool pointEvent,
                                           const String& routeTableName, int64_t routeOid,
                                           double routeFromMeasure, double routeToMeasure,
                                           DATE fromDate, DATE toDate, String& message);

  // The runs of one rule: S_OK when its queries ran, found or not; the failure otherwise.
  HRESULT FindInvalidEventMeasures(int32_t ruleKey, const BString& routeDataset,
                                   const BString& eventDataset, Network* network,
                                   EventTable* eventTable, VettorErrorResults& errors);
  HRESULT FindOrphanEvents(int32_t ruleKey, const BString& routeDataset,
                           const BString& eventDataset, Network* network, EventTable* eventTable,
                           VettorErrorResults& errors);
  /// E_FAIL for any failure.
  HRESULT FindEventOverlap(int32_t ruleKey, const BString& routeDataset,
                           const BString& eventDataset, Network* network, EventTable* eventTable,
                           VettorErrorResults& errors);
  /// Appends the route rows of the rule's query with the selected events on each. On a line
  /// network each event is cut to its share of the route: the rest of its first route, the routes
  /// between whole, the start of its last route; routes of its line outside them get none of it.
  HRESULT ReadRouteEvents(BString eventDataset, bool lineNetwork, int32_t ruleKey,
                          const Network& network, VettorUtilities::VettorEventRuleQueries queries,
                          std::vector<VettorLocationReferencing::RouteEventGroup>& groups);

  /// Registers the fields of every rule, stages the event and route datasets, and builds the
  /// route tables with measures. E_FAIL for a missing network, event table or record, or a failed
  /// read or table.
  HRESULT StageEventData(const VettorLocationReferencing::VettorLrsList& lrs);
  /// Files each selected (feature, rule) pair without an error of that rule as passed.
  void CollectPassedFeatures(const VettorErrorResults& errors, VettorPassedResults& passed);

  const String& CheckName() const { return checkName; }
  const std::unordered_map<int32_t, std::vector<int64_t>>& ObjectIdsInError() const {
    return objectIdsInError;
  }

 private:
  using SelectedObjects = std::unordered_map<uint64_t, std::unordered_set<int32_t>>;
  using EventRules = std::unordered_map<String, RuleList, VettorNameHash>;

  /// Whether the event is selected for the rule.
  static bool IsSelected(const SelectedObjects& selected, int64_t eventOid, int32_t ruleKey);
  /// The geometry of the shape bytes of the column; E_FAIL when they give none.
  static HRESULT ReadShape(const EventQueryColumns& columns, const VettorSelectCursor& cursor,
                           const char16_t* alias, ISpatialReference* reference,
                           int32_t geometryType, IGeometryPtr& geometry);

  /// Visits each row of the query whose event the rule selects, with the event's object id and
  /// the geometry of the shape column (null without a `shapeAlias`); a failure of the visit ends
  /// the rows and is returned. Only the end of the rows ends them: a failing step is returned too.
  template <class Visit>
  static HRESULT ForEachSelectedRow(VettorSelectCursor& cursor, const EventQueryColumns& columns,
                                    const SelectedObjects& selected, int32_t ruleKey,
                                    const char16_t* shapeAlias, ISpatialReference* reference,
                                    int32_t geometryType, Visit visit) {
    HRESULT stepped;
    while ((stepped = cursor.Next()) == S_OK) {
      int64_t eventOid = 0;
      RETURN_IF_FAILED(columns.Integer64(cursor, u"event_oid", eventOid));
      if (!IsSelected(selected, eventOid, ruleKey)) continue;
      IGeometryPtr shape;
      if (shapeAlias) {
        RETURN_IF_FAILED(ReadShape(columns, cursor, shapeAlias, reference, geometryType, shape));
      }
      RETURN_IF_FAILED(visit(eventOid, shape));
    }
    return FAILED(stepped) ? stepped : S_OK;
  }

  IClassFactoryPtr arrayFactory;
  /// Route dataset, then event dataset, to the rules in the order they came.
  std::unordered_map<String, EventRules, VettorNameHash> ruleIndex;
  std::unordered_map<int32_t, InvalidEventRuleParameters> ruleParameters;
  VettorRuleIndex selection;
  std::unordered_map<int32_t, std::unordered_map<uint64_t, GUID>> globalIds;
  String checkName;
  std::unordered_set<int32_t> ruleTypesSeen;
  /// The events of each rule that share an overlap error filed under another event.
  std::unordered_map<int32_t, std::vector<int64_t>> objectIdsInError;
};

/// Files the error under the dataset and the global id by the common rule of the event checks: a
/// new entry, or one without errors, takes the object id; otherwise the error is appended.
void FileEventError(VettorErrorResults& errors, const String& dataset, const GUID& globalId,
                    int64_t objectId, VettorCheckError error);

}  // namespace morvath
