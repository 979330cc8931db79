#pragma once

// The geometry of trace results: elements turned into the shapes of their features, and for edge
// elements that cover a stretch of their feature, the stretch cut out of its line.

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "morvath/model/enums/trace_types.h"
#include "morvath/model/geometry/geometry.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IDoubleArray;
struct IGeometryCollection;
struct ILongLongArray;
struct INetworkCoreImpl;
struct ISpatialReference;
struct IUtilityNetworkQuery;

namespace UtilityNetworkUtil {

/// Object IDs of the features wanted, by network source.
using ObjectIDsBySource = std::unordered_map<int32_t, std::set<int64_t>>;
/// Shapes by (network source ID, object ID).
using GeometryCache = std::map<std::pair<int32_t, int64_t>, IGeometryPtr>;

/// A polyline of one segment of no length at the point, with the point's Z and M awareness,
/// projected into `reference` when one is given.
HRESULT CreatePolylineFromPointGeometry(IGeometry* point, IGeometry** polyline,
                                        ISpatialReference* reference);

/// The shapes of the features, with one search for each source that is a feature class. Features
/// without a shape are left out; a failing fetch is returned.
HRESULT FillGeometryCache(INetworkCoreImpl* network, const ObjectIDsBySource& objectIds,
                          GeometryCache& cache);

/// The whole shapes of junction elements, each feature once; for edge elements the stretches of
/// their features that they cover, overlapping stretches of one feature merged. A position list
/// value replaces an element's own position only when it lies within 0 and 1.
HRESULT QueryGeometryCollection(IUtilityNetworkQuery* query, qeltElementType type,
                                ILongLongArray* elementIds, IDoubleArray* startPositions,
                                IDoubleArray* endPositions, IGeometryCollection** collection);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
