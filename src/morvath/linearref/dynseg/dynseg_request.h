#pragma once

// What a caller asks of the dynamic segmentation: the routes of one network, the event tables to
// lay over them, and the table of the local store that receives one row per piece.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/repositories/field_info.h"
#include "morvath/platform/framework/text/string.h"

namespace morvath {

class VettorDataManager;

namespace VettorLocationReferencing {

/// The kind of an event table that is one of the segmented network's own.
inline constexpr uint32_t kOwnEventTable = 1;
/// The kind of an event table that the network does not list.
inline constexpr uint32_t kOtherEventTable = 2;

/// One event table to lay over the routes. The pointers are not owned; the definition outlives
/// the request.
struct EventFeatureClassLrsProperties {
  EventFeatureClassLrsProperties() = default;
  EventFeatureClassLrsProperties(const EventFeatureClassLrsProperties&) = default;
  EventFeatureClassLrsProperties& operator=(const EventFeatureClassLrsProperties&) = default;
  virtual ~EventFeatureClassLrsProperties() = default;

  /// The dataset name under which the event feature class is staged.
  String name;
  VettorLrs* lrs = nullptr;
  /// The network whose events these are.
  VettorLrsNetwork* network = nullptr;
  /// The network's registration of the table; null when it has none.
  VettorLrsEventTable* eventTable = nullptr;
  /// A filter on the events; may be empty.
  String builderText;
  /// `kOwnEventTable`, or `kOtherEventTable`.
  uint32_t status = kOtherEventTable;
};

/// (position in the source row's values, position in the output table).
using DynSegColumnPairs = std::vector<std::pair<int32_t, int32_t>>;
/// Output column name -> the source column, with its output position and kind.
using DynSegColumnInfos = std::unordered_map<String, VettorLrsFieldInfo, TextHash>;

/// One segmentation. `CreateDynSegTable` fills the column positions and maps and makes the table;
/// `GenerateDynSegTable` fills it.
struct DynSegRequest {
  // The positions of the leading columns in the output table; -1 while absent.
  int32_t routeIdIndex = -1;
  int32_t fromDateIndex = -1;
  int32_t toDateIndex = -1;
  int32_t fromMeasureIndex = -1;
  int32_t toMeasureIndex = -1;
  int32_t geometryIndex = -1;
  /// Not owned.
  VettorDataManager* dataManager = nullptr;
  /// The dataset name of the network's staged routes.
  String routeTableName;
  /// A filter on the routes, ending in a blank; may be empty.
  String routeWhereClause;
  /// The local table that receives the rows.
  String outputTableName;
  /// Entry 0 for the route table, entry k + 1 for event table k.
  std::vector<DynSegColumnPairs> columnPairs;
  std::vector<DynSegColumnInfos> columnInfos;
  VettorLrs* lrs = nullptr;
  VettorLrsNetwork* network = nullptr;
  /// In the order of their columns.
  std::vector<EventFeatureClassLrsProperties> eventTables;
  bool writeGeometry = true;
  /// The tolerance of measure comparisons.
  double measureTolerance = 0;
  /// How far from a route a point may lie to be measured on it, and the tolerance below which
  /// the rest of an event's stretch is left uncovered.
  double eventTolerance = 0;
};

}  // namespace VettorLocationReferencing
}  // namespace morvath
