/*
 * Works out which part of a route row an event covers when it may run across several routes of one
 * line. Load reads the network's route table once into two indexes, one by object id and one by
 * line and route id. Shares looks up the row by the first and the event's two end routes by the
 * second, then compares their orders on the line and intersects their periods. Load must have
 * succeeded before Shares can place an event that spans two routes.
 */
#include "morvath/linearref/eventchecks/route_lines.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "morvath/linearref/dynseg/date_ranges.h"
#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/route_measures_table.h"

namespace morvath {
namespace {

using VettorLocationReferencing::DateRangesOverlap;
using VettorLocationReferencing::EarlierToDate;
using VettorLocationReferencing::LaterFromDate;

constexpr double kRouteEnd = std::numeric_limits<double>::max();
// lowest() is the most negative double; min() would be the smallest positive normal one and would
// cut off measures at or below zero.
constexpr double kRouteStart = std::numeric_limits<double>::lowest();

/// The column, or no value when the network names none.
String Column(TextView name) {
  // Selecting NULL keeps the column positions fixed, so the numbered reads in Load hold for
  // networks that lack a field.
  return name.empty() ? String(u"NULL") : FromUtf8(sqlite::QuoteName(name));
}

/// Narrows (from, to) to the period (otherFrom, otherTo); false when they share no time.
bool Narrow(double& from, double& to, double otherFrom, double otherTo) {
  // Tested before anything is written, so a false result leaves `from` and `to` as they were.
  if (!DateRangesOverlap(from, to, otherFrom, otherTo)) return false;
  from = LaterFromDate(from, otherFrom);
  to = EarlierToDate(to, otherTo);
  return true;
}

}  // namespace

HRESULT RouteLines::Load(VettorDataManager& dataManager,
                         const VettorLocationReferencing::VettorLrsNetwork& network) {
  const String sql =
      u"SELECT objectid, " + Column(network.LineIdFieldName) + u", " +
      Column(network.LineOrderFieldName) + u", " +
      Column(network.PersistedFeatureClassRouteIdFieldName) + u", " +
      Column(network.FromDateFieldName) + u", " + Column(network.ToDateFieldName) + u" FROM " +
      FromUtf8(sqlite::QuoteName(VettorUtilities::IntermediateRouteTableName(network.Name)));
  std::shared_ptr<VettorSelectCursor> cursor;
  RETURN_IF_FAILED(dataManager.Store()->Select(sql, cursor));
  HRESULT stepped;
  while ((stepped = cursor->Next()) == S_OK) {
    int64_t objectId = 0;
    Place place;
    BString lineId, routeId;
    RETURN_IF_FAILED(cursor->GetInteger64(0, &objectId));
    RETURN_IF_FAILED(cursor->GetString(1, &lineId));
    RETURN_IF_FAILED(cursor->GetInteger(2, &place.order));
    RETURN_IF_FAILED(cursor->GetString(3, &routeId));
    RETURN_IF_FAILED(cursor->GetDate(4, &place.fromDate));
    RETURN_IF_FAILED(cursor->GetDate(5, &place.toDate));
    place.line = String(lineId.View());
    // The copy goes in first because the next line moves from `place`. For a repeated object id,
    // try_emplace keeps the first row, while `places_` receives both.
    places_[Key(place.line, routeId.View())].push_back(place);
    rows_.try_emplace(objectId, std::move(place));
  }
  return FAILED(stepped) ? stepped : S_OK;
}

std::vector<LineShare> RouteLines::Shares(int64_t routeOid, TextView routeId, TextView fromRouteId,
                                          double fromMeasure, TextView toRouteId, double toMeasure,
                                          double eventFrom, double eventTo) const {
  std::vector<LineShare> shares;
  if (toRouteId.empty()) toRouteId = fromRouteId;
  // An event on a single route needs no lookup: it keeps its full period, and its measures are put
  // in ascending order, so 80 to 20 becomes low 20, high 80.
  if (fromRouteId == toRouteId) {
    if (routeId == fromRouteId) {
      shares.push_back(
          {eventFrom, eventTo, std::min(fromMeasure, toMeasure), std::max(fromMeasure, toMeasure)});
    }
    return shares;
  }
  const auto row = rows_.find(routeOid);
  if (row == rows_.end()) return shares;
  const Place& here = row->second;
  const auto from = places_.find(Key(here.line, fromRouteId));
  const auto to = places_.find(Key(here.line, toRouteId));
  if (from == places_.end() || to == places_.end()) return shares;
  // A route can have several rows on the line with different periods, so every pairing is tried
  // and one event can yield several shares.
  for (const Place& start : from->second) {
    for (const Place& end : to->second) {
      double periodFrom = start.fromDate, periodTo = start.toDate;
      if (!Narrow(periodFrom, periodTo, end.fromDate, end.toDate) ||
          !Narrow(periodFrom, periodTo, here.fromDate, here.toDate) ||
          !Narrow(periodFrom, periodTo, eventFrom, eventTo)) {
        continue;
      }
      // The event may run against the line. From route C (order 3, measure 40) to route A (order
      // 1, measure 10), A is first with low 10, C is last with high 40, and a row of order 2
      // between them stays open on both sides.
      const bool inOrder = start.order <= end.order;
      const TextView first = inOrder ? fromRouteId : toRouteId;
      const TextView last = inOrder ? toRouteId : fromRouteId;
      LineShare share{periodFrom, periodTo, kRouteStart, kRouteEnd};
      if (routeId == first) {
        share.low = inOrder ? fromMeasure : toMeasure;
      } else if (routeId == last) {
        share.high = inOrder ? toMeasure : fromMeasure;
      } else if (!(std::min(start.order, end.order) < here.order &&
                   here.order < std::max(start.order, end.order))) {
        continue;
      }
      shares.push_back(share);
    }
  }
  return shares;
}

// The line break separates the parts, so "ab" with "c" and "a" with "bc" give different keys.
String RouteLines::Key(TextView line, TextView routeId) {
  return String(line) + u'\n' + String(routeId);
}

}  // namespace morvath
