#pragma once

// Helpers that the event checks and the route table of the data-quality feature share.

#include <cstdint>

#include "morvath/linearref/definition/lrs_network.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/values/property_set.h"
#include "morvath/model/workspace/dataset.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/framework/text/message.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// A date for the messages of the event checks: the locale's short date, and a blank and its time
/// unless the time is midnight; "<?>" outside the years 100 to 9999. The locale and the flags are
/// not used: the user's locale decides. E_INVALIDARG for a null out.
HRESULT DateToLocaleText(DATE date, uint32_t locale, uint32_t flags, BSTR* text);

/// What the messages of the event checks write for an open end date.
inline constexpr Message kPresentTime{3592, u"present time"};

/// The text of a registered message of the data-quality feature; empty for an id that none has.
String LoadedMessage(const Message& message);

/// `StringUtils::DateToText` of the date as a string; throws as it does.
String EventDateText(DATE date);

/// A rule parameter that holds a text that is not empty; empty otherwise.
String RuleTextParameter(IPropertySet* parameters, TextView key);

/// Names the route fields of an event rule on the network: its route id and dates.
template <class Rule>
void BindRouteFields(const Rule& rule, VettorLocationReferencing::VettorLrsNetwork& network) {
  network.PersistedFeatureClassRouteIdFieldName = rule.routeIdField;
  network.FromDateFieldName = rule.routeFromDateField;
  network.ToDateFieldName = rule.routeToDateField;
}

/// Names the event fields of an event rule on the event table: its route ids, measures and dates;
/// a rule without a to-measure makes it a table of point events. The object id field is that of
/// the event dataset, which may be null.
template <class Rule>
void BindEventFields(const Rule& rule, VettorLocationReferencing::VettorLrsEventTable& table,
                     IDataset* events) {
  table.RouteIdFieldName = rule.eventFromRouteIdField;
  table.ToRouteIdFieldName = rule.eventToRouteIdField;
  table.FromMeasureFieldName = rule.eventFromMeasureField;
  table.ToMeasureFieldName = rule.eventToMeasureField;
  table.FromDateFieldName = rule.eventFromDateField;
  table.ToDateFieldName = rule.eventToDateField;
  table.IsPointEvent = rule.eventToMeasureField.empty();
  BString objectIdField;
  if (const ITablePtr staged{events}) staged->get_OIDFieldName(&objectIdField);
  table.ObjectIdFieldName = String(objectIdField.View());
}

/// A new empty polyline of the object model; null when it can't be made.
IPolylinePtr CreateEmptyPolyline();

}  // namespace morvath
