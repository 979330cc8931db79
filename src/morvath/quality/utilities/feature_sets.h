#pragma once

// What the checks that compare features with features compute over sets of staged features.

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "morvath/platform/com/hresult.h"
#include "morvath/platform/com/text_view.h"
#include "morvath/platform/frondel/multi_vertex.h"
#include "morvath/platform/frondel/projection/spatial_reference.h"
#include "morvath/platform/frondel/topology/overlay.h"
#include "morvath/quality/features/feature_collection.h"

namespace morvath::VettorUtilities {

/// An object id, with a global id and a further number that are carried along.
using VettorFeatureKey = std::tuple<uint64_t, GUID, uint64_t>;

/// The features whose object id is among the keys, and the others, each set as `AddFeature` keeps
/// it. With `matchOnce` a key takes only the first feature of its id. No keys at all leave every
/// feature in the second set, which then keeps the input's reference, type and class id.
std::pair<VettorFeatureCollection, VettorFeatureCollection> set_intersection_with_hash_table(
    const VettorFeatureCollection& features, const std::vector<VettorFeatureKey>& keys,
    bool matchOnce);

/// The points where the two geometries meet: where the first, or the boundary of a polygon, meets
/// the second when it is a line, and the boundary of anything else. One after another, without
/// merging those that two results share. E_INVALIDARG for a missing or empty geometry.
HRESULT GenerateIntersectionGeometry(
    const Frondel::Smart_ptr<Frondel::Geometry>& first,
    const Frondel::Smart_ptr<Frondel::Geometry>& second,
    const Frondel::Smart_ptr<Frondel::Spatial_reference>& reference,
    Frondel::Smart_ptr<Frondel::Multi_point>& points);

/// The polygons where the features' polygons overlap, or the gaps that they enclose. Throws
/// std::invalid_argument for any other option.
std::vector<Frondel::Smart_ptr<Frondel::Geometry>> GetGapsOrOverlaps(
    const VettorFeatureCollection& features, Frondel::Operator_polygon_overlay::Option_flags mode);

/// The object model's code of a unit of length that a check names ("kilometer", "meter", "mile",
/// "yard", "foot"); "foot_us" is metres with the factor 0.3048006096. 0 for any other name. The
/// factor becomes 0 unless the name is empty, which leaves it as it was.
int32_t GetLinearUnitCode(TextView name, double* factor);

}  // namespace morvath::VettorUtilities
