#pragma once

// The feature elements of a trace as one JSON array: junction elements, then edge elements, each
// with its IDs, codes, names, geometry, network attribute values and field values.

#include <cstdint>

#include "morvath/model/networks/trace_results.h"
#include "morvath/platform/com/interface.h"

namespace morvath {

struct IJSONArray;
struct ISpatialReference;

namespace UtilityNetworkUtil {

/// Asks the results for both kinds of column lists and writes them.
HRESULT SerializeFeatureElementsJSON(ITraceResults2* results, int16_t includeGeometry,
                                     int16_t includeNames, IStringArray* networkAttributeNames,
                                     IArray* resultFields, ISpatialReference* outputReference,
                                     IJSONArray** result);

/// Only the count of `networkAttributeNames` and of `resultFields` matters: above 0 it lets the
/// attribute and the field values be written. Geometries are projected, in place, into
/// `outputReference` when it is given. The source-ID, global-ID and object-ID lists of both kinds
/// are required; every optional list that is given with elements must have as many as the
/// global IDs of its kind.
HRESULT SerializeFeatureElementsJSONEx(int16_t includeGeometry, int16_t includeNames,
                                       IStringArray* networkAttributeNames, IArray* resultFields,
                                       const FeatureElementColumns& junctions,
                                       const FeatureElementColumns& edges,
                                       ISpatialReference* outputReference, IJSONArray** result);

/// One object for each field whose value is not null: "fieldName", "value" and, with
/// `includeDescriptions`, a "description" that is not empty.
HRESULT SerializeFieldsJSON(int16_t includeDescriptions, IStringArray* names, IVariantArray* values,
                            IStringArray* descriptions, IJSONArray** result);

}  // namespace UtilityNetworkUtil
}  // namespace morvath
