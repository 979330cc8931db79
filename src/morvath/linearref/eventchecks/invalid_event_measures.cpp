/*
 * Reports events whose measures fall outside the range of their route. The queries do the
 * comparing, tolerance included, and each comes with an error kind; the code here turns the rows
 * they return into errors. For each row of an event selected for the rule, it works out the period
 * that event and route share, picks a message and number by kind and geometry, chooses the shape
 * to show, and files the error under the event's global id. Execute must have bound the table and
 * field names of the rule beforehand, since the queries are built from the network and event table
 * objects.
 */
#include <algorithm>

#include "morvath/linearref/eventchecks/event_check_helpers.h"
#include "morvath/linearref/eventchecks/invalid_event_checks.h"
#include "morvath/linearref/eventchecks/result_columns.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/point.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/messages.h"
#include "morvath/quality/utilities/rule_parameters.h"

namespace morvath {
namespace {

using VettorLocationReferencing::StringUtils::DateToText;
using VettorLocationReferencing::StringUtils::VariantToString;

// Placeholders are matched by their exact text in FormatMeasureErrorMessage, so one spelled
// differently here would stay in the message. Texts about a minimum carry the route's from
// measure, those about a maximum its to measure.
constexpr Message kPointBelowMinimum{3580,
                                     u"Measure is less than route (<routeTableName>) (<route_oid>) "
                                     u"minimum measure (<route_frommeasure>) - <fromdate> to "
                                     u"<todate>"};
constexpr Message kPointAboveMaximum{3581,
                                     u"Measure is greater than route (<routeTableName>) "
                                     u"(<route_oid>) maximum measure (<route_tomeasure>) - "
                                     u"<fromdate> to <todate>"};
constexpr Message kFromBelowMinimum{3582,
                                    u"From Measure is less than route (<routeTableName>) "
                                    u"(<route_oid>) minimum measure (<route_frommeasure>) - "
                                    u"<fromdate> to <todate>"};
constexpr Message kFromAboveMaximum{3583,
                                    u"From Measure greater than route (<routeTableName>) "
                                    u"(<route_oid>) maximum measure (<route_tomeasure>) - "
                                    u"<fromdate> to <todate>"};
constexpr Message kToBelowMinimum{3584,
                                  u"To Measure less than route (<routeTableName>) (<route_oid>) "
                                  u"minimum measure (<route_frommeasure>) - <fromdate> to "
                                  u"<todate>"};
constexpr Message kToAboveMaximum{3585,
                                  u"To Measure greater than route (<routeTableName>) "
                                  u"(<route_oid>) maximum measure (<route_tomeasure>) - "
                                  u"<fromdate> to <todate>"};
// A new message has to be listed here as well, because this array is what gets registered.
constexpr Message kMessages[] = {kPointBelowMinimum, kPointAboveMaximum, kFromBelowMinimum,
                                 kFromAboveMaximum,  kToBelowMinimum,    kToAboveMaximum};
// The flag is there for its initializer, which registers the texts during static initialization;
// nothing reads it, hence the attribute.
[[maybe_unused]] const bool kMessagesRegistered = VettorUtilities::RegisterMessages(kMessages);

/// Replaces each occurrence, left to right; what was put in is not searched again.
void ReplaceAll(String& text, TextView placeholder, TextView value) {
  // Searching on from the end of the inserted value keeps the loop finite even when the value
  // itself contains the placeholder.
  for (size_t at = text.find(placeholder); at != String::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

int32_t VettorInvalidEventChecks::FormatMeasureErrorMessage(
    int32_t errorKind, bool pointEvent, const String& routeTableName, int64_t routeOid,
    double routeFromMeasure, double routeToMeasure, DATE fromDate, DATE toDate, String& message) {
  const String from = EventDateText(fromDate);
  // An end date of 0 means the period is still open, so a fixed text takes the place of a date.
  const String to = toDate == 0 ? LoadedMessage(kPresentTime) : EventDateText(toDate);
  const Message* chosen = nullptr;
  int32_t number = 0;
  if (pointEvent) {
    // The comma puts both assignments under the one condition. Points have a single measure and
    // thus two kinds. Numbers 900 and 901 are shared with the from measure of lines, so the number
    // alone doesn't tell the two apart.
    if (errorKind == 1) chosen = &kPointBelowMinimum, number = 900;
    if (errorKind == 2) chosen = &kPointAboveMaximum, number = 901;
  } else {
    if (errorKind == 1) chosen = &kFromBelowMinimum, number = 900;
    if (errorKind == 2) chosen = &kFromAboveMaximum, number = 901;
    // Kinds 3 and 4 concern the to measure and exist for lines only: kind 3 gives 902 for a line,
    // but 0 and no text for a point.
    if (errorKind == 3) chosen = &kToBelowMinimum, number = 902;
    if (errorKind == 4) chosen = &kToAboveMaximum, number = 903;
  }
  // Without a match the caller's text stays, and the replacements below still run on it. Replacing
  // a placeholder that the text lacks changes nothing, so all six can be tried on every message.
  if (chosen) message = LoadedMessage(*chosen);
  ReplaceAll(message, u"<routeTableName>", routeTableName);
  ReplaceAll(message, u"<route_oid>", VariantToString(Variant(routeOid)));
  ReplaceAll(message, u"<route_frommeasure>", VariantToString(Variant(routeFromMeasure)));
  ReplaceAll(message, u"<route_tomeasure>", VariantToString(Variant(routeToMeasure)));
  ReplaceAll(message, u"<fromdate>", from);
  ReplaceAll(message, u"<todate>", to);
  // The message texts have no final period of their own.
  message += u".";
  return number;
}

HRESULT VettorInvalidEventChecks::FindInvalidEventMeasures(int32_t ruleKey, const BString&,
                                                           const BString& eventDataset,
                                                           Network* network, EventTable* eventTable,
                                                           VettorErrorResults& errors) {
  int32_t geometryType = 0;
  ISpatialReferencePtr reference;
  // Supplies the geometry type and spatial reference with which the shape of each row is built, so
  // it has to come before the rows are read.
  RETURN_IF_FAILED(dataManager_->GetDatasetTable(eventDataset, &geometryType, &reference));
  const auto& selected = selection.at(dataManager_->GetDatasetClassId(eventDataset));
  const InvalidEventRuleParameters& rule = ruleParameters.at(ruleKey);
  VettorUtilities::VettorEventRuleQueries queries;
  // The tolerance goes into the queries, so a row that comes back is already an error and its
  // measures aren't compared again here.
  RETURN_IF_FAILED(VettorUtilities::CreateEventRuleQueries(
      qeltVettorInvalidEventMeasures, eventTable, network, rule.tolerance, queries));
  const String dataset(eventDataset.View());
  // No rows from a query is a normal outcome and leaves the result at S_OK.
  for (const auto& [kind, sql] : queries) {
    std::shared_ptr<VettorSelectCursor> cursor;
    EventQueryColumns columns;
    // A point event has one measure column, a line event a from and a to measure. The flag has to
    // agree with the geometry type tested for each row, because the line branch there reads
    // columns that are opened only in the else part.
    if (eventTable->IsPointEvent) {
      RETURN_IF_FAILED(
          columns.Open(*dataManager_->Store(), sql,
                       {u"event_oid", u"event_globalid", u"event_shape", u"event_fromdate",
                        u"event_todate", u"route_oid", u"route_frommeasure", u"route_tomeasure",
                        u"route_fromdate", u"route_todate", u"event_measure"},
                       cursor));
    } else {
      RETURN_IF_FAILED(columns.Open(
          *dataManager_->Store(), sql,
          {u"event_oid", u"event_globalid", u"event_shape", u"event_fromdate", u"event_todate",
           u"route_oid", u"route_frommeasure", u"route_tomeasure", u"route_fromdate",
           u"route_todate", u"event_frommeasure", u"event_tomeasure"},
          cursor));
    }
    const HRESULT read = ForEachSelectedRow(
        *cursor, columns, selected, ruleKey, u"event_shape", reference.Get(), geometryType,
        [&](int64_t eventOid, const IGeometryPtr& geometry) -> HRESULT {
          DATE eventFrom = 0, eventTo = 0, routeFrom = 0, routeTo = 0;
          BString globalId;
          int64_t routeOid = 0;
          double routeMin = 0, routeMax = 0;
          RETURN_IF_FAILED(columns.Date(*cursor, u"event_fromdate", eventFrom));
          RETURN_IF_FAILED(columns.Date(*cursor, u"event_todate", eventTo));
          RETURN_IF_FAILED(columns.Text(*cursor, u"event_globalid", globalId));
          RETURN_IF_FAILED(columns.Integer64(*cursor, u"route_oid", routeOid));
          RETURN_IF_FAILED(columns.Double(*cursor, u"route_frommeasure", routeMin));
          RETURN_IF_FAILED(columns.Double(*cursor, u"route_tomeasure", routeMax));
          RETURN_IF_FAILED(columns.Date(*cursor, u"route_fromdate", routeFrom));
          RETURN_IF_FAILED(columns.Date(*cursor, u"route_todate", routeTo));
          // The message gives the time that event and route have in common, which starts at the
          // later of the two start dates.
          const DATE periodFrom = std::max(eventFrom, routeFrom);
          // 0 is an open end and has to be handled before std::min, which would take it for the
          // earliest date. With an event from 100 to 0 and a route from 40 to 250, the period is
          // 100 to 250; with both ends open it stays 0 and is shown as the present.
          const DATE periodTo = eventTo == 0   ? routeTo
                                : routeTo == 0 ? eventTo
                                               : std::min(eventTo, routeTo);
          // The query's kind is used as the number that FormatMeasureErrorMessage expects, so the
          // two numberings must stay in step.
          const int32_t errorKind = static_cast<int32_t>(kind);
          String message;
          // The whole event shape is the default; for a line it is narrowed below to the end at
          // fault.
          IGeometryPtr errorShape = geometry;
          int32_t number = 0;
          if (geometryType == qeltGeometryPoint) {
            number = FormatMeasureErrorMessage(errorKind, true, network->Name, routeOid, routeMin,
                                               routeMax, periodFrom, periodTo, message);
          } else {
            number = FormatMeasureErrorMessage(errorKind, false, network->Name, routeOid, routeMin,
                                               routeMax, periodFrom, periodTo, message);
            double unused = 0;
            RETURN_IF_FAILED(columns.Double(*cursor, u"event_frommeasure", unused));
            RETURN_IF_FAILED(columns.Double(*cursor, u"event_tomeasure", unused));
            RETURN_IF_FAILED(columns.Double(*cursor, u"route_frommeasure", unused));
            RETURN_IF_FAILED(columns.Double(*cursor, u"route_tomeasure", unused));
            // The end of the line that lies out of the route's range.
            IPointPtr end;
            // A geometry that isn't a curve gives a null pointer here, and the end stays null.
            if (const ICurvePtr line{geometry}) {
              // Kinds 1 and 2 are about the from measure and so take the start of the line; 3 and
              // 4 are about the to measure and take its end.
              if (errorKind <= 2) {
                line->get_FromPoint(&end);
              } else {
                line->get_ToPoint(&end);
              }
            }
            // Starts as true so that a missing end point counts as empty and the error keeps the
            // whole line.
            VARIANT_BOOL empty = VARIANT_TRUE;
            if (end) end->get_IsEmpty(&empty);
            if (!empty) errorShape = IGeometryPtr(end);
          }
          // An event that is out of range on several routes, or at both ends, collects several
          // errors in one entry. The rule key goes with each error, since the passed features are
          // worked out per rule.
          FileEventError(errors, dataset, VettorUtilities::StringToGuid(globalId.View()), eventOid,
                         {errorShape, message, number, ruleKey});
          return S_OK;
        });
    // A failed read skips the remaining queries, while errors already filed stay in the map.
    RETURN_IF_FAILED(read);
  }
  return S_OK;
}

}  // namespace morvath
