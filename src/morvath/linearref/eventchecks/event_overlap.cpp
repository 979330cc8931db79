/*
 * Finds where events of one table overlap on a route and files an error with the shared stretch as
 * its shape. FindEventOverlap has the rule's SQL queries built, ReadRouteEvents turns their rows
 * into one group of spans and events for each route row, and FindOverlapPieces reduces the groups
 * to pieces. Pieces with the same key form a set, whose object ids share one message. Rule
 * parameters, the selection and the list of object ids in error are members of the class, so they
 * must be in place before a rule runs, and the last is extended here.
 */
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/invalid_event_checks.h"
#include "morvath/linearref/eventchecks/result_columns.h"
#include "morvath/linearref/eventchecks/route_lines.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/quality/utilities/route_measures_table.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

using namespace VettorLocationReferencing;

// The placeholders are filled in order by FindEventOverlap: network name, route id, from and to
// measure, from and to date, then the bracketed id list. A change of order here has to be matched
// there.
constexpr Message kOverlap{3587,
                           u"Overlap on %s(%s) between measures %s and %s - %s to %s for events "
                           u"ObjectIDs(%s)"};
constexpr Message kMessages[] = {kOverlap};
// The initializer exists for its call, which registers the messages during static initialization;
// the constant itself is not read, hence maybe_unused.
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

// The network decides the number: 908 on a line network, 909 on any other.
constexpr int32_t kLineOverlapErrorNumber = 908;
constexpr int32_t kOverlapErrorNumber = 909;
constexpr double kOpenStart = std::numeric_limits<double>::min();
// Stands for an end date of zero, so that an event or route without an end compares as later than
// any real date.
constexpr double kOpenEnd = std::numeric_limits<double>::max();

}  // namespace

// Works in two passes over the pieces: the first gathers the complete id list of each set, the
// second writes the messages, which need those lists. Any failed step returns E_FAIL, whatever the
// code of the step was; errors filed before a failure in the second pass stay in the results. An
// unknown rule key throws from the map lookup.
HRESULT VettorInvalidEventChecks::FindEventOverlap(int32_t ruleKey, const BString&,
                                                   const BString& eventDataset, Network* network,
                                                   EventTable* eventTable,
                                                   VettorErrorResults& errors) {
  const InvalidEventRuleParameters& rule = ruleParameters.at(ruleKey);
  const bool lineNetwork = network->IsLineNetwork();
  const int32_t errorNumber = lineNetwork ? kLineOverlapErrorNumber : kOverlapErrorNumber;
  VettorUtilities::VettorEventRuleQueries queries;
  if (FAILED(VettorUtilities::CreateEventRuleQueries(qeltVettorEventOverlaps, eventTable, network,
                                                     rule.tolerance, queries))) {
    return E_FAIL;
  }
  std::vector<RouteEventGroup> groups;
  if (FAILED(ReadRouteEvents(eventDataset, lineNetwork, ruleKey, *network, queries, groups))) {
    return E_FAIL;
  }
  std::vector<EventOverlap> overlaps;
  // The groups are moved in and must not be used afterwards. The tolerance is the one the queries
  // were built with.
  FindOverlapPieces(rule.tolerance, std::move(groups), overlaps);
  std::map<OverlapKey, std::vector<int64_t>> sets;
  auto& inError = objectIdsInError[ruleKey];
  for (const EventOverlap& overlap : overlaps) {
    sets[KeyOf(overlap)].push_back(overlap.eventOid);
    // Every member of a set is recorded, including those for which no error is filed.
    // CollectPassedFeatures relies on this to keep them out of the passed results.
    inError.push_back(overlap.eventOid);
  }
  const String dataset(eventDataset.View());
  // The first piece is filed whatever its route, because lastMessage starts empty while a built
  // message ends in a full stop and so is never empty.
  int64_t lastRoute = -1;
  String lastMessage;
  std::optional<OverlapKey> lastKey;
  for (const EventOverlap& overlap : overlaps) {
    // The members of a set follow one another, and each after the first has the route and the
    // message of the one before it, and so is not filed.
    const OverlapKey key = KeyOf(overlap);
    if (lastKey == key) continue;
    lastKey = key;
    // ReadRouteEvents puts kOpenEnd in place of a zero end date; it is shown as the present-time
    // text because it is no date that could be printed.
    const String toText =
        overlap.toDate == kOpenEnd ? LoadedMessage(kPresentTime) : EventDateText(overlap.toDate);
    String ids = u"[";
    for (const int64_t id : sets.at(key)) {
      // A size above one means that an id already follows the bracket, so ids 4 and 9 give "[4,9]"
      // with no leading comma.
      if (ids.size() > 1) ids += u",";
      ids += Format(u"%d", id);
    }
    ids += u"]";
    String message = Format(LoadedMessage(kOverlap), network->Name, overlap.routeId,
                            Format(u"%f", overlap.fromMeasure), Format(u"%f", overlap.toMeasure),
                            EventDateText(overlap.fromDate), toText, ids) +
                     u".";
    // A new key is not enough for a new error: two keys in a row on the same route whose values
    // print alike give the same message, and the second is dropped.
    const bool filed = overlap.routeOid != lastRoute || message != lastMessage;
    lastRoute = overlap.routeOid;
    lastMessage = message;
    if (!filed) continue;
    // The conversion yields null when the route shape has no measured-curve interface, or when
    // there is no shape; without it the stretch can't be cut out, and the rule fails.
    const IMeasuredCurvePtr measured(overlap.routeShape);
    if (!measured) return E_FAIL;
    IGeometryPtr stretch;
    if (FAILED(measured->GetSubcurveBetweenMs(overlap.fromMeasure, overlap.toMeasure, &stretch))) {
      return E_FAIL;
    }
    IGeometryPtr shape;
    // The shape stays null when the stretch is not a polyline, and the error is filed without one.
    if (const IPolylinePtr line{stretch}) shape = IGeometryPtr(line);
    // The error goes under the event of the set's first piece. The message is moved here, which is
    // why lastMessage took its copy earlier.
    FileEventError(errors, dataset, VettorUtilities::StringToGuid(overlap.eventGlobalId),
                   overlap.eventOid, {shape, std::move(message), errorNumber, ruleKey});
  }
  return S_OK;
}

// Appends to groups one entry for each distinct route_oid, in the order first met. Each row read
// adds a route span, so a route joined to three events has three spans, and a row with an event id
// also adds that event's shares.
HRESULT VettorInvalidEventChecks::ReadRouteEvents(BString eventDataset, bool lineNetwork,
                                                  int32_t ruleKey, const Network& network,
                                                  VettorUtilities::VettorEventRuleQueries queries,
                                                  std::vector<RouteEventGroup>& groups) {
  int32_t geometryType = 0;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(dataManager_->GetDatasetTable(eventDataset, &geometryType, &reference));
  // Throws when the class has no entry in the selection, the member that StageEventData hands to
  // ReadFeatures for the events.
  const auto& selected = selection.at(dataManager_->GetDatasetClassId(eventDataset));
  RouteLines lines;
  if (lineNetwork) RETURN_IF_FAILED(lines.Load(*dataManager_, network));
  // Declared outside the loop so that rows of one route from different queries land in the same
  // group. It holds indexes, not pointers, because groups may reallocate as it grows.
  std::unordered_map<int64_t, size_t> groupOf;
  for (const auto& [kind, sql] : queries) {
    std::shared_ptr<VettorSelectCursor> cursor;
    EventQueryColumns columns;
    // Only a line network has the two event route id columns; the rest of the list is the same in
    // both branches.
    if (lineNetwork) {
      RETURN_IF_FAILED(columns.Open(
          *dataManager_->Store(), sql,
          {u"event_oid", u"route_shape", u"event_eventid", u"event_fromdate", u"event_todate",
           u"event_globalid", u"event_frommeasure", u"event_tomeasure", u"event_fromrouteid",
           u"event_torouteid", u"route_oid", u"route_routeid", u"route_globalid",
           u"route_frommeasure", u"route_tomeasure", u"route_fromdate", u"route_todate"},
          cursor));
    } else {
      RETURN_IF_FAILED(columns.Open(
          *dataManager_->Store(), sql,
          {u"event_oid", u"route_shape", u"event_eventid", u"event_fromdate", u"event_todate",
           u"event_globalid", u"event_frommeasure", u"event_tomeasure", u"route_oid",
           u"route_routeid", u"route_globalid", u"route_frommeasure", u"route_tomeasure",
           u"route_fromdate", u"route_todate"},
          cursor));
    }
    std::vector<LineShare> shares;  // of the row at hand, kept to spare an allocation per row
    const HRESULT read = ForEachSelectedRow(
        *cursor, columns, selected, ruleKey, nullptr, reference.Get(), geometryType,
        [&](int64_t eventOid, const IGeometryPtr&) -> HRESULT {
          BString eventId, globalId, fromRouteId, toRouteId, routeId, routeGlobalId;
          DATE eventFrom = 0, eventTo = 0, routeFrom = 0, routeTo = 0;
          double eventFromM = 0, eventToM = 0, routeFromM = 0, routeToM = 0;
          int64_t routeOid = 0;
          RETURN_IF_FAILED(columns.Text(*cursor, u"event_eventid", eventId));
          RETURN_IF_FAILED(columns.Date(*cursor, u"event_fromdate", eventFrom));
          RETURN_IF_FAILED(columns.Date(*cursor, u"event_todate", eventTo));
          RETURN_IF_FAILED(columns.Text(*cursor, u"event_globalid", globalId));
          RETURN_IF_FAILED(columns.Double(*cursor, u"event_frommeasure", eventFromM));
          RETURN_IF_FAILED(columns.Double(*cursor, u"event_tomeasure", eventToM));
          if (lineNetwork) {
            RETURN_IF_FAILED(columns.Text(*cursor, u"event_fromrouteid", fromRouteId));
            RETURN_IF_FAILED(columns.Text(*cursor, u"event_torouteid", toRouteId));
          }
          RETURN_IF_FAILED(columns.Integer64(*cursor, u"route_oid", routeOid));
          // Every row of a route row carries its shape; it is decoded once, at its first row.
          IGeometryPtr shape;
          if (const auto known = groupOf.find(routeOid); known != groupOf.end()) {
            // The front span exists because a group gets its first span in the same call that
            // creates it.
            shape = groups[known->second].spans.front().shape;
          } else {
            RETURN_IF_FAILED(
                ReadShape(columns, *cursor, u"route_shape", reference.Get(), geometryType, shape));
          }
          RETURN_IF_FAILED(columns.Text(*cursor, u"route_routeid", routeId));
          RETURN_IF_FAILED(columns.Text(*cursor, u"route_globalid", routeGlobalId));
          RETURN_IF_FAILED(columns.Double(*cursor, u"route_frommeasure", routeFromM));
          RETURN_IF_FAILED(columns.Double(*cursor, u"route_tomeasure", routeToM));
          RETURN_IF_FAILED(columns.Date(*cursor, u"route_fromdate", routeFrom));
          RETURN_IF_FAILED(columns.Date(*cursor, u"route_todate", routeTo));
          // On a line network the row pairs the event with a route of its line; it covers only
          // its share of that route, while the line holds both its routes.
          shares.clear();
          if (lineNetwork) {
            shares = lines.Shares(routeOid, routeId.View(), fromRouteId.View(), eventFromM,
                                  toRouteId.View(), eventToM, eventFrom, eventTo);
          } else {
            // Without lines the event has a single share, its whole range. Measures are put in
            // ascending order, so an event from 12.5 to 3 is stored as 3 to 12.5.
            shares.push_back({eventFrom, eventTo, std::min(eventFromM, eventToM),
                              std::max(eventFromM, eventToM)});
          }
          // A zero date means no limit. Shares keep the raw dates, zeros included, and they are
          // opened only when the event is stored; the route dates are opened at once.
          const auto opened = [](double date, double open) { return date == 0 ? open : date; };
          if (routeFrom == 0) routeFrom = kOpenStart;
          if (routeTo == 0) routeTo = kOpenEnd;
          // Off a line network both ends lie on the row's own route, so spans and events carry
          // that route id twice.
          if (!lineNetwork) {
            fromRouteId = routeId;
            toRouteId = routeId;
          }
          RouteSpan routeSpan{routeFrom,
                              routeTo,
                              std::min(routeFromM, routeToM),
                              std::max(routeFromM, routeToM),
                              fromRouteId,
                              toRouteId,
                              shape};
          // When the route is already known, try_emplace leaves its index alone and the size
          // passed in is ignored.
          auto [at, created] = groupOf.try_emplace(routeOid, groups.size());
          if (created) {
            RouteEventGroup& group = groups.emplace_back();
            group.routeOid = routeOid;
            group.routeId = routeId;
            group.routeGlobalId = routeGlobalId;
          }
          RouteEventGroup& group = groups[at->second];
          group.spans.push_back(std::move(routeSpan));
          // The route span is added before this test, so a row without an event id still
          // contributes its route but no event.
          if (eventId.empty()) return S_OK;
          for (const LineShare& share : shares) {
            group.events.push_back(
                {eventOid,
                 eventId,
                 globalId,
                 {opened(share.fromDate, kOpenStart), opened(share.toDate, kOpenEnd), share.low,
                  share.high, fromRouteId, toRouteId, shape}});
          }
          return S_OK;
        });
    if (FAILED(read)) return E_FAIL;
  }
  return S_OK;
}

}  // namespace morvath
