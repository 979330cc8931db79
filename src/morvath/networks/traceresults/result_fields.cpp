/*
 * Prepares and reads the fields that a trace request wants of its result rows, and cuts an edge
 * line down to the stretch between two junctions. GetSubFields builds the column list for querying
 * one source; CollectResultTypeFieldValues then takes the values from each row and files them
 * under source ID and object ID. Both go through ForEachRequestedField and LookupName, so the
 * column that is queried is also the one that is read. GetEdgePartBetweenJunctions stands apart
 * from them and works on geometry alone.
 */
#include "morvath/networks/traceresults/result_fields.h"

#include <cmath>
#include <unordered_set>

#include "morvath/core/errors/chain_error.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/feature_class_internals.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/errors/networks.h"
#include "morvath/model/errors/spatial.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/geometry/precision.h"
#include "morvath/model/geometry/spatial_reference.h"
#include "morvath/model/names/shape_attributes.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/rows/row.h"
#include "morvath/model/schema/field.h"
#include "morvath/model/schema/fields.h"
#include "morvath/model/values/clone.h"
#include "morvath/model/values/collections.h"
#include "morvath/model/values/timestamp_offset.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/framework/text/case_folding.h"
#include "morvath/platform/framework/time/datetime_format.h"

namespace morvath::UtilityNetworkUtil {
namespace {

/// The interface against which a failure to cut an edge between its junctions is told.
constexpr GUID kEdgePartErrorsId = "{7342C13E-0F9B-44D6-A210-1EEC7295B4CD}"_guid;

/// How far from a vertex a junction may lie, in x,y tolerances: twice the square root of two.
const double kHitToleranceFactor = std::sqrt(2.0) + std::sqrt(2.0);

bool IsStandardName(TextView name) {
  return EqualsNoCase(name, DEConstants::c_StandardLengthFieldName) ||
         EqualsNoCase(name, DEConstants::c_StandardAreaFieldName);
}

/// The requested items of one source, in order.
template <class Visit>
void ForEachRequestedField(IArray* resultFields, int32_t networkSourceId, Visit visit) {
  int32_t count = 0;
  // No list, or one whose count can't be read, counts as no requested fields and isn't reported as
  // an error.
  if (!resultFields || FAILED(resultFields->get_Count(&count))) return;
  for (int32_t index = 0; index < count; ++index) {
    IUnknownPtr element;
    if (FAILED(resultFields->get_Element(index, &element))) continue;
    const ITraceResultFieldPtr field(element);
    int32_t sourceId = -1;
    // Items that aren't result fields, or that belong to another source, are passed over, so one
    // list can serve all sources.
    if (!field || FAILED(field->get_NetworkSourceID(&sourceId)) || sourceId != networkSourceId)
      continue;
    BString name;
    field->get_FieldName(&name);
    visit(String(name.View()));
  }
}

/// The name under which the table keeps a requested field: a standard length or area name of a
/// feature class becomes the class's own field, when it has one.
String LookupName(IFeatureClass* featureClass, const String& requested) {
  // A plain table has no feature class, so its names stay as requested. A failed lookup below also
  // gives back the requested name, which FindField then judges like any other.
  if (!featureClass || !IsStandardName(requested)) return requested;
  BString own;
  if (FAILED(GetLengthAreaFieldName(featureClass, requested, &own))) return requested;
  return String(own.View());
}

void Append(String& list, TextView name) {
  // The comma goes only between names: "A" followed by "B" gives "A,B", with none at either end.
  if (!list.empty()) list += u",";
  list += name;
}

/// A value as the response shows it: dates of date-only and time-only fields and timestamps with
/// an offset as ISO text, everything else as read.
Variant ResponseValue(Variant value, IFields* fields, int32_t index) {
  if (value.vt == VT_DATE && fields) {
    IFieldPtr field;
    // Starting from the plain date type means that a field that can't be read leaves its value a
    // date.
    qeltFieldType type = qeltFieldTypeDate;
    if (SUCCEEDED(fields->get_Field(index, &field)) && field) field->get_Type(&type);
    if (type == qeltFieldTypeDateOnly || type == qeltFieldTypeTimeOnly) {
      const bool dateOnly = type == qeltFieldTypeDateOnly;
      // The two flags are opposites: a date-only field passes true and false, a time-only field
      // false and true. If no text comes back, the raw date is returned.
      String text = DatetimeFormat::VariantDateToDateStringISO(value.date, dateOnly, !dateOnly);
      if (!text.empty()) return Variant(text);
    }
    return value;
  }
  if (value.vt == VT_UNKNOWN) {
    // Other objects fail this query for the interface and are returned as read.
    if (const ITimestampOffsetPtr timestamp(value.punkVal); timestamp) {
      double date = 0;
      int16_t hours = 0, minutes = 0;
      timestamp->get_DateTime(&date);
      timestamp->GetOffsetParts(&hours, &minutes);
      return Variant(DatetimeFormat::VariantTimestampOffsetToDateStringISO(date, hours, minutes));
    }
  }
  return value;
}

/// The index of the vertex of the line within `radius` of the point, nearest first.
HRESULT FindVertex(const std::vector<WKSPoint>& vertices, IGeometry* point, double radius,
                   int32_t* vertex) {
  const IPointPtr at(point);
  if (!at) return E_INVALIDARG;
  double x = 0, y = 0;
  RETURN_IF_FAILED(at->QueryCoords(&x, &y));
  *vertex = -1;
  // The radius is the first limit and each hit tightens it. A radius of 0 still accepts a vertex
  // at exactly the same coordinates.
  double nearest = radius;
  for (size_t index = 0; index < vertices.size(); ++index) {
    const double distance = std::hypot(vertices[index].X - x, vertices[index].Y - y);
    // The first hit may lie exactly on the radius; later ones must be strictly nearer, so the
    // lowest index wins a tie. On a closed line, whose first and last vertices coincide, that is
    // the first.
    if (distance <= nearest && (*vertex == -1 || distance < nearest)) {
      nearest = distance;
      *vertex = static_cast<int32_t>(index);
    }
  }
  // S_FALSE is a success code, so RETURN_IF_FAILED lets it through and the caller has to test for
  // it separately.
  return *vertex == -1 ? S_FALSE : S_OK;
}

}  // namespace

HRESULT GetLengthAreaFieldName(IFeatureClass* featureClass, TextView standardName, BSTR* name) {
  if (!featureClass) return E_INVALIDARG;
  if (!name) return E_POINTER;
  int32_t index = -1;
  const IFeatureClassImplPtr internals(featureClass);
  if (EqualsNoCase(standardName, DEConstants::c_StandardLengthFieldName)) {
    if (!internals) return E_NOINTERFACE;
    RETURN_IF_FAILED(internals->get_LengthFieldIndex(&index));
  } else if (EqualsNoCase(standardName, DEConstants::c_StandardAreaFieldName)) {
    if (!internals) return E_NOINTERFACE;
    RETURN_IF_FAILED(internals->get_AreaFieldIndex(&index));
  }
  // Still -1 when the name is neither standard name, or when the class reports no such field; both
  // give E_INVALIDARG.
  if (index == -1) return E_INVALIDARG;
  IFieldsPtr fields;
  RETURN_IF_FAILED(featureClass->get_Fields(&fields));
  IFieldPtr field;
  RETURN_IF_FAILED(fields->get_Field(index, &field));
  return field->get_Name(name);
}

// For fields "A" and "B" of which the table has only "A", with the shape wanted, the list is "A",
// the shape field, then the object-ID field. `hasFields` is only ever raised, never cleared, so a
// caller can gather it over several sources.
HRESULT GetSubFields(ITable* table, IFeatureClass* featureClass, int32_t networkSourceId,
                     IArray* resultFields, int16_t includeShape, bool& hasFields, BSTR* subFields) {
  if (!table) return E_INVALIDARG;
  if (!subFields) return E_POINTER;
  String list;
  bool sourceHasFields = false;
  HRESULT failure = S_OK;
  // A requested name becomes part of the statement only when the table has a field of that name,
  // so that no text of the request reaches the SQL; the others read as null.
  ForEachRequestedField(resultFields, networkSourceId, [&](const String& requested) {
    sourceHasFields = true;
    const String name = LookupName(featureClass, requested);
    int32_t index = -1;
    // The visitor can't end the loop, so after a failure the remaining names are skipped and the
    // first code is kept.
    if (FAILED(failure)) return;
    failure = table->FindField(name, &index);
    if (SUCCEEDED(failure) && index >= 0) Append(list, name);
  });
  RETURN_IF_FAILED(failure);
  if (sourceHasFields) hasFields = true;
  if (featureClass && includeShape) {
    BString shapeName;
    RETURN_IF_FAILED(featureClass->get_ShapeFieldName(&shapeName));
    Append(list, shapeName);
  }
  // S_FALSE means that nothing was wanted of this source, and `subFields` isn't written. When
  // fields were requested but the table has none of them, the list holds just the object-ID field,
  // so the rows can still be queried.
  if (list.empty() && !sourceHasFields) return S_FALSE;
  BString oidName;
  RETURN_IF_FAILED(table->get_OIDFieldName(&oidName));
  Append(list, oidName);
  return Answer(subFields, TextView(list));
}

void CollectResultTypeFieldValues(int32_t networkSourceId, int64_t objectId, ITable* table,
                                  IRow* row, IArray* resultFields, ResultFieldValues& values) {
  if (!table || !row || !resultFields) return;
  const IFeatureClassPtr featureClass(table);
  IFieldsPtr fields;
  table->get_Fields(&fields);
  std::unordered_set<String> seen;
  std::vector<ResultTypeFieldInfo> read;
  ForEachRequestedField(resultFields, networkSourceId, [&](const String& requested) {
    // A name requested twice is read once, at its first place.
    if (!seen.insert(requested).second) return;
    int32_t index = -1;
    table->FindField(LookupName(featureClass, requested), &index);
    Variant value;
    if (index < 0) {
      // A field the table lacks keeps its place with a null value, so the entries still follow the
      // request.
      value.vt = VT_NULL;
    } else {
      row->get_Value(index, &value);
      value = ResponseValue(std::move(value), fields, index);
    }
    // Filed under the requested name, not the looked-up one, so a standard length name comes back
    // as it was asked for.
    read.emplace_back(std::move(value), requested);
  });
  int32_t count = 0;
  resultFields->get_Count(&count);
  // The count covers the fields of all sources. If only source 3 has requested fields, a row of
  // source 5 still gets an entry, with an empty list. A second call for the same row replaces its
  // entry.
  if (count > 0) values[{networkSourceId, objectId}] = std::move(read);
}

// Finds the vertex of the edge nearest to each junction, copies the vertices between them into a
// new polyline, and turns it if needed so that it runs from `fromJunction` to `toJunction`. Once
// the arguments are accepted, `part` is null on any failure.
HRESULT GetEdgePartBetweenJunctions(IGeometry* edgeLine, IGeometry* fromJunction,
                                    IGeometry* toJunction, IGeometry** part) {
  if (!edgeLine || !fromJunction || !toJunction) return E_INVALIDARG;
  if (!part) return E_POINTER;
  *part = nullptr;
  ISpatialReferencePtr reference;
  RETURN_IF_FAILED(edgeLine->get_SpatialReference(&reference));
  double tolerance = 0;
  // Without a spatial reference the tolerance stays 0, and a junction must match a vertex exactly.
  if (reference) {
    const ISpatialReferenceToleranceInfoPtr tolerances(reference);
    if (!tolerances) return E_NOINTERFACE;
    RETURN_IF_FAILED(tolerances->get_XYTolerance(&tolerance));
  }
  // A tolerance of 0.001 gives a radius of about 0.00283.
  const double radius = kHitToleranceFactor * tolerance;

  const IPointCollectionPtr points(edgeLine);
  if (!points) return E_INVALIDARG;
  int32_t count = 0;
  RETURN_IF_FAILED(points->get_PointCount(&count));
  // The vector is sized before the query, which fills it with all vertices in one call.
  std::vector<WKSPoint> vertices(static_cast<size_t>(count));
  RETURN_IF_FAILED(points->QueryWKSPoints(0, vertices));
  int32_t a = -1, b = -1;
  HRESULT found = FindVertex(vertices, fromJunction, radius, &a);
  RETURN_IF_FAILED(found);
  if (found == S_FALSE) return FdaCoreUtil::ChainError(kErrorJunctionNotOnEdge, kEdgePartErrorsId);
  found = FindVertex(vertices, toJunction, radius, &b);
  RETURN_IF_FAILED(found);
  if (found == S_FALSE) return FdaCoreUtil::ChainError(kErrorJunctionNotOnEdge, kEdgePartErrorsId);
  // With both junctions on one vertex there is no stretch of line between them to return.
  if (a == b) return FdaCoreUtil::ChainError(kErrorJunctionsOnSameVertex, kEdgePartErrorsId);
  if (a > count || b > count)
    return FdaCoreUtil::ChainError(kErrorInvalidGeometry, kEdgePartErrorsId);

  // The run takes both end vertices, so that the part reaches from one junction to the other.
  const bool reversed = a > b;
  // The copy loop only counts upwards. From vertex 5 to vertex 2 it copies 2, 3, 4 and 5, and the
  // reversal at the end makes the part run from 5 to 2.
  const int32_t lo = std::min(a, b), hi = std::max(a, b);

  IGeometryPtr first;
  RETURN_IF_FAILED(CreateObject(kPolylineClass, &first));
  IGeometryPtr second;
  RETURN_IF_FAILED(CreateObject(kPolylineClass, &second));
  VARIANT_BOOL idAware = VARIANT_FALSE;
  if (const IPointIDAwarePtr aware(edgeLine); aware)
    RETURN_IF_FAILED(aware->get_PointIDAware(&idAware));
  // Both polylines take over the edge's point-ID setting before any vertex is added, so the
  // vertices enter a line that already treats IDs as the edge does.
  for (IGeometry* made : {first.Get(), second.Get()}) {
    if (const IPointIDAwarePtr aware(made); aware)
      RETURN_IF_FAILED(aware->put_PointIDAware(idAware));
  }
  RETURN_IF_FAILED(first->putref_SpatialReference(reference));
  const IPointCollectionPtr target(first);
  for (int32_t index = lo; index <= hi; ++index) {
    IPointPtr vertex;
    RETURN_IF_FAILED(points->get_Point(index, &vertex));
    RETURN_IF_FAILED(target->AddPoint(vertex));
  }
  const IClonePtr copy(second);
  if (!copy) return E_NOINTERFACE;
  // The copy is what gets reversed and returned; `first` keeps the direction of the edge.
  RETURN_IF_FAILED(copy->Assign(IClonePtr(first)));
  if (reversed) RETURN_IF_FAILED(ICurvePtr(second)->ReverseOrientation());
  // QueryInterface adds the reference that the caller owns, while the local pointers release
  // theirs.
  return second->QueryInterface(IGeometry::kId, reinterpret_cast<void**>(part));
}

}  // namespace morvath::UtilityNetworkUtil
