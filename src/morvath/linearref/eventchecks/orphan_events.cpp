/*
 * Reports events that have no route by running the queries that the rule helpers build for one
 * event table and network, with the rule's tolerance. Each query gets its own cursor and column
 * map, and ForEachSelectedRow drives the reading and hands the event's object id and geometry to a
 * callback. The callback reads the remaining columns, fills in the message and files one error. A
 * failed step ends the check with its HRESULT.
 */
#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/invalid_event_checks.h"
#include "morvath/linearref/eventchecks/result_columns.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

// The arguments follow the placeholders in order: event object id, network name, route id, start
// and end of the period. Changing the text means changing the Format call in FindOrphanEvents too.
constexpr Message kNoRoute{3579,
                           u"Event (%d) has no associated route (%s) (%s) during time period %s "
                           u"to %s."};
constexpr Message kMessages[] = {kNoRoute};
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

constexpr int32_t kOrphanEventErrorNumber = 899;

}  // namespace

HRESULT VettorInvalidEventChecks::FindOrphanEvents(int32_t ruleKey, const BString&,
                                                   const BString& eventDataset, Network* network,
                                                   EventTable* eventTable,
                                                   VettorErrorResults& errors) {
  int32_t geometryType = 0;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(dataManager_->GetDatasetTable(eventDataset, &geometryType, &reference));
  const auto& selected = selection.at(dataManager_->GetDatasetClassId(eventDataset));
  const InvalidEventRuleParameters& rule = ruleParameters.at(ruleKey);
  VettorUtilities::VettorEventRuleQueries queries;
  RETURN_IF_FAILED(VettorUtilities::CreateEventRuleQueries(qeltVettorOrphanEvents, eventTable,
                                                           network, rule.tolerance, queries));
  const String dataset(eventDataset.View());
  for (const auto& [kind, sql] : queries) {
    std::shared_ptr<VettorSelectCursor> cursor;
    // Must be new for each query: Map appends to the positions it holds and At returns the first
    // match, so a reused object would answer with the previous query's columns.
    EventQueryColumns columns;
    RETURN_IF_FAILED(columns.Open(
        *dataManager_->Store(), sql,
        {u"event_oid", u"route_routeid", u"event_globalid", u"event_shape", u"fromdate", u"todate"},
        cursor));
    const HRESULT read = ForEachSelectedRow(
        *cursor, columns, selected, ruleKey, u"event_shape", reference.Get(), geometryType,
        [&](int64_t eventOid, const IGeometryPtr& geometry) -> HRESULT {
          BString globalId, routeId;
          DATE from = 0, to = 0;
          RETURN_IF_FAILED(columns.Text(*cursor, u"event_globalid", globalId));
          RETURN_IF_FAILED(columns.Text(*cursor, u"route_routeid", routeId));
          RETURN_IF_FAILED(columns.Date(*cursor, u"fromdate", from));
          RETURN_IF_FAILED(columns.Date(*cursor, u"todate", to));
          // A todate of 0 is an open end, so the message names the present time instead of
          // formatting 0 as a date.
          const String toText = to == 0 ? LoadedMessage(kPresentTime) : EventDateText(to);
          const String message = Format(LoadedMessage(kNoRoute), eventOid, network->Name,
                                        routeId.View(), EventDateText(from), toText);
          FileEventError(errors, dataset, VettorUtilities::StringToGuid(globalId.View()), eventOid,
                         {geometry, message, kOrphanEventErrorNumber, ruleKey});
          return S_OK;
        });
    // Errors filed before the failure stay in `errors`.
    RETURN_IF_FAILED(read);
  }
  return S_OK;
}

}  // namespace morvath
