#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "morvath/linearref/eventchecks/event_gaps_check.h"
#include "morvath/quality/manager/data_manager.h"

namespace morvath {
namespace {

/// A stretch of a route, or of an event on it, valid during a period; dates are OLE dates, 0 open.
struct DatedRange {
  double fromDate = 0;
  double toDate = 0;
  double low = 0;
  double high = 0;

  /// Both ends of the period count as inside.
  bool ValidAt(double t) const {
    return (fromDate == 0 || fromDate <= t) && (toDate == 0 || t <= toDate);
  }
};

struct RouteGroup {
  int64_t objectId = -1;
  String routeId;
  std::vector<DatedRange> slices;
  std::vector<DatedRange> events;
};

/// Takes the event (lo, hi), widened by the tolerance, out of the sorted, disjoint ranges. A range
/// the event trims is cut at lo or hi themselves, so what is left of it is longer than the
/// tolerance.
void Subtract(std::vector<MeasureRange>& ranges, double lo, double hi, double tol) {
  if (ranges.empty()) return;
  const MeasureRange first = ranges.front(), last = ranges.back();
  if (lo - tol > last.second || first.first > hi + tol ||
      (lo > last.second && lo - tol > last.first) ||
      (first.first > hi && first.second > hi + tol)) {
    return;
  }
  size_t i = 0;
  while (i < ranges.size() && !(lo < ranges[i].second || lo - tol <= ranges[i].first)) ++i;
  if (i == ranges.size()) return;
  if (ranges[i].first >= hi && ranges[i].second > hi + tol) return;
  while (i < ranges.size() && ranges[i].first < hi + tol) {
    MeasureRange& r = ranges[i];
    if (r.first >= lo - tol) {
      if (r.second > hi + tol) {
        r.first = hi;
        return;
      }
      ranges.erase(ranges.begin() + static_cast<ptrdiff_t>(i));
      continue;
    }
    if (r.second > hi + tol) {
      const MeasureRange after{hi, r.second};
      r.second = lo;
      ranges.insert(ranges.begin() + static_cast<ptrdiff_t>(i) + 1, after);
      return;
    }
    r.second = lo;
    ++i;
  }
}

/// Walks the route's time line interval by interval and keeps, for each stretch left uncovered,
/// the period during which it stays so.
std::vector<DatedRange> GapsOf(const RouteGroup& group, double tolerance) {
  std::set<double> bounds;
  for (const auto* list : {&group.slices, &group.events}) {
    for (const DatedRange& range : *list) {
      bounds.insert(range.fromDate);
      bounds.insert(range.toDate);
    }
  }
  const bool open = bounds.erase(0) > 0;
  std::vector<DatedRange> entries;
  double previous = 0;
  const auto probe = [&](double t, double current) {
    std::vector<MeasureRange> uncovered;
    for (const DatedRange& slice : group.slices) {
      if (slice.ValidAt(t)) uncovered.emplace_back(slice.low, slice.high);
    }
    if (!uncovered.empty()) {
      MergeMeasureRanges(uncovered);
      for (const DatedRange& event : group.events) {
        if (event.ValidAt(t)) Subtract(uncovered, event.low, event.high, tolerance);
      }
      for (const MeasureRange& gap : uncovered) {
        const auto lasting = std::ranges::find_if(entries, [&](const DatedRange& entry) {
          return entry.toDate == previous && entry.low == gap.first && entry.high == gap.second;
        });
        if (lasting != entries.end()) {
          lasting->toDate = current;
        } else {
          entries.push_back({previous, current, gap.first, gap.second});
        }
      }
    }
    previous = current;
  };
  bool first = true;
  for (const double bound : bounds) {
    probe(first ? -std::abs(2 * bound) : (previous + bound) / 2, bound);
    first = false;
  }
  if (open) probe(std::abs(2 * previous), 0);
  return entries;
}

}  // namespace

void MergeMeasureRanges(std::vector<MeasureRange>& ranges) {
  if (ranges.size() < 2) return;
  std::ranges::sort(ranges);
  size_t kept = 0;
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].first <= ranges[kept].second) {
      ranges[kept].second = std::max(ranges[kept].second, ranges[i].second);
    } else {
      ranges[++kept] = ranges[i];
    }
  }
  ranges.resize(kept + 1);
}

HRESULT VettorFindEventGapsCheck::FindGaps(const String& query,
                                           const std::unordered_set<int64_t>& routesToValidate,
                                           std::unordered_set<int64_t>& routesSeen,
                                           VettorEventGaps& gaps, double tolerance,
                                           const RouteLines* lines) {
  if (!dataManager_ || !dataManager_->Store()) return E_FAIL;
  std::shared_ptr<VettorSelectCursor> cursor;
  RETURN_IF_FAILED(dataManager_->Store()->Select(query, cursor));
  const int32_t columnsNeeded = lines ? 13 : 11;
  std::vector<RouteGroup> groups;
  std::unordered_map<int64_t, size_t> groupOf;
  HRESULT stepped;
  while ((stepped = cursor->Next()) == S_OK) {
    if (cursor->ColumnCount() < 1) return E_INVALIDARG;
    int64_t objectId = 0;
    RETURN_IF_FAILED(cursor->GetInteger64(0, &objectId));
    if (!routesToValidate.contains(objectId)) continue;
    routesSeen.insert(objectId);
    if (cursor->ColumnCount() < columnsNeeded) return E_INVALIDARG;
    BString routeId, eventId, fromRouteId, toRouteId;
    DatedRange slice, event;
    double fromM = 0, toM = 0, eventFromM = 0, eventToM = 0;
    RETURN_IF_FAILED(cursor->GetString(1, &routeId));
    RETURN_IF_FAILED(cursor->GetDate(2, &slice.fromDate));
    RETURN_IF_FAILED(cursor->GetDate(3, &slice.toDate));
    RETURN_IF_FAILED(cursor->GetDouble(4, &fromM));
    RETURN_IF_FAILED(cursor->GetDouble(5, &toM));
    RETURN_IF_FAILED(cursor->GetString(6, &eventId));
    RETURN_IF_FAILED(cursor->GetDate(7, &event.fromDate));
    RETURN_IF_FAILED(cursor->GetDate(8, &event.toDate));
    RETURN_IF_FAILED(cursor->GetDouble(9, &eventFromM));
    RETURN_IF_FAILED(cursor->GetDouble(10, &eventToM));
    if (lines) {
      RETURN_IF_FAILED(cursor->GetString(11, &fromRouteId));
      RETURN_IF_FAILED(cursor->GetString(12, &toRouteId));
    }
    const auto [at, created] = groupOf.try_emplace(objectId, groups.size());
    if (created) groups.push_back({objectId, String(routeId.View()), {}, {}});
    RouteGroup& group = groups[at->second];
    slice.low = std::min(fromM, toM);
    slice.high = std::max(fromM, toM);
    group.slices.push_back(slice);
    if (eventId.empty()) continue;
    // On a line network the row pairs the event with a route of its line; it covers only its
    // share of that route, while the line holds both its routes.
    if (lines) {
      for (const LineShare& share :
           lines->Shares(objectId, routeId.View(), fromRouteId.View(), eventFromM, toRouteId.View(),
                         eventToM, event.fromDate, event.toDate)) {
        group.events.push_back({share.fromDate, share.toDate, share.low, share.high});
      }
      continue;
    }
    event.low = std::min(eventFromM, eventToM);
    event.high = std::max(eventFromM, eventToM);
    group.events.push_back(event);
  }
  // Only the end of the rows ends them; a failed step would report stretches as gaps.
  if (FAILED(stepped)) return stepped;
  for (const RouteGroup& group : groups) {
    auto& found = gaps[group.objectId];
    for (const DatedRange& entry : GapsOf(group, tolerance)) {
      found.push_back(
          {group.objectId, group.routeId, entry.low, entry.high, entry.fromDate, entry.toDate});
    }
    if (found.empty()) gaps.erase(group.objectId);
  }
  return S_OK;
}

}  // namespace morvath
