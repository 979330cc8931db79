#pragma once

// The repositories of the staged linear-referencing tables: centerlines, centerline sequences,
// line events and the routes of one network. Each takes its field names from the system's
// definition and reads the staged copy of its table; an empty table name stands for the system's
// own table under the name with which it is staged.

#include <cstdint>
#include <vector>

#include "morvath/linearref/definition/lrs.h"
#include "morvath/linearref/repositories/line_routes.h"
#include "morvath/linearref/repositories/lrs_repository.h"
#include "morvath/linearref/repositories/lrs_rows.h"
#include "morvath/model/geometry/spatial_reference.h"

namespace morvath::VettorLocationReferencing {

class VettorLrsCenterlineRepository : public VettorLrsKivRepository<VettorLrsCenterline> {
 public:
  /// The third argument is not used. A null definition throws std::invalid_argument "lrs".
  VettorLrsCenterlineRepository(VettorDataManager* dataManager, VettorLrs* lrs, int64_t unused,
                                const String& tableName);

  VettorLrs* Lrs = nullptr;
  VettorLrsFieldInfo CenterlineIdField;
  ISpatialReferencePtr SpatialReference;
  uint32_t GeometryType = 0;

  void ResolveFields(const std::vector<VettorColumnDescription>& columns) override;
  void ResolveTableFields(IFieldsPtr& fields) override;
  void FillRow(VettorLrsCenterline& row, const std::vector<String>& fields) override;
};

class VettorLrsCenterlineSequenceRepository
    : public VettorLrsTemporalRepository<VettorLrsCenterlineSequence> {
 public:
  /// The definition must not be null.
  VettorLrsCenterlineSequenceRepository(VettorDataManager* dataManager, VettorLrs* lrs,
                                        bool readAllColumns, double viewDate,
                                        const String& tableName);

  VettorLrsFieldInfo NetworkIdField;
  VettorLrsFieldInfo RouteIdField;
  VettorLrsFieldInfo CenterlineIdField;

  void ResolveFields(const std::vector<VettorColumnDescription>& columns) override;
  void ResolveTableFields(IFieldsPtr& fields) override;
  void FillRow(VettorLrsCenterlineSequence& row, const std::vector<String>& fields) override;
};

class VettorLrsLineEventRepository : public VettorLrsTemporalRepository<VettorLrsLineEvent> {
 public:
  /// An empty table name throws std::invalid_argument "table"; a table of point events throws
  /// std::logic_error.
  VettorLrsLineEventRepository(VettorDataManager* dataManager, const String& tableName,
                               const VettorLrsEventTable& eventTable, bool readAllColumns,
                               double viewDate);

  VettorLrsFieldInfo RouteIdField;
  VettorLrsFieldInfo ToRouteIdField;
  VettorLrsFieldInfo EventIdField;
  VettorLrsFieldInfo FromMeasureField;
  VettorLrsFieldInfo ToMeasureField;
  VettorLrsFieldInfo LocErrorField;
  /// Always null: event shapes are decoded as polylines without a spatial reference.
  ISpatialReferencePtr SpatialReference;
  uint32_t GeometryType = 7;

  void ResolveFields(const std::vector<VettorColumnDescription>& columns) override;
  void ResolveTableFields(IFieldsPtr& fields) override;
  void FillRow(VettorLrsLineEvent& row, const std::vector<String>& fields) override;
};

class VettorLrsNetworkRouteRepository : public VettorLrsTemporalRepository<VettorLrsNetworkRoute> {
 public:
  /// Throws std::runtime_error when the definition has no network of that id, or when the
  /// network names no route id field.
  VettorLrsNetworkRouteRepository(VettorDataManager* dataManager, VettorLrs* lrs, int32_t networkId,
                                  bool readAllColumns, double viewDate, const String& tableName);

  /// Replaces the entries by the routes of the lines, one entry for each line and period with
  /// the routes valid in it; nothing for a network without lines. S_OK; the failures of the
  /// query are thrown, and E_FAIL when the table has no line id column.
  template <class LineIdMap>
  HRESULT QueryLineRoutes(const LineIdMap& lineIds, std::vector<LineRouteSlice>& entries) {
    std::vector<String> ids;
    ids.reserve(lineIds.size());
    for (const auto& entry : lineIds) ids.push_back(entry.first);
    return QueryLineRoutesOf(ids, entries);
  }
  /// The same for the line ids listed.
  HRESULT QueryLineRoutesOf(const std::vector<String>& lineIds,
                            std::vector<LineRouteSlice>& entries);

  VettorLrsFieldInfo RouteIdField;
  VettorLrsFieldInfo RouteNameField;
  VettorLrsFieldInfo LineIdField;
  VettorLrsFieldInfo LineNameField;
  VettorLrsFieldInfo LineOrderField;
  /// Not owned.
  const VettorLrsNetwork* Network = nullptr;
  ISpatialReferencePtr SpatialReference;
  uint32_t GeometryType = 0;

  void ResolveFields(const std::vector<VettorColumnDescription>& columns) override;
  void ResolveTableFields(IFieldsPtr& fields) override;
  void FillRow(VettorLrsNetworkRoute& row, const std::vector<String>& fields) override;
};

}  // namespace morvath::VettorLocationReferencing
