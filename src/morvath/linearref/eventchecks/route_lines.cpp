#include "morvath/linearref/eventchecks/route_lines.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "morvath/platform/sqlite/sql_names.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/route_measures_table.h"

namespace morvath {
namespace {

constexpr double kRouteEnd = std::numeric_limits<double>::max();
constexpr double kRouteStart = std::numeric_limits<double>::lowest();

String Quoted(TextView name) { return FromUtf8(sqlite::QuoteName(name)); }

}  // namespace

HRESULT RouteLines::Load(VettorDataManager& dataManager,
                         const VettorLocationReferencing::VettorLrsNetwork& network) {
  const String sql = u"SELECT objectid, " + Quoted(network.LineIdFieldName) + u", " +
                     Quoted(network.LineOrderFieldName) + u", " +
                     Quoted(network.PersistedFeatureClassRouteIdFieldName) + u" FROM " +
                     Quoted(VettorUtilities::IntermediateRouteTableName(network.Name));
  std::shared_ptr<VettorSelectCursor> cursor;
  RETURN_IF_FAILED(dataManager.Store()->Select(sql, cursor));
  HRESULT stepped;
  while ((stepped = cursor->Next()) == S_OK) {
    int64_t objectId = 0;
    int32_t order = 0;
    BString lineId, routeId;
    RETURN_IF_FAILED(cursor->GetInteger64(0, &objectId));
    RETURN_IF_FAILED(cursor->GetString(1, &lineId));
    RETURN_IF_FAILED(cursor->GetInteger(2, &order));
    RETURN_IF_FAILED(cursor->GetString(3, &routeId));
    const String line(lineId.View());
    rows_.try_emplace(objectId, line, order);
    places_.try_emplace(Key(line, routeId.View()), order);
  }
  return FAILED(stepped) ? stepped : S_OK;
}

bool RouteLines::Share(int64_t routeOid, TextView routeId, TextView fromRouteId, double fromMeasure,
                       TextView toRouteId, double toMeasure, double& low, double& high) const {
  // An event without a to-route starts and ends on its route.
  if (toRouteId.empty()) toRouteId = fromRouteId;
  if (fromRouteId == toRouteId) {
    low = std::min(fromMeasure, toMeasure);
    high = std::max(fromMeasure, toMeasure);
    return routeId == fromRouteId;
  }
  const auto row = rows_.find(routeOid);
  if (row == rows_.end()) return false;
  const auto& [line, order] = row->second;
  const auto from = places_.find(Key(line, fromRouteId));
  const auto to = places_.find(Key(line, toRouteId));
  if (from == places_.end() || to == places_.end()) return false;
  const bool inOrder = from->second <= to->second;
  const TextView first = inOrder ? fromRouteId : toRouteId;
  const TextView last = inOrder ? toRouteId : fromRouteId;
  low = kRouteStart;
  high = kRouteEnd;
  if (routeId == first) {
    low = inOrder ? fromMeasure : toMeasure;
    return true;
  }
  if (routeId == last) {
    high = inOrder ? toMeasure : fromMeasure;
    return true;
  }
  return std::min(from->second, to->second) < order && order < std::max(from->second, to->second);
}

String RouteLines::Key(TextView line, TextView routeId) {
  return String(line) + u'\n' + String(routeId);
}

}  // namespace morvath
