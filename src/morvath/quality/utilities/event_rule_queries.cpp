/*
 * Picks the SQL templates that fit a rule, an event table and a network, and turns them into
 * runnable text. CreateEventRuleQueries checks its arguments, adds the chosen templates to the
 * caller's map under the kind of error that their rows stand for, then has Placeholders build one
 * list of names and values and lets Fill put them into the texts. Nothing is kept here between
 * calls; what carries over is the caller's map.
 */
#include "morvath/quality/utilities/event_rule_queries.h"

#include <cmath>
#include <utility>
#include <vector>

#include "morvath/platform/framework/text/format.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/utilities/event_query_templates.h"

namespace morvath::VettorUtilities {
namespace {

using Kind = VettorLRSEventRuleErrorType;
using VettorLocationReferencing::VettorLrsEventTable;
using VettorLocationReferencing::VettorLrsNetwork;

String Quoted(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

/// The placeholders in the order in which they are filled, with their values.
std::vector<std::pair<TextView, String>> Placeholders(const VettorLrsEventTable& events,
                                                      const VettorLrsNetwork& network,
                                                      double tolerance) {
  // The brackets belong to the search text, so "<routeIdField>" is not found inside
  // "<eventRouteIdField>". The source of the events comes first: placeholders in a query that
  // stands there would be filled by the later entries. A point event's measure and a line event's
  // from-measure come from the same field.
  return {
      {u"<eventTableName>", events.LocalTableName},
      {u"<routeTableName>", Quoted(network.Name + u"_withMValues")},
      {u"<routeOidFieldName>", u"objectid"},
      {u"<routeIdField>", Quoted(network.PersistedFeatureClassRouteIdFieldName)},
      {u"<routeGlobalIdField>", u"GLOBALID"},
      {u"<routeFromDateField>", Quoted(network.FromDateFieldName)},
      {u"<routeToDateField>", Quoted(network.ToDateFieldName)},
      {u"<routeFromMeasureField>", u"RouteFromMeasure"},
      {u"<routeToMeasureField>", u"RouteToMeasure"},
      {u"<routeLineIdField>", Quoted(network.LineIdFieldName)},
      {u"<routeLineOrderField>", Quoted(network.LineOrderFieldName)},
      {u"<routeShapeField>", u"geometry"},
      {u"<eventOidField>", Quoted(events.ObjectIdFieldName)},
      {u"<eventGlobalIdField>", u"GLOBALID"},
      {u"<eventIdField>", Quoted(events.EventIdFieldName)},
      {u"<eventRouteIdField>", Quoted(events.RouteIdFieldName)},
      {u"<eventFromRouteIdField>", Quoted(events.RouteIdFieldName)},
      {u"<eventToRouteIdField>", Quoted(events.ToRouteIdFieldName)},
      {u"<eventFromDateField>", Quoted(events.FromDateFieldName)},
      {u"<eventToDateField>", Quoted(events.ToDateFieldName)},
      {u"<eventMeasureField>", Quoted(events.FromMeasureFieldName)},
      {u"<eventFromMeasureField>", Quoted(events.FromMeasureFieldName)},
      {u"<eventToMeasureField>", Quoted(events.ToMeasureFieldName)},
      {u"<eventShapeField>", u"geometry"},
      {u"<tolerance>", Format(u"%.15g", tolerance < 0 ? 0.0 : tolerance)},
  };
}

/// Replaces each occurrence, left to right; what was put in is not searched again.
void Fill(String& text, TextView placeholder, TextView value) {
  // The search goes on behind the new text, so a value that contains its own placeholder can't
  // keep the loop running. With "<tolerance>", 11 characters long, found at 20 and the value
  // "0.5", the next search starts at 23.
  for (size_t at = text.find(placeholder); at != String::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

HRESULT CreateEventRuleQueries(qeltVettorRuleType ruleType, const VettorLrsEventTable* eventTable,
                               const VettorLrsNetwork* network, double tolerance,
                               VettorEventRuleQueries& queries) {
  if (!eventTable || !network) return E_INVALIDARG;
  // A tolerance of no number would be written as a name that SQLite can't find.
  if (!std::isfinite(tolerance)) return E_INVALIDARG;
  const bool lines = network->IsLineNetwork();
  // Orphans and measures turn on whether the event itself runs across routes, gaps and overlaps on
  // the network alone. Events that stay on one route of a line network thus get the plain orphan
  // and measure queries, but the line queries for gaps and overlaps.
  const bool acrossRoutes = lines && eventTable->RunsAcrossRoutes();
  // emplace leaves an entry that is there already, with the names that an earlier call filled in.
  // A caller that goes through several event tables needs a fresh map for each, or the first
  // table's queries stay.
  const auto add = [&](Kind kind, TextView text) { queries.emplace(kind, String(text)); };
  switch (ruleType) {
    case qeltVettorOrphanEvents:
      add(Kind::OrphanEvents, acrossRoutes ? c_LineNetworkOrphanEventQuery : c_OrphanEventQuery);
      break;
    case qeltVettorEventGaps:
      if (lines) {
        add(Kind::EventGapsOnLines, c_LineNetworkEventGapQuery);
      } else {
        add(Kind::EventGaps, c_EventGapQuery);
      }
      break;
    case qeltVettorEventOverlaps:
      if (lines) {
        add(Kind::EventOverlapsOnLines, c_LineNetworkEventOverlapQuery);
      } else {
        add(Kind::EventOverlaps, c_EventOverlapQuery);
      }
      break;
    case qeltVettorInvalidEventMeasures:
      // Tested before the routes: a point has one measure, so two queries under the from-measure
      // kinds cover it, on a line network too.
      if (eventTable->IsPointEvent) {
        add(Kind::FromMeasureBeforeRouteStart, c_PointEventMeasureBeforeRouteStartQuery);
        add(Kind::FromMeasureAfterRouteEnd, c_PointEventMeasureAfterRouteEndQuery);
      } else if (acrossRoutes) {
        add(Kind::FromMeasureBeforeRouteStart, c_LineNetworkFromMeasureBeforeRouteStartQuery);
        add(Kind::FromMeasureAfterRouteEnd, c_LineNetworkFromMeasureAfterRouteEndQuery);
        add(Kind::ToMeasureBeforeRouteStart, c_LineNetworkToMeasureBeforeRouteStartQuery);
        add(Kind::ToMeasureAfterRouteEnd, c_LineNetworkToMeasureAfterRouteEndQuery);
      } else {
        add(Kind::FromMeasureBeforeRouteStart, c_FromMeasureBeforeRouteStartQuery);
        add(Kind::FromMeasureAfterRouteEnd, c_FromMeasureAfterRouteEndQuery);
        add(Kind::ToMeasureBeforeRouteStart, c_ToMeasureBeforeRouteStartQuery);
        add(Kind::ToMeasureAfterRouteEnd, c_ToMeasureAfterRouteEndQuery);
      }
      break;
    default:
      break;
  }
  const auto placeholders = Placeholders(*eventTable, *network, tolerance);
  for (auto& [kind, text] : queries) {
    for (const auto& [placeholder, value] : placeholders) Fill(text, placeholder, value);
  }
  return S_OK;
}

}  // namespace morvath::VettorUtilities
