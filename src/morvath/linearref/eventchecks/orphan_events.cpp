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

constexpr Message kNoRoute{3579,
                           u"Event (%d) has no associated route (%s) (%s) during time period %s "
                           u"to %s."};
constexpr Message kMessages[] = {kNoRoute};
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

constexpr int32_t kOrphanEventErrorNumber = 899;

String DateText(DATE date) {
  return String(BString::Adopt(VettorLocationReferencing::StringUtils::DateToText(date)).View());
}

}  // namespace

HRESULT VettorInvalidEventChecks::FindOrphanEvents(int32_t ruleKey, const BString&,
                                                   const BString& eventDataset, Network* network,
                                                   EventTable* eventTable,
                                                   VettorErrorResults& errors) {
  int32_t geometryType = 0;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(dataManager_->GetDatasetTable(eventDataset, &geometryType, &reference));
  const auto& selected = selection_.at(dataManager_->GetDatasetClassId(eventDataset));
  const InvalidEventRuleParameters& rule = ruleParameters_.at(ruleKey);
  VettorUtilities::VettorEventRuleQueries queries;
  RETURN_IF_FAILED(VettorUtilities::CreateEventRuleQueries(qeltVettorOrphanEvents, eventTable,
                                                           network, rule.tolerance, queries));
  const String dataset(eventDataset.View());
  for (const auto& [kind, sql] : queries) {
    std::shared_ptr<VettorSelectCursor> cursor;
    RETURN_IF_FAILED(dataManager_->Store()->Select(sql, cursor));
    EventQueryColumns columns;
    RETURN_IF_FAILED(columns.Map(*cursor, {u"event_oid", u"route_routeid", u"event_globalid",
                                           u"event_shape", u"fromdate", u"todate"}));
    HRESULT stepped;
    while ((stepped = cursor->Next()) == S_OK) {
      int64_t eventOid = 0;
      RETURN_IF_FAILED(columns.Integer64(*cursor, u"event_oid", eventOid));
      const auto object = selected.find(static_cast<uint64_t>(eventOid));
      if (object == selected.end() || !object->second.contains(ruleKey)) continue;
      BlobBufferPtr shape;
      RETURN_IF_FAILED(columns.Blob(*cursor, u"event_shape", shape));
      const IGeometryPtr geometry = CreateGeometryFromBlob(shape, reference.Get(), geometryType);
      if (!geometry) return E_FAIL;
      BString globalId, routeId;
      DATE from = 0, to = 0;
      RETURN_IF_FAILED(columns.Text(*cursor, u"event_globalid", globalId));
      RETURN_IF_FAILED(columns.Text(*cursor, u"route_routeid", routeId));
      RETURN_IF_FAILED(columns.Date(*cursor, u"fromdate", from));
      RETURN_IF_FAILED(columns.Date(*cursor, u"todate", to));
      const String toText = to == 0 ? LoadedMessage(kPresentTime) : DateText(to);
      const String message = Format(LoadedMessage(kNoRoute), eventOid, network->Name,
                                    routeId.View(), DateText(from), toText);
      FileEventError(errors, dataset, VettorUtilities::StringToGuid(globalId.View()), eventOid,
                     {geometry, message, kOrphanEventErrorNumber, ruleKey});
    }
    // Only the end of the rows ends them; a failing step is the query's failure.
    if (FAILED(stepped)) return stepped;
  }
  return S_OK;
}

}  // namespace morvath
