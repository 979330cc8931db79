/*
 * Sets up four readers of staged tables on top of a shared base. The constructors check their
 * arguments, take over the field names and settle the table name, and two of them also ask the
 * data manager for the shape parameters. Columns are matched later, when the base first reads and
 * calls ResolveFields; after that it reads the raw values of each row and calls FillRow to turn
 * them into typed fields. QueryLineRoutesOf uses the same path and passes the routes to
 * SliceLineRoutes. The definition must outlive the centerline and network repositories, which keep
 * pointers into it.
 */
#include "morvath/linearref/repositories/lrs_repositories.h"

#include <algorithm>
#include <stdexcept>

#include "morvath/linearref/definition/lrs_names.h"
#include "morvath/linearref/queries/select_queries.h"
#include "morvath/linearref/repositories/row_filling.h"
#include "morvath/model/schema/fields.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// Ids of lines per query.
constexpr size_t kLineIdBatch = 20000;

// Takes pointers because resolving writes into the repository's own members; the order of the list
// has no effect.
void ResolveAll(std::initializer_list<VettorLrsFieldInfo*> infos,
                const std::vector<VettorColumnDescription>& columns) {
  for (VettorLrsFieldInfo* info : infos) info->ResolveInColumns(columns);
}

void ResolveAll(std::initializer_list<VettorLrsFieldInfo*> infos, IFieldsPtr& fields) {
  for (VettorLrsFieldInfo* info : infos) info->ResolveInFields(fields.Get());
  // Clears the caller's pointer, which came by reference. If an info throws, this is skipped and
  // the pointer stays set.
  fields = nullptr;
}

/// The staged dataset's geometry type and spatial reference; none when it has no record.
void ReadShapeParameters(VettorDataManager* dataManager, const String& table, uint32_t& type,
                         ISpatialReferencePtr& reference) {
  if (dataManager == nullptr || table.empty()) return;
  int32_t shapeType = 0;
  ISpatialReferencePtr found;
  // The results go into locals first, so a failed lookup leaves the caller's values alone: type 0
  // and a null reference in both constructors that call this.
  if (SUCCEEDED(dataManager->GetDatasetTable(BString(table), &shapeType, &found))) {
    type = static_cast<uint32_t>(shapeType);
    reference = found;
  }
}

// The blob is passed as a plain pointer, so the source is built anew for each row, while
// CurrentBlob still holds that row's bytes.
ShapeSource ShapeOf(const BlobBufferPtr& blob, uint32_t type, ISpatialReference* reference) {
  return {blob.get(), static_cast<qeltGeometryType>(type), reference};
}

}  // namespace

VettorLrsCenterlineRepository::VettorLrsCenterlineRepository(VettorDataManager* dataManager,
                                                             VettorLrs* lrs, int64_t /*unused*/,
                                                             const String& tableName)
    : Lrs(lrs) {
  if (lrs == nullptr) throw std::invalid_argument("lrs");
  DataManager = dataManager;
  CenterlineIdField = VettorLrsFieldInfo(lrs->FieldNames.Centerline.CenterlineId);
  TableName = tableName;
  if (TableName.empty()) lrs->ResolveCenterlineTableName(TableName);
  // Must follow the fallback above, because it looks the dataset up by the final table name.
  ReadShapeParameters(dataManager, TableName, GeometryType, SpatialReference);
}

void VettorLrsCenterlineRepository::ResolveFields(
    const std::vector<VettorColumnDescription>& columns) {
  ResolveAll({&CenterlineIdField}, columns);
}

// Sets position, type and nullability from a source table but does not mark the fields as
// resolved, so a later EnsureFields matches them again against the staged columns.
void VettorLrsCenterlineRepository::ResolveTableFields(IFieldsPtr& fields) {
  ResolveAll({&CenterlineIdField}, fields);
}

void VettorLrsCenterlineRepository::FillRow(VettorLrsCenterline& row,
                                            const std::vector<String>& fields) {
  FillCenterline(row, fields, CenterlineIdField,
                 ShapeOf(CurrentBlob, GeometryType, SpatialReference.Get()));
}

VettorLrsCenterlineSequenceRepository::VettorLrsCenterlineSequenceRepository(
    VettorDataManager* dataManager, VettorLrs* lrs, bool readAllColumns, double viewDate,
    const String& tableName) {
  if (lrs == nullptr) throw std::invalid_argument("lrs");
  DataManager = dataManager;
  ReadAllColumns = readAllColumns;
  ViewDate = viewDate;
  const auto& names = lrs->FieldNames.CenterlineSequence;
  NetworkIdField = VettorLrsFieldInfo(names.NetworkId);
  RouteIdField = VettorLrsFieldInfo(names.RouteId);
  CenterlineIdField = VettorLrsFieldInfo(names.CenterlineId);
  FromDateField = VettorLrsFieldInfo(names.FromDate);
  ToDateField = VettorLrsFieldInfo(names.ToDate);
  TableName = tableName;
  // Without the local store an empty name stays empty, and the first read then throws E_FAIL from
  // EnsureTable.
  if (TableName.empty() && lrs->UseLocalStore) {
    TableName = lrs->QualifyTableName(lrs->CenterlineSequenceTableName);
  }
}

void VettorLrsCenterlineSequenceRepository::ResolveFields(
    const std::vector<VettorColumnDescription>& columns) {
  // The dates must be matched as well: AddTimeSliceFilter needs both positions and leaves the
  // where clause unchanged when either is -1.
  ResolveAll({&NetworkIdField, &RouteIdField, &CenterlineIdField, &FromDateField, &ToDateField},
             columns);
}

void VettorLrsCenterlineSequenceRepository::ResolveTableFields(IFieldsPtr& fields) {
  ResolveAll({&NetworkIdField, &RouteIdField, &CenterlineIdField, &FromDateField, &ToDateField},
             fields);
}

void VettorLrsCenterlineSequenceRepository::FillRow(VettorLrsCenterlineSequence& row,
                                                    const std::vector<String>& fields) {
  FillCenterlineSequence(row, fields, NetworkIdField, RouteIdField, CenterlineIdField,
                         FromDateField, ToDateField);
}

VettorLrsLineEventRepository::VettorLrsLineEventRepository(VettorDataManager* dataManager,
                                                           const String& tableName,
                                                           const VettorLrsEventTable& eventTable,
                                                           bool readAllColumns, double viewDate) {
  if (tableName.empty()) throw std::invalid_argument("table");
  if (eventTable.IsPointEvent) {
    throw std::logic_error("Cannot create LineEvent repository for point events");
  }
  DataManager = dataManager;
  TableName = tableName;
  ReadAllColumns = readAllColumns;
  ViewDate = viewDate;
  // A name left empty in the event table is no error here; its info resolves to position -1.
  FromDateField = VettorLrsFieldInfo(eventTable.FromDateFieldName);
  ToDateField = VettorLrsFieldInfo(eventTable.ToDateFieldName);
  RouteIdField = VettorLrsFieldInfo(eventTable.RouteIdFieldName);
  ToRouteIdField = VettorLrsFieldInfo(eventTable.ToRouteIdFieldName);
  EventIdField = VettorLrsFieldInfo(eventTable.EventIdFieldName);
  FromMeasureField = VettorLrsFieldInfo(eventTable.FromMeasureFieldName);
  ToMeasureField = VettorLrsFieldInfo(eventTable.ToMeasureFieldName);
  LocErrorField = VettorLrsFieldInfo(eventTable.LocErrorFieldName);
}

void VettorLrsLineEventRepository::ResolveFields(
    const std::vector<VettorColumnDescription>& columns) {
  ResolveAll({&RouteIdField, &ToRouteIdField, &EventIdField, &FromMeasureField, &ToMeasureField,
              &LocErrorField, &FromDateField, &ToDateField},
             columns);
}

void VettorLrsLineEventRepository::ResolveTableFields(IFieldsPtr& fields) {
  ResolveAll({&RouteIdField, &ToRouteIdField, &EventIdField, &FromMeasureField, &ToMeasureField,
              &LocErrorField, &FromDateField, &ToDateField},
             fields);
}

void VettorLrsLineEventRepository::FillRow(VettorLrsLineEvent& row,
                                           const std::vector<String>& fields) {
  // The braces are filled by position and the infos share one type, so a swap would still compile.
  // LocErrorField comes before the measures here, unlike in the lists above.
  FillLineEvent(row, fields,
                {RouteIdField, ToRouteIdField, EventIdField, LocErrorField, FromMeasureField,
                 ToMeasureField, FromDateField, ToDateField},
                ShapeOf(CurrentBlob, GeometryType, SpatialReference.Get()));
}

VettorLrsNetworkRouteRepository::VettorLrsNetworkRouteRepository(VettorDataManager* dataManager,
                                                                 VettorLrs* lrs, int32_t networkId,
                                                                 bool readAllColumns,
                                                                 double viewDate,
                                                                 const String& tableName) {
  if (lrs == nullptr) throw std::invalid_argument("lrs");
  for (const auto& network : lrs->Networks) {
    // Null entries are skipped and the first network with the id wins. The pointer kept belongs to
    // the definition.
    if (network && network->NetworkId == networkId) {
      Network = network.get();
      break;
    }
  }
  if (Network == nullptr) throw std::runtime_error("Cannot find LRS network with provided ID.");
  // Only the route id name is demanded at this point; the other names may be empty and then
  // resolve to -1.
  if (Network->PersistedFeatureClassRouteIdFieldName.empty()) {
    throw std::runtime_error(
        "LRS network is not configured properly. Route ID field is not specified.");
  }
  DataManager = dataManager;
  ReadAllColumns = readAllColumns;
  ViewDate = viewDate;
  RouteIdField = VettorLrsFieldInfo(Network->PersistedFeatureClassRouteIdFieldName);
  RouteNameField = VettorLrsFieldInfo(Network->RouteNameFieldName);
  LineIdField = VettorLrsFieldInfo(Network->LineIdFieldName);
  LineNameField = VettorLrsFieldInfo(Network->LineNameFieldName);
  LineOrderField = VettorLrsFieldInfo(Network->LineOrderFieldName);
  FromDateField = VettorLrsFieldInfo(Network->FromDateFieldName);
  ToDateField = VettorLrsFieldInfo(Network->ToDateFieldName);
  TableName = tableName;
  if (TableName.empty()) lrs->ResolveNetworkTableName(*Network, TableName);
  ReadShapeParameters(dataManager, TableName, GeometryType, SpatialReference);
}

void VettorLrsNetworkRouteRepository::ResolveFields(
    const std::vector<VettorColumnDescription>& columns) {
  ResolveAll({&RouteIdField, &RouteNameField, &LineIdField, &LineNameField, &LineOrderField,
              &FromDateField, &ToDateField},
             columns);
}

void VettorLrsNetworkRouteRepository::ResolveTableFields(IFieldsPtr& fields) {
  ResolveAll({&RouteIdField, &RouteNameField, &LineIdField, &LineNameField, &LineOrderField,
              &FromDateField, &ToDateField},
             fields);
}

void VettorLrsNetworkRouteRepository::FillRow(VettorLrsNetworkRoute& row,
                                              const std::vector<String>& fields) {
  FillNetworkRoute(row, fields,
                   {RouteIdField, RouteNameField, LineIdField, LineNameField, LineOrderField,
                    FromDateField, ToDateField},
                   ShapeOf(CurrentBlob, GeometryType, SpatialReference.Get()));
}

HRESULT VettorLrsNetworkRouteRepository::QueryLineRoutesOf(const std::vector<String>& lineIds,
                                                           std::vector<LineRouteSlice>& entries) {
  // Cleared before the early return, so a network without lines or an empty id list yields no
  // entries rather than the caller's old ones.
  entries.clear();
  if (Network == nullptr || !Network->IsLineNetwork() || lineIds.empty()) return S_OK;
  entries.reserve(lineIds.size());
  // The order matters: reading the columns needs the local table name, and LineIdField.Index is -1
  // until the columns are matched, for which ColumnIdentifier throws E_FAIL.
  EnsureTable();
  EnsureFields();
  // The line id goes into the clause in the spelling of its staged column, which it must be.
  const String lineIdColumn = ColumnIdentifier(LineIdField.Index);
  // Each of these must be a staged column, as Query throws E_FAIL for a name that it can't find,
  // an empty one included.
  const std::vector<String> fields{RouteIdField.Name, LineIdField.Name, LineOrderField.Name,
                                   FromDateField.Name, ToDateField.Name};
  std::vector<std::unique_ptr<VettorLrsNetworkRoute>> routes;
  // Splits a long list over several statements: 45000 ids run as indexes 0 to 19999, 20000 to
  // 39999 and 40000 to 44999.
  for (size_t first = 0; first < lineIds.size(); first += kLineIdBatch) {
    const size_t last = std::min(lineIds.size(), first + kLineIdBatch);
    String where = lineIdColumn + u" in (";
    for (size_t index = first; index < last; ++index) {
      if (index > first) where += u",";
      // A copy, because the escaping changes the text in place. Ids A and B end up as in
      // ('A','B').
      String id = lineIds[index];
      EscapeSingleQuotes(id);
      where += u"'" + id + u"'";
    }
    where += u")";
    // No time slice is applied: the periods are cut from the whole history of a line, which the
    // view date would narrow to one moment.
    auto batch = Query(where, fields, false);
    for (auto& route : batch) routes.push_back(std::move(route));
  }
  // Runs once, after all batches. It sorts only what a single call adds, so a call for each batch
  // would leave the entries ordered within the batches but not across them.
  SliceLineRoutes(routes, entries);
  return S_OK;
}

}  // namespace morvath::VettorLocationReferencing
