#pragma once

// The events of one event table for a batch of routes, and the pieces of them placed on the
// routes of the segmented network.

#include <cstdint>
#include <memory>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/dynseg/event_slice.h"
#include "morvath/linearref/dynseg/line_membership.h"
#include "morvath/linearref/dynseg/network_route_reader.h"
#include "morvath/linearref/repositories/line_routes.h"
#include "morvath/linearref/repositories/lrs_repositories.h"
#include "morvath/linearref/repositories/lrs_rows.h"

namespace morvath::VettorLocationReferencing {

struct DynSegRequest;

/// Route ids per query of the events on them.
inline constexpr size_t kRouteIdsPerQuery = 20000;

/// The ids, each in single quotes with its own quotes doubled, joined by "," without blanks.
String QuotedValueList(const std::vector<String>& ids, size_t first, size_t last);

/// Whether a and b lie within the tolerance of each other; false when any is NaN or infinite.
bool IsWithinTolerance(double a, double b, double tolerance);

class EventCache {
 public:
  /// Reads the table staged under `eventFeatureClass`, a dataset name, with the fields named
  /// (all its columns for none), keeping to `baseWhereClause` when it is not empty. An empty name
  /// throws std::invalid_argument "eventFeatureClass"; the failures of the repository are thrown.
  EventCache(VettorDataManager* dataManager, const VettorLrsEventTable& eventTable,
             const String& eventFeatureClass, const String& baseWhereClause,
             const std::vector<String>& fieldNames, double tolerance);
  EventCache(const EventCache&) = delete;
  EventCache& operator=(const EventCache&) = delete;

  /// Replaces the events by those on the routes of the ids (or, for events that may run across
  /// routes, starting or ending on one), sorted by route id, leaving out those that end before
  /// they start. Route id fields that are no column of the staged table throw E_FAIL, as do the
  /// failures of the repository.
  template <class RouteIds>
  void ReadEvents(const RouteIds& routeIds) {
    std::vector<String> ids;
    ids.reserve(routeIds.size());
    for (const auto& id : routeIds) ids.push_back(KeyOf(id));
    ReadEventsOf(std::move(ids));
  }
  void ReadEventsOf(std::vector<String> routeIds);

  /// Appends a slice to each route of the batch (sorted by route id) that holds the event in a
  /// period of both, with the event's measures in ascending order.
  void AssignToRoutes(const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes);
  /// Appends the slices of the events that run along a line from one route to another.
  void AssignAlongLines(const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& routes,
                        const LineIdsByRoute& lineIdByRoute, std::vector<LineRouteSlice> lines);
  /// Replaces the slices by the events of the reader's network carried over the centerlines that
  /// its routes share with the batch, resolved. A point collection that fails throws E_FAIL.
  void TransferThroughCenterlines(
      const NetworkRouteReader& reader,
      const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
      const ByRouteId<std::vector<CenterlineLink>>& links, const DynSegRequest& request);
  /// The same for events that start on one route of the other network and end on another.
  void TransferSpanningThroughCenterlines(
      const NetworkRouteReader& reader,
      const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
      const ByRouteId<std::vector<CenterlineLink>>& links, const DynSegRequest& request);
  /// Makes each route's slices, period by period, a chain of pieces that touch and do not overlap,
  /// the piece that reaches furthest winning.
  void ResolveOverlaps();

  std::vector<std::unique_ptr<VettorLrsLineEvent>> events;
  EventSlices slices;
  /// Whether the events may start on one route and end on another.
  bool spansRoutes = false;
  std::unique_ptr<VettorLrsLineEventRepository> repository;
  String routeIdField;
  String toRouteIdField;
  String baseWhereClause;
  std::vector<String> fieldNames;
  /// Non-negative.
  double tolerance = 0;

 private:
  static const String& KeyOf(const String& id) { return id; }
  template <class Pair>
  static const String& KeyOf(const Pair& entry) {
    return entry.first;
  }
  /// The staged column of the field, quoted; E_FAIL for none.
  String RouteColumn(const VettorLrsFieldInfo& field) const;
  /// The frame of both transfers: the slices made anew by `place` (event index, event) for each
  /// event, whose shape is let go of once placed, then resolved. No routes of the other network
  /// in the batch: the events go, and nothing is placed.
  template <class Place>
  void PlaceEach(const NetworkRouteReader& reader, Place place);
  /// A measure carried from the other route to the segmented one; NaN when it can't be.
  double Transfer(const NetworkRouteReader& reader,
                  const std::vector<std::unique_ptr<VettorLrsNetworkRoute>>& primaryRoutes,
                  uint64_t otherIndex, uint64_t primaryIndex, double measure,
                  double searchTolerance) const;
};

}  // namespace morvath::VettorLocationReferencing
