#pragma once

// The spatial relations that a data-quality rule may ask for between two kinds of shape.

#include "morvath/model/enums/geometry_types.h"
#include "morvath/platform/com/interface.h"

namespace morvath::AttributeRuleUtil {

/// The relation that a word names, without regard to case: "intersects", "touches", "overlaps",
/// "crosses", "within", "contains" or "relation"; qeltSpatialRelUndefined, and S_OK, for any other.
/// E_INVALIDARG for a null word.
HRESULT GetSpatialRelEnumValueFromString(TextView word, qeltSpatialRelEnum* relation);

/// Whether the relation can hold between a shape of the class's type and one of the other type,
/// among points, multipoints, polylines and polygons. A relation given as a pattern always can;
/// the envelope and index relations, and an undefined relation or type, never.
bool IsSpatialRelationshipCompatible(qeltSpatialRelEnum relation, qeltGeometryType classGeometry,
                                     qeltGeometryType otherGeometry);

}  // namespace morvath::AttributeRuleUtil
