/*
 * Collects the shapes behind network elements into one geometry bag, and builds zero-length lines
 * from points. For a collection, element IDs are resolved to a source and object ID, the shapes
 * are fetched source by source into a cache, and the bag is filled from that cache. Junctions give
 * whole shapes; edges give whole shapes or stretches between two ratios along the line, which are
 * gathered by feature and merged before they are cut. The cache must be filled before the edges
 * are walked, because its keys decide which features can have stretches.
 */
#include "morvath/networks/traceresults/trace_geometry.h"

#include <algorithm>
#include <vector>

#include "morvath/core/cursors/for_each_row.h"
#include "morvath/model/class_ids/collections.h"
#include "morvath/model/class_ids/geometry.h"
#include "morvath/model/class_ids/rows.h"
#include "morvath/model/classes/feature_class.h"
#include "morvath/model/classes/table.h"
#include "morvath/model/geometry/curve.h"
#include "morvath/model/geometry/geometry_collections.h"
#include "morvath/model/geometry/geometry_environment.h"
#include "morvath/model/geometry/point.h"
#include "morvath/model/networks/trace_results.h"
#include "morvath/model/queries/query_filter.h"
#include "morvath/model/rows/feature.h"
#include "morvath/model/values/id_sets.h"
#include "morvath/platform/com/bstring.h"
#include "morvath/platform/com/class_registry.h"
#include "morvath/platform/com/variant.h"

namespace morvath::UtilityNetworkUtil {
namespace {

using Range = std::pair<double, double>;

// Either direction counts as the whole line. The comparison is exact, so 0 to 0.999 is cut like
// any other stretch.
bool IsWholeLine(double start, double end) {
  return (start == 0 && end == 1) || (start == 1 && end == 0);
}

// Turns down the -1 that stands for a position not listed, and NaN too, since both comparisons
// with NaN are false.
bool IsFraction(double position) { return position >= 0 && position <= 1; }

/// The stretch of a line between two positions given as ratios; nothing for a geometry that is
/// not a curve.
HRESULT GetSubcurveByRatio(double start, double end, IGeometry* geometry, IGeometry** result) {
  if (!geometry) return E_INVALIDARG;
  if (!result) return E_POINTER;
  // A whole line is handed back as the same object with one more reference, not as a copy. The
  // test comes before the one for a curve, so a geometry that is no curve also passes through
  // here.
  if (IsWholeLine(start, end)) return geometry->QueryInterface(IGeometry::kId, (void**)result);
  *result = nullptr;
  const ICurvePtr curve(geometry);
  // Success with a null result: callers must test the geometry as well as the return code.
  if (!curve) return S_OK;
  ICurvePtr part;
  RETURN_IF_FAILED(curve->GetSubcurve(start, end, VARIANT_TRUE, &part));
  VARIANT_BOOL zAware = VARIANT_FALSE;
  // The piece takes over the Z awareness of its source; a source that doesn't offer the interface
  // counts as not Z aware.
  if (const IZAwarePtr aware(geometry); aware) RETURN_IF_FAILED(aware->get_ZAware(&zAware));
  const IZAwarePtr partAware(part);
  if (!partAware) return E_NOINTERFACE;
  RETURN_IF_FAILED(partAware->put_ZAware(zAware));
  return part->QueryInterface(IGeometry::kId, (void**)result);
}

// Reads one position of an edge element as a double. A missing value has to be caught before the
// conversion, because VariantChangeType turns VT_EMPTY into 0, which would pass for the start of
// the line.
HRESULT ReadPosition(IUtilityNetworkQuery* query, int64_t elementId, int32_t property,
                     double* position) {
  Variant value;
  RETURN_IF_FAILED(query->GetElementProperty(qeltETEdge, elementId, property, &value));
  if (value.vt == VT_NULL || value.vt == VT_EMPTY) return E_UNEXPECTED;
  Variant converted;
  RETURN_IF_FAILED(VariantChangeType(&converted, value, VT_R8));
  *position = converted.dblVal;
  return S_OK;
}

/// Position i of an optional list; -1 without the list.
HRESULT PositionAt(IDoubleArray* positions, int32_t index, double* position) {
  *position = -1;
  return positions ? positions->get_Element(index, position) : S_OK;
}

/// Cuts the merged stretches of each feature out of its cached shape.
HRESULT AddMergedStretches(std::map<std::pair<int32_t, int64_t>, std::vector<Range>>& ranges,
                           const GeometryCache& cache, IGeometryCollection* collection) {
  // Every key must be in the cache, since `at` throws otherwise, and every list must hold at least
  // one stretch for `front`. The caller keeps both rules: it takes the keys from cache entries and
  // makes a list only by adding to it.
  for (auto& [feature, stretches] : ranges) {
    IGeometry* shape = cache.at(feature).Get();
    // Sorting by start lets one pass merge everything, as a later stretch can then only extend the
    // current one or open a new one. This relies on each pair having its smaller position first.
    std::sort(stretches.begin(), stretches.end());
    const auto cut = [&](const Range& stretch) -> HRESULT {
      IGeometryPtr part;
      RETURN_IF_FAILED(GetSubcurveByRatio(stretch.first, stretch.second, shape, &part));
      if (part) collection->AddGeometry(part);
      return S_OK;
    };
    Range current = stretches.front();
    for (size_t index = 1; index < stretches.size(); ++index) {
      const Range& next = stretches[index];
      // Only a real gap closes the current stretch, so touching ones join: (0.1, 0.4), (0.4, 0.6)
      // and (0.7, 0.9) are cut as 0.1 to 0.6 and 0.7 to 0.9.
      if (next.first > current.second) {
        RETURN_IF_FAILED(cut(current));
        current = next;
      } else {
        // The next stretch may end inside the current one: after (0.1, 0.8), a stretch (0.2, 0.3)
        // must not pull the end back to 0.3.
        current.second = std::max(current.second, next.second);
      }
    }
    // The loop cuts a stretch only when a later one starts beyond it, so the last is still open
    // here.
    RETURN_IF_FAILED(cut(current));
  }
  return S_OK;
}

}  // namespace

HRESULT CreatePolylineFromPointGeometry(IGeometry* point, IGeometry** polyline,
                                        ISpatialReference* reference) {
  if (!point) return E_INVALIDARG;
  if (!polyline) return E_POINTER;
  *polyline = nullptr;
  IGeometryEnvironmentPtr factory;
  RETURN_IF_FAILED(CreateObject(kGeometryEnvironmentClass, &factory));
  IGeometryPtr made;
  RETURN_IF_FAILED(factory->CreateEmptyGeometryByType(qeltGeometryPolyline, &made));
  // Every step is checked: a line that is left empty or unprojected must not be shown as the
  // point's.
  const ICurvePtr line(made);
  const IPointPtr end(point);
  if (!line || !end) return E_INVALIDARG;
  RETURN_IF_FAILED(line->put_FromPoint(end));
  RETURN_IF_FAILED(line->put_ToPoint(end));
  if (reference) RETURN_IF_FAILED(made->Project(reference));
  VARIANT_BOOL aware = VARIANT_FALSE;
  if (const IZAwarePtr from(point); from) RETURN_IF_FAILED(from->get_ZAware(&aware));
  if (const IZAwarePtr to(made); to) RETURN_IF_FAILED(to->put_ZAware(aware));
  // Cleared so that a point without M support doesn't pass its Z awareness on as M awareness.
  aware = VARIANT_FALSE;
  if (const IMAwarePtr from(point); from) RETURN_IF_FAILED(from->get_MAware(&aware));
  if (const IMAwarePtr to(made); to) RETURN_IF_FAILED(to->put_MAware(aware));
  *polyline = made.Detach();
  return S_OK;
}

// One ID set and one filter serve all sources and are refilled for each. Shapes are added to
// whatever the cache already holds, under the source ID and object ID together, because object IDs
// repeat between sources.
HRESULT FillGeometryCache(INetworkCoreImpl* network, const ObjectIDsBySource& objectIds,
                          GeometryCache& cache) {
  if (!network) return E_INVALIDARG;
  IFIDSetPtr ids;
  RETURN_IF_FAILED(CreateObject(kFIDSetClass, &ids));
  IQueryFilterPtr filter;
  RETURN_IF_FAILED(CreateObject(kQueryFilterClass, &filter));
  const IQueryFilterIDSetPtr filterIds(filter);
  if (!filterIds) return E_NOINTERFACE;

  for (const auto& [sourceId, sourceObjectIds] : objectIds) {
    ITablePtr table;
    RETURN_IF_FAILED(network->GetSourceClass(sourceId, &table));
    const IFeatureClassPtr features(table);
    // A source that is a plain table has no shapes; its objects get no cache entry, and lookups
    // must allow for that.
    if (!features) continue;
    BString shapeName;
    RETURN_IF_FAILED(features->get_ShapeFieldName(&shapeName));
    if (shapeName.IsEmpty()) continue;
    BString oidName;
    RETURN_IF_FAILED(table->get_OIDFieldName(&oidName));
    // The search asks for two fields only: the shape, and the object ID that the cache key is made
    // from.
    RETURN_IF_FAILED(filter->put_SubFields(String(shapeName.View()) + u"," + oidName.View()));
    // Without this the IDs of the previous source would be searched for in this one as well.
    RETURN_IF_FAILED(ids->SetEmpty());
    for (const int64_t id : sourceObjectIds) RETURN_IF_FAILED(ids->Add(id));
    RETURN_IF_FAILED(filterIds->putref_FIDSet(ids));
    IFeatureCursorPtr cursor;
    RETURN_IF_FAILED(features->Search(filter, VARIANT_TRUE, &cursor));
    RETURN_IF_FAILED(ForEachFeature(cursor, [&](IFeature* feature) -> HRESULT {
      int64_t objectId = -1;
      RETURN_IF_FAILED(feature->get_OID(&objectId));
      IGeometryPtr shape;
      // The cache keeps the shape after the cursor has moved on, so it takes a copy rather than
      // the row's own geometry.
      RETURN_IF_FAILED(feature->get_ShapeCopy(&shape));
      if (shape) cache[{sourceId, objectId}] = shape;
      return S_OK;
    }));
  }
  return S_OK;
}

HRESULT QueryGeometryCollection(IUtilityNetworkQuery* query, qeltElementType type,
                                ILongLongArray* elementIds, IDoubleArray* startPositions,
                                IDoubleArray* endPositions, IGeometryCollection** collection) {
  if (!elementIds || !query) return E_INVALIDARG;
  if (!collection) return E_POINTER;
  *collection = nullptr;
  const IUtilityNetworkQueryElementsPtr elements(query);
  if (!elements) return E_NOINTERFACE;
  IUnknownPtr network;
  RETURN_IF_FAILED(elements->get_Network(&network));
  if (!network) return E_UNEXPECTED;

  int32_t count = 0;
  RETURN_IF_FAILED(elementIds->get_Count(&count));
  // Each position list may be absent, but one that is given is matched to the elements by index
  // and so needs the same count.
  for (IDoubleArray* positions : {startPositions, endPositions}) {
    int32_t listed = 0;
    if (positions) RETURN_IF_FAILED(positions->get_Count(&listed));
    if (positions && listed != count) return E_INVALIDARG;
  }
  std::vector<int64_t> ids(static_cast<size_t>(count));
  for (int32_t index = 0; index < count; ++index)
    RETURN_IF_FAILED(elementIds->get_Element(index, &ids[index]));
  // Repeated IDs are looked up and fetched once. The list in `ids` keeps its order and its
  // repeats, because the position lists refer to it by index.
  const std::set<int64_t> distinct(ids.begin(), ids.end());
  if (const IUtilityNetworkQueryBulkPtr bulk(query); bulk) {
    const std::vector<int64_t> ordered(distinct.begin(), distinct.end());
    bulk->PrepareElements(type, ordered);
  }

  ObjectIDsBySource objectIds;
  std::map<int64_t, std::pair<int32_t, int64_t>> features;
  for (const int64_t id : distinct) {
    int32_t sourceId = -1;
    GUID globalId{};
    int64_t objectId = -1;
    RETURN_IF_FAILED(elements->LookupElement(type, id, &sourceId, &globalId, &objectId));
    // Several elements can lie on one feature; the set reduces them to one object ID for the
    // search.
    objectIds[sourceId].insert(objectId);
    features[id] = {sourceId, objectId};
  }
  GeometryCache cache;
  RETURN_IF_FAILED(FillGeometryCache(INetworkCoreImplPtr(network), objectIds, cache));

  IGeometryCollectionPtr made;
  RETURN_IF_FAILED(CreateObject(kGeometryBagClass, &made));
  // Walking the cache instead of the elements gives each feature once, ordered by source and
  // object ID rather than by the request. An element type that is neither junction nor edge leaves
  // the bag empty.
  if (type == qeltETJunction) {
    for (const auto& [feature, shape] : cache) made->AddGeometry(shape);
  } else if (type == qeltETEdge) {
    std::map<std::pair<int32_t, int64_t>, std::vector<Range>> ranges;
    for (int32_t index = 0; index < count; ++index) {
      int32_t sourceId = -1;
      GUID globalId{};
      int64_t objectId = -1;
      RETURN_IF_FAILED(elements->LookupElement(type, ids[index], &sourceId, &globalId, &objectId));
      const auto cached = cache.find({sourceId, objectId});
      if (cached == cache.end()) continue;
      double start = -1, end = -1;
      // The element's own positions are read even when the lists will replace them, so an edge
      // without a position fails the call in either case.
      RETURN_IF_FAILED(ReadPosition(query, ids[index], kElementPropertyPositionFrom, &start));
      RETURN_IF_FAILED(ReadPosition(query, ids[index], kElementPropertyPositionTo, &end));
      double listedStart = -1, listedEnd = -1;
      RETURN_IF_FAILED(PositionAt(startPositions, index, &listedStart));
      RETURN_IF_FAILED(PositionAt(endPositions, index, &listedEnd));
      // Start and end are replaced independently: with own positions 0.2 and 0.8, a listed start
      // of 0.5 and a listed end of -1, the stretch is 0.5 to 0.8.
      if (IsFraction(listedStart)) start = listedStart;
      if (IsFraction(listedEnd)) end = listedEnd;
      if (IsWholeLine(start, end)) {
        made->AddGeometry(cached->second);
      } else if (start != end) {
        // An edge that runs from 0.8 to 0.2 is stored as (0.2, 0.8), the order that merging needs.
        // Equal positions cover no length and add nothing.
        ranges[cached->first].emplace_back(std::min(start, end), std::max(start, end));
      }
    }
    // Cutting waits until all elements are read, since any later one may extend a stretch. The cut
    // pieces therefore follow the whole shapes in the bag.
    RETURN_IF_FAILED(AddMergedStretches(ranges, cache, made));
  }
  *collection = made.Detach();
  return S_OK;
}

}  // namespace morvath::UtilityNetworkUtil
