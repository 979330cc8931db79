/*
 * Lays out the output table of a segmentation and writes its rows. CreateDynSegTable puts the
 * leading columns first, then those of the route table and of the event tables in turn, and
 * records in the request where each carried source value goes. WriteDynSegRows relies on that
 * record: it opens a transaction for one batch and lets RowWriter bind a piece's route, dates,
 * measures and shape, then the route's values, then those of the covering events. The event tables
 * must keep their order in between, because table k is matched with cache k and with entry k + 1
 * of the maps.
 */
#include "morvath/linearref/dynseg/dynseg_table.h"

#include <algorithm>
#include <cmath>

#include "morvath/linearref/dynseg/event_cache.h"
#include "morvath/linearref/dynseg/route_cache.h"
#include "morvath/linearref/queries/string_utils.h"
#include "morvath/model/errors/rows.h"
#include "morvath/platform/com/automation.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/quality/manager/data_manager.h"
#include "morvath/quality/utilities/text_helpers.h"

namespace morvath::VettorLocationReferencing {
namespace {

/// The staging's own columns, which the segmentation leaves out.
constexpr TextView kLeftOut[] = {u"minX", u"minY", u"maxX", u"maxY", u"geometry", u"geometryType"};

bool IsLeftOut(TextView name) {
  return std::any_of(std::begin(kLeftOut), std::end(kLeftOut), [&](TextView part) {
    return VettorUtilities::CompareNamesNoCase(name, part);
  });
}

/// Output position -> kind, for the columns of one source.
std::vector<std::pair<int32_t, int32_t>> MappedColumns(const DynSegRequest& request,
                                                       size_t source) {
  std::vector<std::pair<int32_t, int32_t>> mapped;
  if (source >= request.columnPairs.size() || source >= request.columnInfos.size()) return mapped;
  // The result keeps the order of the source's pairs, which lets BindValues use one index for both
  // lists.
  for (const auto& [from, to] : request.columnPairs[source]) {
    // A kind of -1 remains when no entry has this output position; BindValue then reaches its
    // default case and returns S_OK without binding.
    int32_t kind = -1;
    for (const auto& [name, info] : request.columnInfos[source]) {
      if (info.Index == to) kind = info.ColumnKind;
    }
    mapped.emplace_back(to, kind);
  }
  return mapped;
}

HRESULT BindValue(VettorInsertCursor& cursor, int32_t position, int32_t kind,
                  const VARIANT& value) {
  // The blob test comes before the test for null, so a mapped blob column is refused even for a
  // row that has no value in it.
  if (position < 0 || position >= cursor.ParameterCount() || kind == kColumnKindBlob) {
    return E_INVALIDARG;
  }
  // Nulls are handled before the conversion, because Automation turns an empty variant into 0 and
  // refuses to convert a null one.
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return cursor.BindNull(position);
  Variant converted;
  switch (kind) {
    case kColumnKindInteger:
    case kColumnKindObjectId:
      // Object ids keep their 64 bits.
      if (FAILED(VariantChangeType(&converted, value, VT_I8))) return kErrorRowBadValue;
      return cursor.BindInteger64(position, converted.llVal);
    case kColumnKindDouble:
      if (FAILED(VariantChangeType(&converted, value, VT_R8))) return kErrorRowBadValue;
      return cursor.BindDouble(position, converted.dblVal);
    case kColumnKindText:
    case kColumnKindOtherText:
      if (FAILED(VariantChangeType(&converted, value, VT_BSTR))) return kErrorRowBadValue;
      // A BSTR may be a null pointer when the text is empty, hence the literal in its place.
      return cursor.BindString(position, converted.bstrVal ? converted.bstrVal : u"");
    case kColumnKindDate:
      if (FAILED(VariantChangeType(&converted, value, VT_DATE))) return kErrorRowBadValue;
      return cursor.BindDate(position, converted.date);
    default:
      return S_OK;
  }
}

/// The values at the mapped positions of a row's values; a position beyond them is a failure.
HRESULT BindValues(VettorInsertCursor& cursor, const DynSegColumnPairs& pairs,
                   const std::vector<std::pair<int32_t, int32_t>>& mapped,
                   const std::vector<Variant>* values) {
  for (size_t at = 0; at < pairs.size(); ++at) {
    const int32_t from = pairs[at].first;
    if (!values || from < 0 || from >= static_cast<int32_t>(values->size())) return E_FAIL;
    RETURN_IF_FAILED(BindValue(cursor, mapped[at].first, mapped[at].second, (*values)[from]));
  }
  return S_OK;
}

// Binds nothing: it only checks that the position is one of the cursor's parameters. This is where
// a leading column whose index is still -1 in the request stops the batch.
HRESULT BindPosition(VettorInsertCursor& cursor, int32_t position) {
  return position < 0 || position >= cursor.ParameterCount() ? E_INVALIDARG : S_OK;
}

/// The geometry's shape bytes; null, and S_OK, for one without the export.
HRESULT ExportShape(IGeometry* geometry, BlobBufferPtr& blob) {
  blob = nullptr;
  const IShapeBufferPtr shape(geometry);
  if (!shape) return S_OK;
  int32_t size = 0;
  RETURN_IF_FAILED(shape->get_ShapeSize(0, &size));
  // A negative size would become a huge count in the cast, so it is raised to 0 first.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)));
  // Passed in as the room in the buffer and read back as the bytes used.
  int32_t written = size;
  RETURN_IF_FAILED(shape->ExportToShape(0, size, bytes.data(), &written));
  // The smaller count is taken so that the copy can't read past the buffer if the export reports
  // more than it was given room for.
  blob = std::make_shared<BlobBuffer>(bytes.data(), std::min(written, size));
  return S_OK;
}

// The flag starts as true and the call's result is tested too, so a geometry that can't tell
// whether it is empty gets no row.
bool HasRowShape(IGeometry* geometry) {
  if (!geometry) return false;
  VARIANT_BOOL empty = VARIANT_TRUE;
  return SUCCEEDED(geometry->get_IsEmpty(&empty)) && empty == VARIANT_FALSE;
}

// Writes the pieces of one batch through one insert cursor. It keeps references to the request and
// the event caches and a plain pointer to the cursor, so all three have to outlive its use. The
// cursor may be null, which is reported when the first row is due.
class RowWriter {
 public:
  RowWriter(VettorInsertCursor* cursor, const DynSegRequest& request,
            const std::vector<std::unique_ptr<EventCache>>& eventCaches)
      : cursor_(cursor), request_(request), eventCaches_(eventCaches) {
    const size_t sources = request.columnPairs.size();
    // The kinds are looked up once per source here, since MappedColumns searches the whole column
    // map for each pair and would be costly per row.
    for (size_t source = 0; source < sources; ++source) {
      mapped_.push_back(MappedColumns(request, source));
    }
    precision_ = request.network ? request.network->MeasuresDisplayPrecision : 15;
  }

  HRESULT WriteRoute(const VettorLrsNetworkRoute& route,
                     const std::vector<RouteTimeSlice>& slices) {
    for (const RouteTimeSlice& slice : slices) {
      for (const RoutePiece& piece : slice.pieces) {
        // Pieces with no shape are passed over even when the geometry isn't written, so the choice
        // of `writeGeometry` doesn't add rows for them.
        if (!HasRowShape(piece.geometry)) continue;
        RETURN_IF_FAILED(WritePiece(route, slice, piece));
      }
    }
    return S_OK;
  }

 private:
  HRESULT WritePiece(const VettorLrsNetworkRoute& route, const RouteTimeSlice& slice,
                     const RoutePiece& piece) {
    // The export comes before the binds, so a piece whose shape has no bytes to give is left out,
    // with S_OK, before anything of it reaches the cursor.
    BlobBufferPtr shape;
    if (request_.writeGeometry) {
      RETURN_IF_FAILED(ExportShape(piece.geometry, shape));
      if (!shape) return S_OK;
    }
    // Tested here and not at the start of the batch: a batch with nothing to write succeeds even
    // when there is no cursor.
    if (!cursor_) return E_INVALIDARG;
    VettorInsertCursor& cursor = *cursor_;
    // For the leading columns the position is checked first and the value bound after it, so an
    // index that was not set fails with E_INVALIDARG before the cursor is asked to bind there.
    RETURN_IF_FAILED(BindPosition(cursor, request_.routeIdIndex));
    RETURN_IF_FAILED(cursor.BindString(request_.routeIdIndex, route.RouteId.c_str()));
    RETURN_IF_FAILED(BindPosition(cursor, request_.fromDateIndex));
    RETURN_IF_FAILED(cursor.BindDate(request_.fromDateIndex, slice.fromDate));
    RETURN_IF_FAILED(BindPosition(cursor, request_.toDateIndex));
    RETURN_IF_FAILED(cursor.BindDate(request_.toDateIndex, slice.toDate));
    RETURN_IF_FAILED(BindPosition(cursor, request_.fromMeasureIndex));
    RETURN_IF_FAILED(
        cursor.BindDouble(request_.fromMeasureIndex, RoundMeasure(piece.fromMeasure, precision_)));
    RETURN_IF_FAILED(BindPosition(cursor, request_.toMeasureIndex));
    RETURN_IF_FAILED(
        cursor.BindDouble(request_.toMeasureIndex, RoundMeasure(piece.toMeasure, precision_)));
    if (request_.writeGeometry) {
      RETURN_IF_FAILED(BindPosition(cursor, request_.geometryIndex));
      RETURN_IF_FAILED(cursor.BindBlob(request_.geometryIndex, shape));
    }
    if (!request_.columnPairs.empty()) {
      RETURN_IF_FAILED(BindValues(cursor, request_.columnPairs[0], mapped_[0], route.Values.get()));
    }
    // Written as k + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // list.
    for (size_t k = 0; k + 1 < request_.columnPairs.size(); ++k) {
      const DynSegColumnPairs& pairs = request_.columnPairs[k + 1];
      // An event index of -1 stands for a table with no event on this piece; a list of indexes
      // shorter than the tables is read the same way.
      const int32_t event = k < piece.eventIndexes.size() ? piece.eventIndexes[k] : -1;
      const EventCache* cache = k < eventCaches_.size() ? eventCaches_[k].get() : nullptr;
      if (event < 0 || !cache || static_cast<size_t>(event) >= cache->events.size()) {
        // The nulls are bound explicitly, so that this row doesn't depend on what an earlier row
        // bound in the same cursor.
        for (const auto& [position, kind] : mapped_[k + 1]) {
          RETURN_IF_FAILED(BindPosition(cursor, position));
          RETURN_IF_FAILED(cursor.BindNull(position));
        }
        continue;
      }
      RETURN_IF_FAILED(
          BindValues(cursor, pairs, mapped_[k + 1], cache->events[event]->Values.get()));
    }
    return cursor.InsertRow();
  }

  VettorInsertCursor* cursor_;
  const DynSegRequest& request_;
  const std::vector<std::unique_ptr<EventCache>>& eventCaches_;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> mapped_;
  int32_t precision_ = 15;
};

}  // namespace

// Scales, rounds half away from zero and scales back: 12.3456 at precision 2 becomes 1234.56, then
// 1235, then 12.35. From 1e16 on, neighbouring doubles are at least 2 apart, so there are no
// decimals to round.
double RoundMeasure(double measure, int32_t precision) {
  if (!std::isfinite(measure) || std::fabs(measure) >= 1e16) return measure;
  const int32_t places = precision >= 0 && precision <= 15 ? precision : 15;
  const double scale = std::pow(10.0, places);
  return std::round(measure * scale) / scale;
}

std::vector<VettorColumnDescription> DynSegSourceColumns(VettorDataManager* dataManager,
                                                         const String& table, bool isLocalTableName,
                                                         HRESULT* listing) {
  std::vector<VettorColumnDescription> listed, kept;
  const HRESULT result =
      dataManager ? dataManager->GetDatasetTableFields(BString(table), isLocalTableName, listed)
                  : E_POINTER;
  // Any success code is reported as S_OK. A null data manager arrives here as E_POINTER, so a
  // caller that passes `listing` can tell a failure from a table without columns.
  if (listing) *listing = FAILED(result) ? result : S_OK;
  if (FAILED(result)) return kept;
  for (auto& column : listed) {
    if (!IsLeftOut(std::get<1>(column).View())) kept.push_back(std::move(column));
  }
  return kept;
}

HRESULT AddColumn(std::vector<DynSegColumn>& columns, const String& name, int32_t kind) {
  columns.emplace_back(name, kind);
  return S_OK;
}

HRESULT AppendDynSegBaseColumns(DynSegRequest& request, std::vector<DynSegColumn>& columns) {
  // Positions count from the columns already present. For an empty list with geometry, the route
  // id is at 0, the measures are at 3 and 4, and the shape is at 5. The order of the AddColumn
  // calls has to match these offsets.
  const auto p = static_cast<int32_t>(columns.size());
  AddColumn(columns, u"route_id", kColumnKindText);
  AddColumn(columns, u"from_date", kColumnKindDate);
  AddColumn(columns, u"to_date", kColumnKindDate);
  AddColumn(columns, u"from_measure", kColumnKindDouble);
  AddColumn(columns, u"to_measure", kColumnKindDouble);
  request.routeIdIndex = p;
  request.fromDateIndex = p + 1;
  request.toDateIndex = p + 2;
  request.fromMeasureIndex = p + 3;
  request.toMeasureIndex = p + 4;
  // Reset first, so that a request used before with geometry doesn't keep its old position.
  request.geometryIndex = -1;
  if (request.writeGeometry) {
    AddColumn(columns, u"geometry", kColumnKindBlob);
    request.geometryIndex = p + 5;
  }
  return S_OK;
}

void AppendSourceColumns(DynSegRequest& request, const std::vector<DynSegColumn>& sourceColumns,
                         std::vector<DynSegColumn>& columns, const std::vector<int32_t>& positions,
                         std::vector<String>& usedNames, bool includeBlobs) {
  // The names are gathered in upper case, so that two columns differing only in case count as the
  // same name. Since `columns` already holds the earlier sources, their output names are taken
  // into account as well.
  for (const auto& [name, kind] : columns) {
    const String upper = ToUpper(name);
    if (std::find(usedNames.begin(), usedNames.end(), upper) == usedNames.end()) {
      usedNames.push_back(upper);
    }
  }
  DynSegColumnPairs pairs;
  DynSegColumnInfos infos;
  // The next output position advances only for columns that are kept. With six columns present and
  // a source of A, a blob and B, leaving blobs out puts A at 6 and B at 7, while their read
  // positions still come from entries 0 and 2 of `positions`.
  auto output = static_cast<int32_t>(columns.size());
  for (size_t at = 0; at < sourceColumns.size(); ++at) {
    const auto& [name, kind] = sourceColumns[at];
    if (kind == kColumnKindBlob && !includeBlobs) continue;
    const String outputName = StringUtils::MakeValidIdentifier(usedNames, name);
    columns.emplace_back(outputName, kind);
    // The info keeps the source's own name, while the map's key is the name in the output table;
    // the two differ where a name had to be changed.
    VettorLrsFieldInfo info(name);
    info.Index = output;
    info.ColumnKind = kind;
    info.IsNullable = false;
    infos[outputName] = info;
    pairs.emplace_back(positions[at], output);
    ++output;
  }
  // Both lists grow by one entry per call, even for a source without columns. That keeps the
  // sources' numbering intact and means that the route table has to be added first.
  request.columnPairs.push_back(std::move(pairs));
  request.columnInfos.push_back(std::move(infos));
}

bool CreateDynSegTable(DynSegRequest& request) {
  std::vector<DynSegColumn> columns;
  std::vector<String> usedNames;
  // AppendSourceColumns adds to these lists, so entries left from an earlier call would shift the
  // numbering of the sources.
  request.columnPairs.clear();
  request.columnInfos.clear();
  AppendDynSegBaseColumns(request, columns);

  const auto addSource = [&](const std::vector<VettorColumnDescription>& listed, bool routeTable) {
    std::vector<DynSegColumn> source;
    std::vector<int32_t> positions;
    for (size_t at = 0; at < listed.size(); ++at) {
      const auto& [position, name, type] = listed[at];
      source.emplace_back(String(name.View()), StringUtils::ColumnKindFromSqlType(
                                                   String(name.View()), String(type.View())));
      // A route's values are read whole, in table order; an event's in the order of this list.
      positions.push_back(routeTable ? position : static_cast<int32_t>(at));
    }
    AppendSourceColumns(request, source, columns, positions, usedNames, routeTable);
  };
  addSource(DynSegSourceColumns(request.dataManager, request.routeTableName), true);
  for (const auto& table : request.eventTables) {
    addSource(DynSegSourceColumns(request.dataManager, table.name), false);
  }
  // Tested only now, so the positions and maps of the leading columns are filled in even when
  // there is no data manager to create the table.
  if (!request.dataManager) return false;
  std::vector<VettorDataManager::ColumnCodeDeclaration> declared(columns.begin(), columns.end());
  return SUCCEEDED(
      request.dataManager->CreateTableFromFieldTypes(request.outputTableName, declared));
}

HRESULT WriteDynSegRows(VettorDataManager* dataManager, const String& outputTableName,
                        const RouteSliceMap& sliceMap, const RouteCache& routeCache,
                        const std::vector<std::unique_ptr<EventCache>>& eventCaches,
                        const DynSegRequest& request) {
  if (outputTableName.empty()) return E_POINTER;
  if (!dataManager || !dataManager->Store()) return E_INVALIDARG;
  VettorSQLiteWrapper& store = *dataManager->Store();
  VARIANT_BOOL exists = VARIANT_FALSE;
  std::shared_ptr<VettorInsertCursor> cursor;
  bool begun = false;
  // If the table is missing, the transaction can't be begun or the cursor can't be made, `cursor`
  // stays null and the first row to be written returns E_INVALIDARG. `begun` is kept apart from
  // it, because a transaction opened before the cursor failed still has to be ended.
  if (SUCCEEDED(store.TableExists(outputTableName, &exists)) && exists != VARIANT_FALSE) {
    begun = SUCCEEDED(store.BeginTransaction());
    if (begun && FAILED(store.CreateInsertCursor(outputTableName, cursor))) cursor = nullptr;
  }
  std::vector<uint64_t> order;
  order.reserve(sliceMap.size());
  for (const auto& [route, slices] : sliceMap) order.push_back(route);
  // Sorting makes the rows follow the order of the route cache, whatever order the map yields its
  // keys in.
  std::sort(order.begin(), order.end());
  RowWriter writer(cursor.get(), request, eventCaches);
  HRESULT result = S_OK;
  for (const uint64_t route : order) {
    // The keys are positions in the route cache, so the map must have been built from this same
    // batch of routes.
    if (route >= routeCache.routes.size()) {
      result = E_INVALIDARG;
      break;
    }
    result = writer.WriteRoute(*routeCache.routes[route], sliceMap.at(route));
    if (FAILED(result)) break;
  }
  // The store keeps no journal, so nothing can be rolled back: the batch's transaction is ended
  // either way, and a failure is returned for the caller to leave the table unused.
  cursor = nullptr;
  if (begun) {
    // The commit's code is taken over only after a success, so the first failure is the one the
    // caller sees.
    const HRESULT committed = store.CommitTransaction();
    if (SUCCEEDED(result)) result = committed;
  }
  return result;
}

}  // namespace morvath::VettorLocationReferencing
