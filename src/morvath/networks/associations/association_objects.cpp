/*
 * Finds the point features inside an extent and builds a two-vertex line object for the
 * associations whose two ends are both among them. CollectPoints goes through the network's
 * sources and fills one map from global ID to coordinates. That map has to be complete before the
 * association table is read, because its keys make up the queries and its values become the
 * vertices. Rows are first gathered as records and turned into objects only after the last query,
 * so a count above the maximum leaves the array empty.
 */
#include "morvath/networks/associations/association_objects.h"

#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include "morvath/core/errors/chain_error.h"
#include "morvath/core/queries/filter_makers.h"
#include "morvath/core/values/getters.h"
#include "morvath/core/values/lists.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/datasets.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/geo_dataset.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/envelope.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/networks/network_elements.h"
#include "morvath/model/networks/utility_network.h"
#include "morvath/model/queries/spatial_filter.h"
#include "morvath/model/rows/cursor.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/collections.h"
#include "morvath/networks/associations/association_fields.h"
#include "morvath/networks/associations/association_table.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/guid_text.h"
#include "morvath/platform/com/variant.h"
#include "morvath/platform/framework/text/format.h"

namespace morvath::UtilityNetworkAssociationsUtil {

using namespace AssociationFields;

namespace {

HRESULT Chained(HRESULT code) { return FdaCoreUtil::ChainError(code, kAssociationObjectsErrorsId); }

// Evaluates the call once and leaves the enclosing function on a failure; S_FALSE is a success
// code and passes. The do-while wrapper makes it a single statement, which the unbraced `if`
// before get_SpatialReference relies on.
#define MORVATH_CHAINED(call)                     \
  do {                                            \
    const HRESULT result_ = (call);               \
    if (FAILED(result_)) return Chained(result_); \
  } while (false)

// The coordinates start as NaN, so a point that was never read can't be taken for one at 0, 0.
struct FeaturePoint {
  int32_t sourceId = -1;
  double x = NAN;
  double y = NAN;
  double z = NAN;
};

/// GUIDs by their first 32 bits, then the two 16-bit parts, then the eight bytes, all unsigned.
struct GuidOrder {
  // A strict ordering, as std::map demands: equal GUIDs compare false both ways. It also fixes the
  // sequence in which the IDs are later cut into batches.
  bool operator()(const GUID& a, const GUID& b) const {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    return std::memcmp(a.Data4, b.Data4, sizeof a.Data4) < 0;
  }
};

using FeaturePoints = std::map<GUID, FeaturePoint, GuidOrder>;

bool IsProjected(ISpatialReference* reference) {
  return IProjectedCoordinateSystemPtr(reference) != nullptr;
}

/// The extent in the table's spatial reference; 0x80040210 for an extent that reaches beyond
/// degrees without a projected reference, or an empty one.
HRESULT ExtentFor(IEnvelope* extent, ISpatialReference* tableReference, IGeometryPtr& used) {
  if (FlagOf(extent, &IGeometry::get_IsEmpty)) return kErrorExtentNeedsProjection;
  WKSEnvelope bounds{};
  RETURN_IF_FAILED(extent->QueryWKSCoords(&bounds));
  ISpatialReferencePtr own;
  RETURN_IF_FAILED(extent->get_SpatialReference(&own));
  // The limits themselves still count as degrees: an XMax of 180 passes, while 500000 needs a
  // projected reference. The extent's own reference decides, and the table's stands in only when
  // the extent has none.
  const bool beyondDegrees =
      bounds.XMin < -180 || bounds.XMax > 180 || bounds.YMin < -90 || bounds.YMax > 90;
  if (beyondDegrees && !IsProjected(own ? own.Get() : tableReference)) {
    return kErrorExtentNeedsProjection;
  }
  // Project changes a geometry in place, and the caller's extent is used again for the next
  // source, so the work is done on a clone.
  IClonePtr copy;
  RETURN_IF_FAILED(IClonePtr(extent)->Clone(&copy));
  used = IGeometryPtr(copy);
  const int32_t ownCode = ValueOf(own, &ISpatialReference::get_FactoryCode);
  const int32_t tableCode = ValueOf(tableReference, &ISpatialReference::get_FactoryCode);
  // A code of 0 identifies no reference, so two zeros don't prove a match and the copy is
  // projected anyway. With 4326 on both sides nothing is projected; an extent without a reference
  // is taken to be in the table's already.
  if (own && tableReference && (ownCode == 0 || ownCode != tableCode)) {
    RETURN_IF_FAILED(used->Project(tableReference));
  }
  return S_OK;
}

// Adds the point features of the extent to `points`, source by source. The first failure ends the
// walk, and points added before it stay in the map.
HRESULT CollectPoints(IBaseNetworkImpl* network, IEnvelope* extent, VARIANT_BOOL containment,
                      ISpatialReference* outputReference, FeaturePoints& points) {
  int32_t count = 0;
  RETURN_IF_FAILED(network->get_SourceCount(&count));
  const INetworkSourceLookupPtr lookup(network);
  if (!lookup) return E_NOINTERFACE;
  for (int32_t index = 0; index < count; ++index) {
    INetworkSourcePtr source;
    RETURN_IF_FAILED(network->get_Source(index, &source));
    const int32_t usage = ValueOf(IUtilityNetworkSourcePtr(source),
                                  &IUtilityNetworkSource::get_UsageType, qeltUNFCUTUnknown);
    const int32_t type = ValueOf(source, &INetworkSource::get_SourceType);
    // Line sources must be left out before their tables are searched, since a shape that is not a
    // point fails the whole call further down.
    if (usage == qeltUNFCUTLine || usage == qeltUNFCUTSubnetLine) continue;
    // This is a numeric range test, so it depends on the order of the enumeration's values: a
    // usage type placed between these two would be skipped as well.
    if (!containment && usage >= qeltUNFCUTStructureLine &&
        usage <= qeltUNFCUTStructureEdgeObject) {
      continue;
    }
    if (type == 1 || type == 7 || type == 8) continue;
    const int32_t sourceId = ValueOf(source, &INetworkSource::get_ID, -1);
    ITablePtr table;
    RETURN_IF_FAILED(lookup->GetSourceTable(sourceId, &table));
    const String globalIdField = TextOf(IClassExPtr(table), &IClassEx::get_GlobalIDFieldName);
    const String shapeField = TextOf(IFeatureClassPtr(table), &IFeatureClass::get_ShapeFieldName);
    IGeometryPtr area;
    // The area is worked out anew for each source, because the tables may differ in spatial
    // reference.
    RETURN_IF_FAILED(ExtentFor(
        extent, ObjectOf(IGeoDatasetPtr(table), &IGeoDataset::get_SpatialReference), area));
    const ISpatialFilterPtr filter = MakeSpatialFilter(area, qeltSpatialRelIntersects);
    if (!filter) return E_OUTOFMEMORY;
    RETURN_IF_FAILED(filter->put_GeometryField(shapeField));
    // Only the two fields read below are fetched; another field read in the loop has to be added
    // here too.
    RETURN_IF_FAILED(filter->put_SubFields(Format(u"%s, %s", shapeField, globalIdField)));
    ICursorPtr cursor;
    RETURN_IF_FAILED(table->Search(filter, VARIANT_TRUE, &cursor));
    int32_t shapeIndex = -1;
    int32_t globalIdIndex = -1;
    RETURN_IF_FAILED(table->FindField(shapeField, &shapeIndex));
    RETURN_IF_FAILED(table->FindField(globalIdField, &globalIdIndex));
    for (;;) {
      // Declared inside the loop so that each pass starts with an empty pointer and the previous
      // row is released.
      IRowPtr row;
      const HRESULT fetched = cursor->NextRow(&row);
      // Both S_FALSE and a success without a row end the cursor; a failure is returned instead.
      if (fetched == S_FALSE || (SUCCEEDED(fetched) && !row)) break;
      RETURN_IF_FAILED(fetched);
      Variant shape;
      RETURN_IF_FAILED(row->get_Value(shapeIndex, &shape));
      IPointPtr point(shape.vt == VT_UNKNOWN ? shape.punkVal : nullptr);
      // A missing shape or one of another kind is not skipped: it ends the collection with an
      // error.
      if (!point) return kErrorInvalidGeometry;
      // Projection comes before the coordinates are read, so the stored numbers are in the output
      // reference when one is given.
      if (outputReference) RETURN_IF_FAILED(point->Project(outputReference));
      Variant id;
      RETURN_IF_FAILED(row->get_Value(globalIdIndex, &id));
      GUID globalId{};
      if (id.vt == VT_BSTR) QELT_CLSIDFromString(BstrView(id.bstrVal), &globalId);
      // The subscript creates the entry or finds the existing one, so a GUID met twice keeps the
      // point read last.
      FeaturePoint& kept = points[globalId];
      kept.sourceId = sourceId;
      point->QueryCoords(&kept.x, &kept.y);
      point->get_Z(&kept.z);
    }
  }
  return S_OK;
}

}  // namespace

// Works in three stages: collect the points, read the association rows that name them, then make a
// line for each row with both ends known. An extent without points runs no association query and
// gives an empty array.
HRESULT GetAssociationObjects(IBaseNetworkImpl* network, IEnvelope* extent,
                              VARIANT_BOOL connectivity, VARIANT_BOOL attachment,
                              VARIANT_BOOL containment, int32_t maximum,
                              ISpatialReference* outputReference, VARIANT_BOOL* exceeded,
                              IArray** objects) {
  if (!objects) return E_POINTER;
  if (!network || !extent) return E_INVALIDARG;
  if (exceeded) *exceeded = VARIANT_FALSE;
  *objects = nullptr;
  if (!connectivity && !attachment && !containment) return Chained(kErrorNoAssociationKindAsked);
  if (containment == VARIANT_TRUE) return E_NOTIMPL;

  FeaturePoints points;
  MORVATH_CHAINED(CollectPoints(network, extent, containment, outputReference, points));

  const auto array = CreateObject<IArray>(kArrayClass);
  if (!array) return Chained(REGDB_E_CLASSNOTREG);
  *objects = ComPtr<IArray>(array).Detach();
  ISpatialReferencePtr reference(outputReference);
  if (!reference) MORVATH_CHAINED(network->get_SpatialReference(&reference));
  ITablePtr table;
  MORVATH_CHAINED(IBaseNetworkPtr(network)->get_AssociationsTable(&table));
  // A negative index, for a table without the field, turns off both the status filter in the query
  // and the status test on each record.
  int32_t statusIndex = -1;
  MORVATH_CHAINED(table->FindField(kStatus, &statusIndex));

  // Builds the list for the IN clause, with a comma only after an earlier entry: connectivity and
  // attachment together give "1, 3", attachment alone gives "3".
  String types;
  if (connectivity) types += u"1";
  if (attachment) types += String(types.empty() ? u"" : u", ") + u"3";
  if (containment) types += String(types.empty() ? u"" : u", ") + u"2";

  std::vector<AssociationRecord> records;
  std::unordered_set<int64_t> read;
  AssociationFieldMap fields = GetAssociationTableFields(table);
  std::vector<GUID> ids;
  for (const auto& [id, point] : points) ids.push_back(id);
  // Keeps each IN list within the limit. With a limit of n, 2n + 1 IDs make three batches, and
  // std::min cuts the last one down to a single ID.
  for (size_t first = 0; first < ids.size(); first += kMaxGuidsPerQuery) {
    const std::vector<GUID> batch(ids.begin() + first,
                                  ids.begin() + std::min(ids.size(), first + kMaxGuidsPerQuery));
    // The list is made without a field name, so that the same clause serves both searches below,
    // each putting its own side's field in front.
    BString list;
    MORVATH_CHAINED(GetInClause(u"", batch, &list));
    String clause(list);
    clause += Format(u" AND (%s IN (%s))", kAssociationType, types);
    if (statusIndex >= 0) clause += String(u" AND ") + c_associationStatusFilter;
    for (const TextView side : {kFromGlobalId, kToGlobalId}) {
      ICursorPtr cursor;
      MORVATH_CHAINED(table->Search(MakeQueryFilter(Format(u"%s %s", side, Trim(clause))),
                                    VARIANT_TRUE, &cursor));
      for (;;) {
        IRowPtr row;
        const HRESULT fetched = cursor->NextRow(&row);
        if (fetched == S_FALSE || (SUCCEEDED(fetched) && !row)) break;
        MORVATH_CHAINED(fetched);
        int64_t objectId = -1;
        MORVATH_CHAINED(row->get_OID(&objectId));
        // An association with both ends in the extent turns up in the from search and in the to
        // search, possibly in different batches. The set of object IDs lives across all batches,
        // so the row is recorded and counted once.
        if (!read.insert(objectId).second) continue;
        AssociationRecord record = GetAssociationRecord(row, fields);
        // Drops records whose lowest status bit is set: 5 is dropped, 4 is kept. Dropped records
        // don't count towards the maximum.
        if (statusIndex >= 0 && (record.status & 1)) continue;
        records.push_back(record);
        // The check follows the insertion, so a maximum of 2 is passed by the third record.
        // Records whose other end lies outside the extent count too, although no line is made for
        // them.
        if (maximum != -1 && static_cast<int64_t>(records.size()) > maximum) {
          if (exceeded) *exceeded = VARIANT_TRUE;
          return S_OK;
        }
      }
    }
  }

  for (const AssociationRecord& record : records) {
    const auto from = points.find(record.fromFeature.globalID);
    const auto to = points.find(record.toFeature.globalID);
    // A line needs coordinates for both ends. An end outside the extent, or in a source that
    // CollectPoints skipped, has none.
    if (from == points.end() || to == points.end()) continue;
    const auto line = CreateObject<IGeometry>(kPolylineClass);
    const auto object = CreateObject<IUtilityNetworkAssociation>(kUtilityNetworkAssociationClass);
    if (!line || !object) return Chained(REGDB_E_CLASSNOTREG);
    MORVATH_CHAINED(line->putref_SpatialReference(reference));
    const WKSPointZ vertices[] = {{to->second.x, to->second.y, to->second.z},
                                  {from->second.x, from->second.y, from->second.z}};
    MORVATH_CHAINED(IPointCollectionPtr(line)->SetWKSPointZs(vertices));
    MORVATH_CHAINED(object->putref_Geometry(line));
    MORVATH_CHAINED(object->put_GlobalID(record.globalID));
    MORVATH_CHAINED(object->put_AssociationType(record.associationType));
    MORVATH_CHAINED(object->put_FromGlobalID(record.fromFeature.globalID));
    MORVATH_CHAINED(object->put_FromNetworkSourceID(record.fromFeature.networkSourceID));
    MORVATH_CHAINED(object->put_FromTerminalID(record.fromFeature.terminalID));
    MORVATH_CHAINED(object->put_ToGlobalID(record.toFeature.globalID));
    MORVATH_CHAINED(object->put_ToNetworkSourceID(record.toFeature.networkSourceID));
    MORVATH_CHAINED(object->put_ToTerminalID(record.toFeature.terminalID));
    MORVATH_CHAINED(object->put_ObjectID(record.objectID));
    MORVATH_CHAINED(array->Add(object));
  }
  return S_OK;
}

#undef MORVATH_CHAINED

}  // namespace morvath::UtilityNetworkAssociationsUtil
